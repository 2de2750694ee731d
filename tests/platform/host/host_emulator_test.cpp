/*
 * Drives the emulated host from a scene stepped by hand and checks what comes back to the game. A
 * test posts a call to the host's UI thread, runs a number of fixed frames on its own thread, then
 * reads the emulator's overlay and call list or the messages that the receivers recorded. Messages
 * to the scene wait in its main-thread queue, so they show only after another frame. The fixture's
 * `open` has to run before anything else touches the emulator or the receivers.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/host/host_activity.h"
#include "platform/host/host_emulator.h"

namespace {

using engine::Scene;
using engine::host::HostCall;
using engine::host::HostEmulator;
using engine::host::OverlayKind;

// The step is fixed, so seconds turn into a known number of frames: a video of 0.5 s lasts about
// 30.
constexpr float kFrame = 1.0f / 60.0f;

// Records the host messages it receives, with the frame and thread they arrived on.
class Receiver : public engine::ComponentOf<Receiver> {
 public:
  struct Message {
    std::string method;
    std::string arg;
    long frame;
    std::thread::id thread;
  };
  const engine::MethodTable& methods() const override {
    // Built on the first call and shared by every receiver. Each handler records under the name it
    // is listed by, so a test can compare `method` with the name that was sent.
    static const auto table = engine::MethodTable::of<Receiver>({
        {"VideoCompleteCallback", &Receiver::videoComplete},
        {"VideoFailCallback", &Receiver::videoFail},
        {"setMarket", &Receiver::setMarket},
        {"GetUserInfoFromClient", &Receiver::userInfo},
    });
    return table;
  }
  void videoComplete() { record("VideoCompleteCallback", ""); }
  void videoFail() { record("VideoFailCallback", ""); }
  void setMarket(const std::string& name) { record("setMarket", name); }
  void userInfo(const std::string& json) { record("GetUserInfoFromClient", json); }
  // In order of arrival and not cleared between steps, so a test that plays two videos expects a
  // size of 2 at the end.
  std::vector<Message> got;

 private:
  void record(std::string method, std::string arg) {
    // The frame and thread are read here, at delivery, not when the host sent the message.
    got.push_back({std::move(method), std::move(arg), scene().time().frameCount, std::this_thread::get_id()});
  }
};

struct HostFixture : ::testing::Test {
  HostFixture() {
    engine::log::init(true);
    // The captured log is shared by the whole process; without this, an error from an earlier test
    // could satisfy `loggedError`.
    engine::log::clearCaptured();
  }

  // Builds the scene with the three message targets, then the emulator, which sends the video's
  // outcome to the object named `videoReceiver`.
  void open(engine::Settings::Host settings = {}, bool settle = true, std::string videoReceiver = "GameManager") {
    // Despite its name, this points at the receiver on whichever object `videoReceiver` names. The
    // three receivers exist before the first frame, so start-up announcements find their targets.
    gameManager = scene.createNode(videoReceiver)->addComponent<Receiver>();
    markets = scene.createNode("Markets")->addComponent<Receiver>();
    users = scene.createNode("Users")->addComponent<Receiver>();
    host = std::make_unique<HostEmulator>(scene, settings, videoReceiver, settle);
    scene.start();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) scene.frame(kFrame);
  }
  // Posts a host call the way a bridge does.
  void post(std::string method) {
    // The method name is copied, since the call may run after `post` has returned. The emulator is
    // held by plain pointer and must outlive the call.
    host->runOnUiThread([h = host.get(), method] { h->call(method); });
  }

  // Declared before `host`, so it is destroyed after it: the emulator is built on this scene and
  // must not outlast it.
  Scene scene;
  // The scene's nodes own the receivers; these pointers are null until `open` has run.
  Receiver* gameManager = nullptr;
  Receiver* markets = nullptr;
  Receiver* users = nullptr;
  std::unique_ptr<HostEmulator> host;
};

bool loggedError(const std::string& fragment) {
  // Looks at the last 200 entries only, and a warning with the same text does not count.
  for (const auto& l : engine::log::recent(200))
    if (l.level == engine::log::Level::Error && l.text.find(fragment) != std::string::npos) return true;
  return false;
}

TEST_F(HostFixture, CanPlayGameIsAnsweredOnTheHostThreadAndCrossesTheQueue) {
  open();
  std::atomic<bool> answered{false};
  std::thread::id answerThread;
  bool answer = false;
  long arrivalFrame = -1;
  std::thread::id arrivalThread;
  auto ask = [&] {
    // The queue's address is taken here, on the test's thread, so the host thread uses only the
    // queue and not the scene.
    host->runOnUiThread([&, h = host.get(), q = &scene.mainThread()] {
      answerThread = std::this_thread::get_id();
      const bool play = h->callBool("canPlayGame");
      // `play` is a local of the outer lambda and is gone by the time this runs, so it is copied.
      // The other captures refer to the test's own locals.
      q->post([&, play] {
        answer = play;
        arrivalFrame = scene.time().frameCount;
        arrivalThread = std::this_thread::get_id();
        answered = true;
      });
    });
  };
  frames(1);
  ask();
  EXPECT_FALSE(answered) << "nothing runs on the main thread between frames";
  frames(1);
  ASSERT_TRUE(answered) << "asked between frames, answered in the next frame";
  EXPECT_TRUE(answer) << "the desktop host allows play by default";
  EXPECT_NE(answerThread, std::this_thread::get_id());
  EXPECT_EQ(arrivalThread, std::this_thread::get_id());
  // One frame ran before the question, so the answer is taken in the second.
  EXPECT_EQ(arrivalFrame, 2);

  std::string error;
  ASSERT_TRUE(host->setAnswer("canPlayGame", "false", error));
  // Reset, or the first answer would satisfy the next assertion.
  answered = false;
  ask();
  frames(2);
  ASSERT_TRUE(answered);
  EXPECT_FALSE(answer);
}

TEST_F(HostFixture, CallsRunInPostingOrderAndAreRecordedWithTheirArgument) {
  open();
  post("openPrivacy");
  host->runOnUiThread([h = host.get()] { h->call("moreGame", std::string("{\"page\":1}")); });
  post("isTimeout");
  // The whole list is compared, so a call that the emulator recorded by itself would fail here
  // too. An empty optional marks a call made without an argument.
  EXPECT_EQ(host->calls(), (std::vector<HostCall>{{"openPrivacy", std::nullopt},
                                                   {"moreGame", std::string("{\"page\":1}")},
                                                   {"isTimeout", std::nullopt}}));
  EXPECT_FALSE(loggedError("off the host's UI thread"));
}

TEST_F(HostFixture, ACallOffTheUiThreadIsReported) {
  open();
  engine::log::clearCaptured();
  // Called straight from the test's thread instead of through `runOnUiThread`.
  host->call("moreGame");
  EXPECT_TRUE(loggedError("moreGame was called off the host's UI thread"));
}

TEST_F(HostFixture, VideoEndsWithAMessageToGameManagerAfterItsSeconds) {
  engine::Settings::Host settings;
  settings.videoSeconds = 1.0f;
  open(settings);
  frames(1);
  post("showVideo");
  frames(1);
  EXPECT_EQ(host->overlay().kind, OverlayKind::Video);
  // One frame has shown the video; 58 more make 59, or at most 59/60 of its one second. The two
  // frames after that make 61, which passes the end with a frame to spare.
  frames(58);
  EXPECT_TRUE(gameManager->got.empty()) << "still playing";
  EXPECT_GT(host->overlay().secondsLeft, 0.0f);
  frames(2);
  ASSERT_EQ(gameManager->got.size(), 1u);
  EXPECT_EQ(gameManager->got[0].method, "VideoCompleteCallback");
  EXPECT_EQ(gameManager->got[0].thread, std::this_thread::get_id());
  EXPECT_FALSE(host->overlay().showing());
}

TEST_F(HostFixture, VideoOutcomeGoesToTheObjectTheEmulatorWasToldOf) {
  engine::Settings::Host settings;
  settings.videoSeconds = 0.2f;
  open(settings, true, "RunFlow");
  // Added after `open`, which gave the name RunFlow to the object behind `gameManager`. A name
  // fixed inside the emulator would reach this one instead.
  auto* bystander = scene.createNode("GameManager")->addComponent<Receiver>();
  post("showVideo");
  frames(30);
  ASSERT_EQ(gameManager->got.size(), 1u);
  EXPECT_EQ(gameManager->got[0].method, "VideoCompleteCallback");
  EXPECT_TRUE(bystander->got.empty()) << "the emulator names no object of its own";
}

TEST_F(HostFixture, VideoFailsWhenSetToFailOrClosedEarly) {
  engine::Settings::Host settings;
  settings.videoSeconds = 0.5f;
  settings.video = "fail";
  open(settings);
  post("showVideo");
  // 40 frames are 0.67 s, past the video's 0.5 s. A failing video still plays for its time before
  // it reports.
  frames(40);
  ASSERT_EQ(gameManager->got.size(), 1u);
  EXPECT_EQ(gameManager->got[0].method, "VideoFailCallback");

  std::string error;
  // Replaces the outcome from the settings while the host runs, so the failure at the end can only
  // come from closing early.
  ASSERT_TRUE(host->setAnswer("showVideo", "complete", error));
  post("showVideo");
  frames(2);
  post("showVideo");  // ignored: one video at a time
  frames(2);
  host->closeOverlay();
  // Twice the video's 30 frames, so a late message from the closed video or the ignored request
  // would have arrived and changed the count.
  frames(60);
  ASSERT_EQ(gameManager->got.size(), 2u) << "the ignored second request sends nothing";
  EXPECT_EQ(gameManager->got[1].method, "VideoFailCallback") << "closed by the player";
}

TEST_F(HostFixture, VideoCountsRealTimeWhileTheGameIsPaused) {
  engine::Settings::Host settings;
  settings.videoSeconds = 0.5f;
  open(settings);
  scene.setTimeScale(0.0f);
  post("showVideo");
  // 0.67 s of real time, while scaled time stands still.
  frames(40);
  ASSERT_EQ(gameManager->got.size(), 1u);
}

TEST_F(HostFixture, NoticesArePagedAndAVideoIsNeverCoveredByAnotherOverlay) {
  open();
  post("openAgreement");
  frames(1);
  auto o = host->overlay();
  ASSERT_EQ(o.kind, OverlayKind::Notice);
  EXPECT_EQ(o.title, "用户协议");
  // At least two pages, or the loop below would not run at all.
  ASSERT_GE(o.pages.size(), 2u);
  EXPECT_NE(o.pages[0].find("虚拟物品"), std::string::npos);
  for (std::size_t i = 1; i < o.pages.size(); ++i) {
    host->advanceOverlay();
    EXPECT_EQ(host->overlay().page, i);
  }
  host->advanceOverlay();
  EXPECT_FALSE(host->overlay().showing()) << "a tap on the last page closes the notice";

  post("openWarnage");
  frames(1);
  EXPECT_EQ(host->overlay().title, "适龄提示");
  // All three wait for the same frame. The video replaces the open notice first, then the
  // interstitial and the privacy notice are turned away.
  post("showVideo");
  post("showInstl");
  post("openPrivacy");
  frames(1);
  EXPECT_EQ(host->overlay().kind, OverlayKind::Video) << "a video replaces a notice, nothing replaces a video";
}

TEST_F(HostFixture, InterstitialStaysUntilClosedAndSendsNothing) {
  open();
  post("showInstl");
  // Ten seconds, to show that no timer closes it.
  frames(600);
  EXPECT_EQ(host->overlay().kind, OverlayKind::Interstitial);
  host->closeOverlay();
  frames(2);
  EXPECT_FALSE(host->overlay().showing());
  EXPECT_TRUE(gameManager->got.empty());
}

TEST_F(HostFixture, AnnouncesChannelAndUserOnceAtStartUpWhenTheSettingsNameThem) {
  engine::Settings::Host settings;
  settings.market = "huawei";
  settings.user = R"({"userId":"u1"})";
  open(settings);
  // The announcements arrive in frame 2; the frames after it would show a repeat.
  frames(5);
  ASSERT_EQ(markets->got.size(), 1u);
  EXPECT_EQ(markets->got[0].method, "setMarket");
  EXPECT_EQ(markets->got[0].arg, "huawei");
  EXPECT_EQ(markets->got[0].frame, 2) << "after the first frame, once every start step has run";
  ASSERT_EQ(users->got.size(), 1u);
  EXPECT_EQ(users->got[0].arg, R"({"userId":"u1"})");
}

TEST_F(HostFixture, AnnouncesNothingWithEmptySettings) {
  open();
  frames(5);
  EXPECT_TRUE(markets->got.empty());
  EXPECT_TRUE(users->got.empty());
}

TEST_F(HostFixture, SendDeliversAMessageWithItsArgumentInTheNextFrame) {
  open();
  frames(1);
  // Sent from the test's own thread between frames; it still waits in the queue.
  host->send("Markets", "setMarket", "oppo");
  EXPECT_TRUE(markets->got.empty());
  frames(1);
  ASSERT_EQ(markets->got.size(), 1u);
  EXPECT_EQ(markets->got[0].arg, "oppo");
}

TEST_F(HostFixture, ExitGameRunsTheExitHandlerOnTheMainThread) {
  open();
  std::thread::id exitThread;
  int exits = 0;
  host->setExitHandler([&] {
    exitThread = std::this_thread::get_id();
    ++exits;
  });
  // The call starts on the host's UI thread, and the handler has to cross to the main thread
  // before it runs.
  post("exitGame");
  frames(2);
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(exitThread, std::this_thread::get_id());
}

// Three refusals: a wrong value for each of two methods that take an answer, then a method that
// takes none. The error text names the accepted values in the first case and the methods that can
// be set in the last.
TEST_F(HostFixture, AnswersAcceptOnlyWhatTheHostCanAnswer) {
  open();
  std::string error;
  EXPECT_FALSE(host->setAnswer("canPlayGame", "maybe", error));
  EXPECT_NE(error.find("true or false"), std::string::npos);
  EXPECT_FALSE(host->setAnswer("showVideo", "yes", error));
  EXPECT_FALSE(host->setAnswer("exitGame", "true", error));
  EXPECT_NE(error.find("canPlayGame"), std::string::npos) << "says what can be set";
}

TEST_F(HostFixture, UnknownMethodIsRecordedAndAnswersFalse) {
  open();
  // Starts true, so the false below has to come from the emulator.
  bool answer = true;
  host->runOnUiThread([&, h = host.get()] { answer = h->callBool("launchRocket"); });
  EXPECT_EQ(host->calls().back().method, "launchRocket");
  EXPECT_FALSE(answer);
}

TEST(HostActivity, AttachAndDetachTheCurrentActivity) {
  engine::log::init(true);
  Scene scene;
  HostEmulator host(scene, {}, "GameManager", false);
  engine::host::attach(&host, &scene.mainThread());
  EXPECT_EQ(engine::host::activity(), &host);
  EXPECT_EQ(engine::host::gameThread(), &scene.mainThread());
  // Only the activity that is attached can clear the pair, so a detach from some other one leaves
  // both pointers alone.
  engine::host::detach(nullptr);
  EXPECT_EQ(engine::host::activity(), &host) << "only the attached activity detaches itself";
  // The current activity and queue are reached through free functions and would outlive this
  // test's locals, so they are cleared before `host` and `scene` are destroyed.
  engine::host::detach(&host);
  EXPECT_EQ(engine::host::activity(), nullptr);
  EXPECT_EQ(engine::host::gameThread(), nullptr);
}

}  // namespace

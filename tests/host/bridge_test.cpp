/*
 * Exercises the traffic between the game and its host in both directions: the bridge classes post
 * named calls that the emulated host records, and the host's answers and messages come back on the
 * scene's main thread. Tests therefore step frames by hand before they look for a result. The
 * captured log, the attached host and the platform are shared by the whole process, so the fixture
 * clears or restores them around each test. One group runs with the host's work settled at each
 * frame's end, the other with the host working while frames go on.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "host/advert_manager.h"
#include "host/billing.h"
#include "host/markets.h"
#include "host/my_debug.h"
#include "platform/core/log.h"
#include "platform/core/platform_info.h"
#include "platform/core/scene.h"
#include "platform/host/host_activity.h"
#include "platform/host/host_emulator.h"
#include "platform/store/key_value_store.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using engine::host::HostCall;

constexpr float kFrame = 1.0f / 60.0f;

// Needs the same level and the whole text, and looks only at the 200 lines it asks for; a test
// that logs more could miss an early line.
bool logged(engine::log::Level level, const std::string& text) {
  for (const auto& l : engine::log::recent(200))
    if (l.level == level && l.text == text) return true;
  return false;
}

// A scene with a real store on disk and the desktop host attached as the current activity.
class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::init(true);
    engine::log::clearCaptured();
    dir_ = freshTestDir("bridge");
    store_ = engine::KeyValueStore::open(dir_ / "store.sqlite3");
    // The scene gets a bare pointer while store_ keeps ownership. The store is provided before
    // Markets is added and the scene starts.
    scene_.provide<engine::KeyValueStore>(store_.get());
    markets_ = scene_.createNode("Markets")->addComponent<Markets>();
    // settle() is virtual and is called here in SetUp, not in a constructor, so the override in
    // LiveBridgeTest takes effect.
    host_ = std::make_unique<engine::host::HostEmulator>(scene_, settings_, "GameManager", settle());
    engine::host::attach(host_.get(), &scene_.mainThread());
    scene_.start();
  }
  void TearDown() override {
    // Detaching comes before the reset, so the current activity is never left pointing at a
    // destroyed host.
    engine::host::detach(host_.get());
    host_.reset();
    // Some tests switch the platform to Android; this puts the default back for the next one.
    engine::setPlatform({});
    fs::remove_all(dir_);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) scene_.frame(kFrame);
  }
  // Headless runs settle the host's work at the end of every frame; a windowed run does not.
  [[nodiscard]] virtual bool settle() const { return true; }

  fs::path dir_;
  engine::Settings::Host settings_;
  // Declared before scene_, so it is destroyed after it and the scene's pointer to the store stays
  // valid for the scene's whole life.
  std::unique_ptr<engine::KeyValueStore> store_;
  engine::Scene scene_;
  Markets* markets_ = nullptr;
  std::unique_ptr<engine::host::HostEmulator> host_;
};

TEST_F(BridgeTest, MyDebugWritesHashMarkedInformationLines) {
  MyDebug::print("hello");
  EXPECT_TRUE(logged(engine::log::Level::Info, "###:hello"));
}

TEST_F(BridgeTest, EveryBridgeCallIsPostedByNameWithItsArgument) {
  auto& billing = BillingAndroid::Instance();
  BillingAndroid::CallAndroid("setUser", R"({"id":"7"})");
  billing.ShowRewardVideo();
  billing.IsTimeout();
  billing.MoreGame();
  billing.OpenPrivacy();
  billing.OpenAgreement();
  billing.OpenWarnage();
  billing.ExitGame();
  // The full list is compared, so the order and number of calls count as well. Only setUser
  // carries an argument; the others must have none, which is different from an empty string.
  EXPECT_EQ(host_->calls(), (std::vector<HostCall>{{"setUser", std::string(R"({"id":"7"})")},
                                                    {"showVideo", std::nullopt},
                                                    {"isTimeout", std::nullopt},
                                                    {"moreGame", std::nullopt},
                                                    {"openPrivacy", std::nullopt},
                                                    {"openAgreement", std::nullopt},
                                                    {"openWarnage", std::nullopt},
                                                    {"exitGame", std::nullopt}}));
  EXPECT_TRUE(logged(engine::log::Level::Info, "###:BillingAndroid ExitGame()"));
  for (const auto& l : engine::log::recent(200))
    EXPECT_EQ(l.text.find("off the host's UI thread"), std::string::npos) << l.text;
}

// Asks for permission to play from inside its frame step, as the start button's handler does.
class Asker : public engine::ComponentOf<Asker> {
 public:
  void Update() override {
    if (!ask) return;
    // Cleared before asking, so setting the flag once asks one question.
    ask = false;
    // The callback captures this and writes the members without a lock. That relies on it running
    // on the main thread while the component is still alive.
    BillingAndroid::CanPlayGame([this](bool play) {
      answers.emplace_back(play, scene().time().frameCount);
      callbackThread = std::this_thread::get_id();
    });
    askedIn = scene().time().frameCount;
  }
  bool ask = false;
  long askedIn = 0;
  std::vector<std::pair<bool, long>> answers;
  std::thread::id callbackThread;
};

TEST_F(BridgeTest, CanPlayGameAnswerReachesTheCallbackOnTheMainThreadInTheNextFrame) {
  auto* asker = scene_.createNode("Asker")->addComponent<Asker>();
  // This frame passes without a question, so the first one is asked in frame 2.
  frames(1);
  asker->ask = true;
  frames(1);
  EXPECT_EQ(asker->askedIn, 2);
  EXPECT_TRUE(asker->answers.empty()) << "nothing is answered inside the frame that asked";
  std::string error;
  ASSERT_TRUE(host_->setAnswer("canPlayGame", "false", error));
  // Frame 3 delivers the first answer and asks again; frame 4 delivers the second. The first stays
  // true because the host settled it at the end of frame 2, before its answer was changed to
  // false.
  asker->ask = true;
  frames(1);
  frames(1);
  ASSERT_EQ(asker->answers.size(), 2u);
  EXPECT_EQ(asker->answers[0], std::make_pair(true, 3L));
  EXPECT_EQ(asker->answers[1], std::make_pair(false, 4L));
  EXPECT_EQ(asker->callbackThread, std::this_thread::get_id());
}

TEST_F(BridgeTest, NullCallbacksAreSkippedAndShowVideoReportsItsStart) {
  BillingAndroid::CanPlayGame(nullptr);
  // Empty until the callback runs, so no report at all can be told from a report of false.
  std::optional<bool> started;
  BillingAndroid::ShowVideo([&](bool s) { started = s; });
  frames(2);
  EXPECT_EQ(started, true);
  // The question with the null callback still reached the host: only its answer had nowhere to go.
  EXPECT_EQ(host_->calls().size(), 2u);
}

TEST_F(BridgeTest, WithoutAHostActivityCallsAreLoggedAndDropped) {
  engine::host::detach(host_.get());
  bool called = false;
  BillingAndroid::CanPlayGame([&](bool) { called = true; });
  BillingAndroid::CallAndroid("moreGame");
  // An attached host answers by the next frame, so two frames are enough to show that the question
  // was dropped.
  frames(2);
  EXPECT_FALSE(called);
  EXPECT_TRUE(host_->calls().empty());
  EXPECT_TRUE(logged(engine::log::Level::Info, "###:no host activity: canPlayGame not called"));
}

TEST_F(BridgeTest, IosBridgeHasNoExit) {
  EXPECT_THROW(BillingIos::Instance().ExitGame(), NotImplementedError);
}

TEST_F(BridgeTest, SetMarketFromTheHostIsSavedUnchanged) {
  EXPECT_EQ(store_->getString("market", "?"), "?") << "before the first setMarket nothing is saved";
  EXPECT_FALSE(markets_->getMarket().has_value());
  // The second name has capitals and blanks, so trimming or a change of case would show.
  for (const std::string name : {"oppo", "Huawei Store 2"}) {
    host_->send("Markets", "setMarket", name);
    frames(1);
    EXPECT_EQ(markets_->getMarket(), name);
    EXPECT_EQ(store_->getString("market"), name);
    EXPECT_TRUE(logged(engine::log::Level::Info, "###:setMarket name = " + name));
  }
  // The last name received is "Huawei Store 2", which has no custom exit, while "oppo" has one.
  EXPECT_FALSE(markets_->useCustomExit());
  markets_->setMarket("oppo");
  EXPECT_TRUE(markets_->useCustomExit());
}

TEST_F(BridgeTest, InterstitialsAreAskedForOnAndroidOnly) {
  EXPECT_FALSE(Varnel::AdvertManager::AdvertsEnabled());
  Varnel::AdvertManager::ShowAd();
  EXPECT_TRUE(host_->calls().empty()) << "no host interstitial on the desktop";

  engine::setPlatform({engine::Os::Android, true});
  // AdvertsEnabled() stays false on Android too, yet ShowAd still posts its call: the one does not
  // hold back the other.
  EXPECT_FALSE(Varnel::AdvertManager::AdvertsEnabled());
  Varnel::AdvertManager::ShowAd();
  EXPECT_EQ(host_->calls(), (std::vector<HostCall>{{"showInstl", std::nullopt}}));
}

TEST_F(BridgeTest, RewardedAdvertsAreNotSetUp) {
  bool called = false;
  engine::setPlatform({engine::Os::Android, true});
  Varnel::AdvertManager::ShowRewardedAd([&](bool) { called = true; });
  frames(3);
  // The request still posts showInstl and logs an error, but the callback does not run in the
  // three frames given.
  EXPECT_EQ(host_->calls(), (std::vector<HostCall>{{"showInstl", std::nullopt}}));
  EXPECT_FALSE(called);
  bool errorLogged = false;
  for (const auto& l : engine::log::recent(50))
    errorLogged |= l.level == engine::log::Level::Error && l.text.find("rewarded adverts") != std::string::npos;
  EXPECT_TRUE(errorLogged);
}

// Frames keep running while the host thinks, as in a window: the answers still reach the game
// only on the main thread, in a later frame than the question.
class LiveBridgeTest : public BridgeTest {
 protected:
  [[nodiscard]] bool settle() const override { return false; }
};

TEST_F(LiveBridgeTest, CanPlayGameAnswersCrossToTheMainThreadWhileFramesRun) {
  auto* asker = scene_.createNode("Asker")->addComponent<Asker>();
  constexpr int kQuestions = 20;
  std::vector<long> asked;
  // The limit of 5000 frames, each with a sleep of at least 200 microseconds, gives the host a
  // second or more. A lost answer then fails the size check below instead of hanging the test.
  for (int i = 0; i < 5000 && asker->answers.size() < kQuestions; ++i) {
    // The next question waits until the previous one is answered. With one open at a time,
    // asked[i] and answers[i] belong to the same question.
    if (!asker->ask && asked.size() < kQuestions && asked.size() == asker->answers.size()) asker->ask = true;
    // Update clears the flag during the frame, so it is noted beforehand; askedIn is read once the
    // frame has set it.
    const bool asking = asker->ask;
    frames(1);
    if (asking) asked.push_back(asker->askedIn);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_EQ(asker->answers.size(), static_cast<std::size_t>(kQuestions));
  for (int i = 0; i < kQuestions; ++i) {
    EXPECT_TRUE(asker->answers[i].first);
    EXPECT_GT(asker->answers[i].second, asked[i]) << "answer " << i << " arrived in the frame that asked";
  }
  EXPECT_EQ(asker->callbackThread, std::this_thread::get_id());
}

}  // namespace

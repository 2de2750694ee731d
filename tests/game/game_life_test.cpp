// A whole life of the game, as a player lives it: menus, runs, crashes, continues, videos, giving
// up and returning, with the saved data on disk.
#include "game/game_life.h"

#include <cmath>

#include "platform/core/input.h"
#include "rules/constants.h"

namespace {

using Ambervale::Scripts::Constants;
using GameState = Varnel::Kestrune::GameState;

// Matches the level exactly and the text as a substring, over at most the last 2000 captured
// lines. SetUp clears the capture once per test, so a test that opens the game several times still
// sees the lines of its earlier openings.
bool loggedContaining(engine::log::Level level, const std::string& text) {
  for (const auto& l : engine::log::recent(2000))
    if (l.level == level && l.text.find(text) != std::string::npos) return true;
  return false;
}

TEST_F(GameLife, SceneStartCoversTheScreenAndUncoversOverASecondIntoTheMainMenu) {
  open();
  frames(1);
  Json s = snapshot();
  EXPECT_EQ(s["state"], "InMenus");
  EXPECT_TRUE(s["fader"]["active"]);
  EXPECT_GT(s["fader"]["alpha"].get<float>(), 0.9f) << "fully covered at start";
  EXPECT_EQ(s["music"]["clip"], "IntroLoop");
  EXPECT_EQ(s["currentScreen"], "MainMenu");
  seconds(0.5f);
  const float half = snapshot()["fader"]["alpha"];
  EXPECT_GT(half, 0.0f);
  EXPECT_LT(half, 0.9f);
  // With the half second above, this comes to just over 1.1 s since the start, past the one-second
  // uncover.
  seconds(0.6f);
  EXPECT_FALSE(snapshot()["fader"]["active"]) << "uncovered after 1 s";
  EXPECT_EQ(game().advertMode, Varnel::Kestrune::AdvertMode::Disabled);
  EXPECT_TRUE(loggedContaining(engine::log::Level::Error, "Kestrune.pdf"));
}

// The host's answer gates everything the start button does: the exact call list shows the question
// was asked once, and the empty sound clip shows that even the press sound waits for a yes.
TEST_F(GameLife, StartRefusedByTheHostChangesNothing) {
  open("[host]\ncan_play_game = false\n");
  seconds(1.2f);
  click("MainMenu/Panel/StartButton");
  seconds(2.0f);
  const Json s = snapshot();
  EXPECT_EQ(s["state"], "InMenus");
  EXPECT_EQ(s["currentScreen"], "MainMenu");
  EXPECT_FALSE(s["fader"]["active"]);
  EXPECT_TRUE(s["sfx"]["clip"].is_null()) << "no button sound";
  EXPECT_EQ(hostMethods(), std::vector<std::string>{"canPlayGame"});

  // Changes the answer in the running game. The start that follows shows that a refusal leaves the
  // button usable.
  ASSERT_EQ(run("host answer canPlayGame true"), (Json{{"ok", true}}));
  startRun();
}

TEST_F(GameLife, StartAllowedFadesIntoTheRun) {
  open();
  seconds(1.2f);
  click("MainMenu/Panel/StartButton");
  frames(2);  // the click, then the host's answer
  EXPECT_EQ(snapshot()["sfx"]["clip"], "ButtonPress");
  EXPECT_TRUE(snapshot()["fader"]["active"]);
  // Brackets the moment the run begins: still in the menus 0.6 s after the answer, playing at 0.9
  // s. Up to 0.3 s of running may have passed by then, so the distance below is checked against 5
  // m and not zero.
  seconds(0.6f);
  EXPECT_EQ(state(), GameState::InMenus) << "still covering the screen";
  seconds(0.3f);
  const Json s = snapshot();
  EXPECT_EQ(s["state"], "Playing");
  EXPECT_EQ(s["music"]["clip"], "GameLoop");
  EXPECT_TRUE(s["currentScreen"].is_null());
  EXPECT_LT(s["distance"].get<float>(), 5.0f) << "a new run starts at 0 m";
  seconds(0.5f);
  EXPECT_FALSE(snapshot()["fader"]["active"]) << "uncovered over 0.4 s";
}

TEST_F(GameLife, TwoQuickAllowedStartsMakeOneRun) {
  open();
  seconds(1.2f);
  // Both presses land before the host's first answer is taken up in the next frame.
  click("MainMenu/Panel/StartButton");
  click("MainMenu/Panel/StartButton");
  // Counts entries into Playing, not frames spent in it, so a run that was left and started again
  // within these 120 frames would show as 2.
  int entered = 0;
  GameState last = state();
  for (int i = 0; i < 120; ++i) {
    frames(1);
    if (state() == GameState::Playing && last != GameState::Playing) ++entered;
    last = state();
  }
  EXPECT_EQ(entered, 1);
  // Both presses did reach the host, so the single run comes from how the answers are handled and
  // not from a lost click.
  EXPECT_EQ(count("canPlayGame"), 2);
}

TEST_F(GameLife, CrashShowsTheContinueScreenAfterOneAndAHalfSeconds) {
  open();
  startRun();
  ASSERT_GE(runUntilCrash(), 0);
  // 1.4 s and then 1.6 s bracket the 1.5 s delay. currentScreen() turns a null screen into an
  // empty string, which is what "no screen" looks like here.
  seconds(1.4f);
  EXPECT_EQ(currentScreen(), "") << "not before 1.5 s";
  seconds(0.2f);
  EXPECT_EQ(currentScreen(), "ContinueMenu");
  EXPECT_EQ(state(), GameState::Dead);
  EXPECT_TRUE(loggedContaining(engine::log::Level::Info, "continue or not?"));
}

// A fresh store has no saved lives and the game then reports 3. Confirm takes one, and the 2 that
// remain must appear both in the snapshot and in the store.
TEST_F(GameLife, ContinueWithALifeSpendsItAndResumesTheSameRun) {
  open();
  startRun();
  crashToContinueScreen();
  const float crashedAt = snapshot()["distance"];
  EXPECT_EQ(snapshot()["lives"], 3);
  click("ContinueMenu/Panel/Confirm");
  frames(1);
  Json s = snapshot();
  EXPECT_EQ(s["state"], "Playing");
  EXPECT_EQ(s["lives"], 2);
  EXPECT_EQ(store().getInt("life", -1), 2);
  EXPECT_NEAR(s["distance"].get<float>(), crashedAt, 2.0f) << "the run goes on from where it crashed";
  // Read one frame after the click, so the bound leaves room for the little time already taken off
  // the timer.
  EXPECT_GT(s["player"]["invincibleTimer"].get<float>(), 1.9f);
  seconds(0.7f);
  EXPECT_EQ(currentScreen(), "");
}

TEST_F(GameLife, ContinueWithNoLivesDoesNothing) {
  open();
  // The store belongs to the application, so it can be filled only after open(). It is set before
  // the run so that the crash finds no lives.
  store().setInt("life", 0);
  startRun();
  crashToContinueScreen();
  seconds(1.0f);
  click("ContinueMenu/Panel/Confirm");
  seconds(1.0f);
  const Json s = snapshot();
  EXPECT_EQ(s["state"], "Dead");
  EXPECT_EQ(s["currentScreen"], "ContinueMenu");
  EXPECT_EQ(store().getInt("life", -1), 0);
  // A clip name left over from the start button is accepted as long as it is no longer playing.
  EXPECT_TRUE(s["sfx"]["clip"] != "ButtonPress" || !s["sfx"]["playing"]);
}

// Follows the reward through time with a 3 s video: nothing at 2.9 s, two lives at 3.1 s, and the
// run resumed within 1.05 s after that. An ordinary continue would take the lives from 2 to 1, so
// the 2 at the end shows that this one was free.
TEST_F(GameLife, CompletedVideoAtNoLivesGivesTwoAndAFreeContinue) {
  open();
  store().setInt("life", 0);
  startRun();
  crashToContinueScreen();
  click("ContinueMenu/Panel/VideoButton");
  frames(1);
  EXPECT_EQ(count("showVideo"), 1);
  EXPECT_EQ(run("host overlay")["kind"], "video");
  seconds(2.9f);
  EXPECT_EQ(store().getInt("life", -1), 0) << "the video is still playing";
  seconds(0.2f);
  EXPECT_EQ(store().getInt("life", -1), 2);
  EXPECT_TRUE(popup().IsShowing());
  // The text reads "Video watched, 2 ingots awarded"; its number has to agree with the lives added
  // to the store.
  EXPECT_EQ(popup().Message(), "视频观看完成，奖励2个元宝") << "the message states the lives added";
  EXPECT_EQ(state(), GameState::Dead);
  seconds(1.05f);
  EXPECT_EQ(state(), GameState::Playing) << "resumed 1 s after the reward";
  EXPECT_EQ(store().getInt("life", -1), 2) << "the free continue spends nothing";
  seconds(0.7f);
  EXPECT_EQ(currentScreen(), "");
}

// Two ways to miss the reward, in one run: a video that fails by itself, then one that would
// complete but is closed early. The default of -1 tells "never written" apart from any real count
// of lives.
TEST_F(GameLife, FailedOrClosedVideoChangesNothing) {
  open("[host]\nvideo = \"fail\"\nvideo_seconds = 1.0\n");
  startRun();
  crashToContinueScreen();
  click("ContinueMenu/Panel/VideoButton");
  seconds(1.5f);
  EXPECT_EQ(state(), GameState::Dead);
  EXPECT_EQ(store().getInt("life", -1), -1) << "never written";

  // From here the host would grant the reward, so closing the overlay is the one thing that can
  // prevent it.
  ASSERT_EQ(run("host answer showVideo complete"), (Json{{"ok", true}}));
  click("ContinueMenu/Panel/VideoButton");
  seconds(0.5f);
  EXPECT_EQ(run("host close")["showing"], false);
  // The video was closed at 0.5 s of its 1 s. A reward would come at 1 s and its continue at 2 s,
  // so looking at 2.5 s catches either one.
  seconds(2.0f);
  EXPECT_EQ(state(), GameState::Dead);
  EXPECT_EQ(currentScreen(), "ContinueMenu");
  EXPECT_EQ(store().getInt("life", -1), -1);
}

TEST_F(GameLife, GiveUpShowsTheRunOverScreenAndTheMainMenuReturns) {
  open();
  startRun();
  crashToContinueScreen();
  const float distance = snapshot()["distance"];
  click("ContinueMenu/Panel/GiveUpButton");
  frames(1);
  EXPECT_EQ(state(), GameState::Dead);
  seconds(1.2f);
  EXPECT_EQ(currentScreen(), "RestartMenu");
  EXPECT_EQ(store().getInt("game_times", -1), 1);
  // The store started without a record, so the record must equal the distance read on the continue
  // screen; giving up adds nothing to it.
  EXPECT_FLOAT_EQ(store().getFloat("RecordDistance", -1.0f), distance) << "the first run sets the record";
  EXPECT_TRUE(loggedContaining(engine::log::Level::Info, "gameover"));
  EXPECT_EQ(count("isTimeout"), 0) << "asked on Android only";

  click("RestartMenu/Panel/MainMenuButton");
  // Brackets the switch to the menus between 0.7 s and 0.9 s after the click. Until then the
  // crashed run stays in place, so the player does not see the tunnel being reset.
  seconds(0.7f);
  EXPECT_EQ(state(), GameState::Dead) << "behind the cover until it is opaque";
  seconds(0.2f);
  const Json s = snapshot();
  EXPECT_EQ(s["state"], "InMenus");
  EXPECT_EQ(s["music"]["clip"], "IntroLoop");
  seconds(1.0f);
  EXPECT_EQ(currentScreen(), "MainMenu");
  EXPECT_LT(snapshot()["distance"].get<float>(), distance) << "the tunnel was reset for the menus";
}

TEST_F(GameLife, NewRecordNoticeComesOnceAcrossAContinueAndTheRecordFollowsTheRun) {
  open();
  // A record has to exist before it can be beaten with a notice. 30 m is low enough to be passed
  // before the first crash.
  store().setFloat("RecordDistance", 30.0f);
  startRun();
  int notices = 0;
  bool shown = false;
  // Counts the popup's appearances: a notice that stays up for many frames adds 1, on the first
  // frame that shows it. `shown` carries over from the first part of the run to the continued one.
  // The text means "New record!".
  auto watch = [&] {
    const bool now = popup().IsShowing() && popup().Message() == "新纪录!";
    if (now && !shown) ++notices;
    shown = now;
  };
  // The loop steps frame by frame so that it can watch the popup, and so does without
  // runUntilCrash(); the steering has to be centred here instead.
  run("axis 0");
  while (state() == GameState::Playing) {
    frames(1);
    watch();
  }
  EXPECT_EQ(notices, 1);
  const float firstCrash = snapshot()["distance"];
  EXPECT_FLOAT_EQ(store().getFloat("RecordDistance", 0.0f), firstCrash) << "saved as the distance grew";
  seconds(1.6f);
  click("ContinueMenu/Panel/Confirm");
  frames(1);
  for (int i = 0; i < 60 * 60 && state() == GameState::Playing; ++i) {
    frames(1);
    watch();
  }
  EXPECT_EQ(notices, 1) << "not again after the continue";
  // The continued run goes on from the crash distance, so the record must grow past the value
  // saved there, even though no second notice appears.
  EXPECT_GT(store().getFloat("RecordDistance", 0.0f), firstCrash);
}

TEST_F(GameLife, FirstRunWithNoRecordGivesNoNoticeYetSavesTheRecord) {
  open();
  startRun();
  bool noticed = false;
  run("axis 0");
  while (state() == GameState::Playing) {
    frames(1);
    // Gathers over all the frames of the run, because a notice could come and go before the crash.
    noticed |= popup().IsShowing() && popup().Message() == "新纪录!";
  }
  EXPECT_FALSE(noticed);
  EXPECT_GT(store().getFloat("RecordDistance", 0.0f), 10.0f);
  EXPECT_FLOAT_EQ(store().getFloat("RecordDistance", 0.0f), snapshot()["distance"].get<float>());
}

TEST_F(GameLife, SpaceAndThePauseButtonPauseTheRunAndResumeIt) {
  open();
  startRun();
  // Early: the fader is still uncovering the run and freezes with the game time.
  seconds(0.2f);
  app->scene().input().keyPress(engine::keys::kSpace);
  frames(3);
  Json s = snapshot();
  EXPECT_EQ(s["state"], "Paused");
  EXPECT_EQ(s["timeScale"], 0.0);
  EXPECT_EQ(s["sfx"]["clip"], "Pause");
  const float distance = s["distance"];
  // Frames still run during this second while the time scale is 0. The distance must therefore
  // stay exactly equal, with no tolerance.
  seconds(1.0f);
  EXPECT_EQ(snapshot()["distance"], distance) << "game time stands still";
  EXPECT_TRUE(screenUp("PauseMenu"));
  EXPECT_TRUE(snapshot()["fader"]["active"]) << "frozen half-way";

  click("PauseMenu/Panel/ResumeButton");  // through the frozen fader
  frames(1);
  EXPECT_EQ(state(), GameState::Playing);
  EXPECT_EQ(snapshot()["timeScale"], 1.0);
  // Long enough for the pause screen to close and for the fader to finish the rest of its 0.4 s
  // uncover, which moves again once the time scale is back at 1.
  seconds(0.5f);
  EXPECT_FALSE(screenUp("PauseMenu"));
  EXPECT_FALSE(snapshot()["fader"]["active"]);

  click("HUD/PauseButton");
  frames(1);
  EXPECT_EQ(state(), GameState::Paused);
  seconds(0.5f);
  app->scene().input().keyPress(engine::keys::kSpace);
  frames(3);
  seconds(0.5f);
  EXPECT_EQ(state(), GameState::Paused) << "space does nothing while the pause screen is up";
  EXPECT_TRUE(screenUp("PauseMenu"));
  EXPECT_EQ(snapshot()["timeScale"], 0.0);
  app->scene().input().keyPress(engine::keys::kEscape);
  frames(3);
  EXPECT_EQ(state(), GameState::Playing) << "Escape resumes";
}

// The same key asks the host to exit in the Android menus, so both the host calls and the quit
// request are checked here.
TEST_F(GameLife, SpaceOnTheDesktopMenusDoesNothing) {
  open();
  seconds(1.2f);
  app->scene().input().keyPress(engine::keys::kSpace);
  seconds(0.5f);
  EXPECT_EQ(state(), GameState::InMenus);
  EXPECT_TRUE(host().calls().empty());
  EXPECT_FALSE(app->console().quitRequested());
}

TEST_F(GameLife, LosingFocusPausesARunAndNothingElse) {
  open();
  seconds(1.2f);
  EXPECT_EQ(run("app focus-lost"), (Json{{"ok", true}}));
  frames(2);
  EXPECT_EQ(state(), GameState::InMenus) << "only a run pauses";
  run("app focus-gained");
  startRun();
  // Minimising is tried without a focus loss before it, so it has to pause the run by itself.
  run("app minimised");
  frames(1);
  EXPECT_EQ(state(), GameState::Paused);
  run("app restored");
  run("app focus-gained");
  seconds(1.0f);
  EXPECT_EQ(state(), GameState::Paused) << "the run waits for the player";
  EXPECT_TRUE(screenUp("PauseMenu"));
}

// Each entry is the total so far, so {0, 0, 1, 1, 1, 2} means one interstitial after run 3 and
// another after run 6. The first run starts from the main menu and the later ones from the
// run-over screen, where finishRun() ends.
TEST_F(GameLife, InterstitialsOnAndroidComeAfterTheThirdAndSixthFinishedRuns) {
  open("", "android");
  std::vector<long> interstitials;
  finishRun("MainMenu/Panel/StartButton");
  interstitials.push_back(count("showInstl"));
  for (int run = 2; run <= 6; ++run) {
    finishRun("RestartMenu/Panel/RestartButton");
    interstitials.push_back(count("showInstl"));
  }
  EXPECT_EQ(interstitials, (std::vector<long>{0, 0, 1, 1, 1, 2}));
  EXPECT_EQ(count("isTimeout"), 6) << "every run over asks on Android";
  EXPECT_EQ(store().getInt("game_times", 0), 6);
}

// Three runs are enough to reach the point where Android shows its first interstitial. The market
// from the settings file is stored, yet brings none on the desktop.
TEST_F(GameLife, FinishedRunsAreCountedOnTheDesktopWithoutInterstitials) {
  open("[host]\nmarket = \"huawei\"\n");
  finishRun("MainMenu/Panel/StartButton");
  for (int run = 2; run <= 3; ++run) finishRun("RestartMenu/Panel/RestartButton");
  EXPECT_EQ(store().getInt("game_times", 0), 3);
  EXPECT_EQ(store().getString("market"), "huawei");
  EXPECT_EQ(count("showInstl"), 0);
}

// Two crashes but one giving up, so one finished run is counted. The single continue takes the
// lives from 3 to 2.
TEST_F(GameLife, ContinuesAreNotCountedAsFinishedRuns) {
  open();
  startRun();
  crashToContinueScreen();
  click("ContinueMenu/Panel/Confirm");
  frames(1);
  crashToContinueScreen();
  click("ContinueMenu/Panel/GiveUpButton");
  seconds(1.2f);
  EXPECT_EQ(store().getInt("game_times", 0), 1);
  EXPECT_EQ(store().getInt("life", 0), 2);
}

TEST_F(GameLife, ExitRoutesByPlatform) {
  open();
  seconds(1.2f);
  EXPECT_FALSE(app->scene().findNode("MainMenu/Panel/MoreGamesButton")->activeInHierarchy())
      << "the desktop has no more-games page";
  click("MainMenu/Panel/ExitButton");
  seconds(0.2f);
  EXPECT_TRUE(host().calls().empty()) << "the desktop quits without a host";
  EXPECT_TRUE(app->console().quitRequested()) << "the exit button ends the program";
  // The application has to go before the next platform is opened. The folder stays, and open()
  // rewrites the settings file in it.
  close();

  open("", "ios");
  seconds(1.2f);
  click("MainMenu/Panel/ExitButton");
  seconds(0.5f);
  EXPECT_TRUE(loggedContaining(engine::log::Level::Error, "BillingIos.ExitGame is not implemented"));
  EXPECT_FALSE(app->console().quitRequested()) << "the game keeps running";
  // Starting a run proves that the game still works after the exit that did nothing.
  startRun();
  close();

  open("", "android");
  seconds(1.2f);
  click("MainMenu/Panel/MoreGamesButton");
  click("MainMenu/Panel/ExitButton");
  frames(2);
  // An exact list: the start request made in the iOS part is absent, since each opening has a host
  // with its own calls.
  EXPECT_EQ(hostMethods(), (std::vector<std::string>{"moreGame", "exitGame"}));
  EXPECT_TRUE(loggedContaining(engine::log::Level::Info, "###:BillingAndroid ExitGame()"));
  EXPECT_TRUE(app->console().quitRequested()) << "the host closes the game";
}

TEST_F(GameLife, SpaceInTheAndroidMenusAsksToExit) {
  open("", "android");
  seconds(1.2f);
  app->scene().input().keyPress(engine::keys::kSpace);
  frames(3);
  EXPECT_EQ(hostMethods(), std::vector<std::string>{"exitGame"});
  EXPECT_TRUE(app->console().quitRequested());
}

TEST_F(GameLife, TheNoticesOpenAsHostPagesOnEveryPlatform) {
  open();
  seconds(1.2f);
  click("MainMenu/Panel/PrivacyButton");
  frames(2);
  Json overlay = run("host overlay");
  EXPECT_EQ(overlay["kind"], "notice");
  EXPECT_EQ(overlay["title"], "隐私政策");
  run("host close");
  // Two pages are asked for with no frame between them. The overlay then shows the later one, the
  // age notice, while the call list keeps all three requests in order.
  click("MainMenu/Panel/AgreementButton");
  click("MainMenu/Panel/AgeNoticeButton");
  frames(2);
  EXPECT_EQ(run("host overlay")["title"], "适龄提示");
  EXPECT_EQ(hostMethods(), (std::vector<std::string>{"openPrivacy", "openAgreement", "openWarnage"}));
  EXPECT_EQ(state(), GameState::InMenus);
}

TEST_F(GameLife, ContinueWithAdvertLeavesACrashedRunWaitingOnTheContinueScreen) {
  open();
  startRun();
  crashToContinueScreen();
  const Json before = snapshot();
  const auto hostCallsBefore = hostMethods();
  // A true result means that the message found its receiver. The log line checked at the end shows
  // that the method ran, so the unchanged state is not just the sign of a message that got lost.
  ASSERT_TRUE(app->scene().sendMessage("GameManager", "ContinueWithAdvert"));
  seconds(1.0f);
  const Json after = snapshot();
  EXPECT_EQ(after["state"], "Dead") << "no advert is set up, so nothing continues the run";
  EXPECT_EQ(after["currentScreen"], "ContinueMenu");
  EXPECT_EQ(after["lives"], before["lives"]);
  EXPECT_EQ(after["distance"], before["distance"]);
  EXPECT_EQ(hostMethods(), hostCallsBefore) << "no video or interstitial is asked for";
  EXPECT_TRUE(loggedContaining(engine::log::Level::Info, "###:ContinueWithAdvert"));
}

TEST_F(GameLife, HostMessagesAreSentThroughTheConsole) {
  open();
  frames(1);
  // Sends a message from the host to the game. Such messages are not calls made by the game, so
  // the call list at the end stays empty. An unknown receiver or an unknown answer gives an error.
  EXPECT_EQ(run("host send Markets setMarket xiaomi"), (Json{{"ok", true}}));
  EXPECT_TRUE(run("host send Nowhere setMarket x").contains("error"));
  EXPECT_TRUE(run("host answer canPlayGame perhaps").contains("error"));
  frames(1);
  EXPECT_EQ(store().getString("market"), "xiaomi");
  const Json calls = run("host calls");
  EXPECT_EQ(calls, (Json{{"calls", Json::array()}}));
}

TEST_F(GameLife, AVideoRewardAtTheMostLivesKeepsThemAtTheMost) {
  open();
  // The largest 32-bit signed value: adding the reward of 2 would overflow it, so the sum has to
  // be capped.
  store().setInt("life", 2147483647);
  startRun();
  crashToContinueScreen();
  click("ContinueMenu/Panel/VideoButton");
  // Runs past the 3 s video, so the reward has been given by the time the lives are read.
  seconds(3.2f);
  EXPECT_EQ(store().getInt("life", -1), 2147483647) << "lives never wrap to negative";
}

}  // namespace

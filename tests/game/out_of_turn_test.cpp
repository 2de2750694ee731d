// Commands, host callbacks and focus changes that arrive out of turn: none may lose the record or a
// life, run a revive twice, bring back a given-up run, or leave the game where its buttons cannot
// take it back to the main menu.
#include "game/game_life.h"

#include "platform/core/input.h"
#include "tunnel/player_control.h"

namespace {

using GameState = Varnel::Kestrune::GameState;

class OutOfTurn : public GameLife {
 protected:
  // A short stand-in video, so the reward and its revive come soon.
  static constexpr const char* kQuickVideo = "[host]\nvideo_seconds = 0.5\n";

  void pressSpace() { app->scene().input().keyPress(engine::keys::kSpace); }
  [[nodiscard]] float timeScale() { return snapshot()["timeScale"].get<float>(); }
  // Clicks `path` if it is still up; the name of what took the tap (empty when nothing did).
  std::string tryClick(const std::string& path) {
    const Json answer = run("click " + path);
    return answer.value("target", std::string());
  }
  // The video button, then frames until the video's reward has been given.
  void watchVideoToTheReward() {
    click("ContinueMenu/Panel/VideoButton");
    const int before = store().getInt("life", 3);
    for (int i = 0; i < 120 && store().getInt("life", 3) == before; ++i) frames(1);
    ASSERT_EQ(store().getInt("life", 3), before + 2) << "the video's reward";
  }
  // Back to the main menu by the game's own buttons, within 10 s of frames.
  void expectBackToTheMainMenu() {
    for (int i = 0; i < 600; ++i) {
      const Json s = snapshot();
      if (s["state"] == "InMenus" && s["currentScreen"] == "MainMenu" && !s["fader"]["active"].get<bool>()) return;
      if (s["state"] == "Paused") tryClick("PauseMenu/Panel/ResumeButton");
      else if (s["currentScreen"] == "ContinueMenu") tryClick("ContinueMenu/Panel/GiveUpButton");
      else if (s["currentScreen"] == "RestartMenu") tryClick("RestartMenu/Panel/MainMenuButton");
      frames(10);
    }
    ADD_FAILURE() << "not back in the main menu within 10 s: " << snapshot().dump();
  }
};

TEST_F(OutOfTurn, AnUnaskedVideoCompletionInTheMenusChangesNothing) {
  open();
  store().setFloat("RecordDistance", 2924.5f);
  seconds(1.2f);
  ASSERT_EQ(run("host send GameManager VideoCompleteCallback"), (Json{{"ok", true}}));
  seconds(2.0f);
  const Json s = snapshot();
  EXPECT_EQ(s["state"], "InMenus");
  EXPECT_EQ(s["currentScreen"], "MainMenu");
  EXPECT_FLOAT_EQ(store().getFloat("RecordDistance", 0.0f), 2924.5f);
  EXPECT_EQ(s["lives"], 3) << "no video was asked for, so none is rewarded";
  EXPECT_EQ(timeScale(), 1.0f);
}

TEST_F(OutOfTurn, AVideoThatEndsAfterGivingUpRewardsButLeavesTheRunOver) {
  open("[host]\nvideo_seconds = 3.0\n");
  store().setFloat("RecordDistance", 2924.5f);
  startRun();
  crashToContinueScreen();
  click("ContinueMenu/Panel/VideoButton");
  seconds(0.5f);
  click("ContinueMenu/Panel/GiveUpButton");
  seconds(1.2f);
  click("RestartMenu/Panel/MainMenuButton");
  seconds(3.0f);  // the video completes in the menus
  seconds(2.0f);
  const Json s = snapshot();
  EXPECT_EQ(s["state"], "InMenus") << "the given-up run stays given up";
  EXPECT_EQ(s["currentScreen"], "MainMenu");
  EXPECT_EQ(s["lives"], 5) << "the video was watched: its lives are kept";
  EXPECT_FLOAT_EQ(store().getFloat("RecordDistance", 0.0f), 2924.5f);
}

// The continue button stays live while its screen hides; the second tap must not spend again.
TEST_F(OutOfTurn, ContinueTappedTwiceSpendsOneLife) {
  open();
  startRun();
  for (int gap : {0, 1, 5, 20}) {
    SCOPED_TRACE("frames between the taps: " + std::to_string(gap));
    crashToContinueScreen();
    const int lives = store().getInt("life", 3);
    click("ContinueMenu/Panel/Confirm");
    frames(gap);
    tryClick("ContinueMenu/Panel/Confirm");
    frames(1);
    EXPECT_EQ(store().getInt("life", 3), lives - 1);
    EXPECT_EQ(state(), GameState::Playing);
    if (store().getInt("life", 3) <= 0) break;
  }
}

TEST_F(OutOfTurn, GiveUpRightAfterAContinueIsIgnored) {
  open();
  startRun();
  crashToContinueScreen();
  click("ContinueMenu/Panel/Confirm");
  frames(3);
  tryClick("ContinueMenu/Panel/GiveUpButton");
  seconds(1.0f);
  const Json s = snapshot();
  EXPECT_EQ(s["state"], "Playing") << "the run was continued";
  EXPECT_EQ(s["currentScreen"], nullptr) << "no run-over screen over a live run";
  EXPECT_EQ(s["lives"], 2);
  EXPECT_EQ(store().getInt("game_times", 0), 0) << "the run is not over";
}

// Crash, continue, pause at once, give up on the still-visible continue screen, then restart.
TEST_F(OutOfTurn, GiveUpWhilePausedAfterAContinueCannotFreezeTheGame) {
  open();
  startRun();
  crashToContinueScreen();
  click("ContinueMenu/Panel/Confirm");
  pressSpace();
  frames(2);
  ASSERT_EQ(state(), GameState::Paused);
  tryClick("ContinueMenu/Panel/GiveUpButton");
  frames(30);
  tryClick("RestartMenu/Panel/RestartButton");
  seconds(2.0f);
  Json s = snapshot();
  EXPECT_EQ(s["state"], "Paused") << "giving up is no choice once the run goes on";
  EXPECT_TRUE(screenUp("PauseMenu"));
  click("PauseMenu/Panel/ResumeButton");
  frames(2);
  s = snapshot();
  EXPECT_EQ(s["state"], "Playing");
  EXPECT_EQ(s["timeScale"], 1.0);
  EXPECT_EQ(s["lives"], 2);
  expectBackToTheMainMenu();
}

// The second between the video's reward and its revive: the continue screen is still up.
TEST_F(OutOfTurn, GiveUpBetweenAVideoRewardAndItsReviveIsIgnored) {
  open(kQuickVideo);
  startRun();
  crashToContinueScreen();
  watchVideoToTheReward();
  frames(10);
  tryClick("ContinueMenu/Panel/GiveUpButton");
  seconds(1.5f);
  const Json s = snapshot();
  EXPECT_EQ(s["state"], "Playing") << "revived by the video";
  EXPECT_EQ(s["currentScreen"], nullptr) << "no run-over screen over a live run";
  EXPECT_EQ(store().getInt("game_times", 0), 0);
  EXPECT_EQ(s["lives"], 5);
}

TEST_F(OutOfTurn, ContinueBetweenAVideoRewardAndItsReviveSpendsNothing) {
  open(kQuickVideo);
  startRun();
  crashToContinueScreen();
  watchVideoToTheReward();
  frames(10);
  tryClick("ContinueMenu/Panel/Confirm");
  // A second revive would restart the invincibility a revive begins.
  float lastInvincible = 0.0f;
  int revives = 0;
  for (int i = 0; i < 90; ++i) {
    frames(1);
    const float invincible = app->scene().findComponent<Varnel::Kestrune::PlayerControl>()->invincibleTimer;
    if (invincible > lastInvincible) ++revives;
    lastInvincible = invincible;
  }
  EXPECT_EQ(revives, 1);
  EXPECT_EQ(state(), GameState::Playing);
  EXPECT_EQ(store().getInt("life", 3), 5) << "the video's continue is free";
}

TEST_F(OutOfTurn, AVideoCompletionSentTwiceRewardsAndRevivesOnce) {
  open(kQuickVideo);
  startRun();
  crashToContinueScreen();
  watchVideoToTheReward();
  run("host send GameManager VideoCompleteCallback");
  seconds(2.5f);
  EXPECT_EQ(state(), GameState::Playing);
  EXPECT_EQ(store().getInt("life", 3), 5);
}

TEST_F(OutOfTurn, AScreenOpenedBehindTheStartCoverDoesNotStayOverTheRun) {
  open();
  seconds(1.2f);
  click("MainMenu/Panel/StartButton");
  frames(10);
  run("host send GameManager OnExchangePressed");
  seconds(1.5f);
  EXPECT_EQ(state(), GameState::Playing);
  EXPECT_EQ(currentScreen(), "");
  EXPECT_FALSE(screenUp("ExchangeMenu"));
}

// A run that starts or resumes while the player is away starts paused.
TEST_F(OutOfTurn, FocusLostDuringTheStartCoverStartsTheRunPaused) {
  for (const char* away : {"app focus-lost", "app minimised"}) {
    SCOPED_TRACE(away);
    open();
    seconds(1.2f);
    click("MainMenu/Panel/StartButton");
    frames(10);
    run(away);
    seconds(1.5f);
    EXPECT_EQ(state(), GameState::Paused);
    EXPECT_TRUE(screenUp("PauseMenu"));
    EXPECT_EQ(timeScale(), 0.0f);
    EXPECT_LT(snapshot()["distance"].get<float>(), 40.0f) << "the ball waits at the start";
    run("app restored");
    run("app focus-gained");
    click("PauseMenu/Panel/ResumeButton");
    frames(2);
    EXPECT_EQ(state(), GameState::Playing);
    close();
  }
}

TEST_F(OutOfTurn, FocusLostBeforeAVideoContinueResumesPaused) {
  open(kQuickVideo);
  startRun();
  crashToContinueScreen();
  watchVideoToTheReward();
  run("app focus-lost");
  seconds(1.5f);
  EXPECT_EQ(state(), GameState::Paused);
  EXPECT_TRUE(screenUp("PauseMenu"));
  EXPECT_FALSE(snapshot()["player"]["crashed"].get<bool>()) << "revived, waiting for the player";
  run("app focus-gained");
  click("PauseMenu/Panel/ResumeButton");
  frames(2);
  EXPECT_EQ(state(), GameState::Playing);
}

TEST_F(OutOfTurn, OutOfTurnDelayedStepsSentByTheHostChangeNothing) {
  open();
  store().setFloat("RecordDistance", 500.0f);
  seconds(1.2f);
  for (const char* step : {"VideoStartGame", "OnEnterStateContinue", "OnEnterStateDeath", "OnContinueGame",
                           "OnDontContinueGame", "ResumeGame"})
    run(std::string("host send GameManager ") + step);
  seconds(2.0f);
  const Json s = snapshot();
  EXPECT_EQ(s["state"], "InMenus");
  EXPECT_EQ(s["currentScreen"], "MainMenu");
  EXPECT_EQ(s["lives"], 3);
  EXPECT_EQ(store().getInt("game_times", 0), 0);
  EXPECT_FLOAT_EQ(store().getFloat("RecordDistance", 0.0f), 500.0f);
  EXPECT_EQ(s["timeScale"], 1.0);
}

}  // namespace

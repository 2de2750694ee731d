// The game played with keys (a controller's buttons arrive as the same keys), through the console:
// the focus on every screen, what Return and Escape do there, pause to menu, the settings screen's
// choices taking effect, the mouse steering on the desktop, and space doing nothing while paused.
#include <glm/gtc/quaternion.hpp>
#include <toml++/toml.h>

#include "game_life.h"
#include "platform/core/input.h"
#include "sound/sound_manager.h"
#include "tunnel/player_control.h"

namespace {

// Keys, clicks and focus changes go in through console lines given to run(), and most results come
// back out of the JSON of snapshot(). That JSON describes the moment it was taken, so the helpers
// take a new one on each call.
class Controls : public GameLife {
 protected:
  // Presses the key and lets the game see it (down one frame, up the next).
  void press(const std::string& key) {
    // A failed assertion here leaves only press(), not the test that called it, so the checks
    // after it still run and may fail as a consequence.
    ASSERT_EQ(run("key press " + key), (Json{{"ok", true}}));
    frames(3);
  }
  // While no control has the focus, as during a run, the snapshot holds a JSON null. It is turned
  // into the word "null" so that a step table can expect it like a path.
  [[nodiscard]] std::string focus() {
    const Json f = snapshot()["focus"];
    return f.is_null() ? std::string("null") : f.get<std::string>();
  }
  [[nodiscard]] float musicGain() { return Varnel::SoundManager::Instance()->MusicOutput()->gain(); }
  [[nodiscard]] float sfxGain() { return Varnel::SoundManager::Instance()->SfxOutput()->gain(); }

  // One step of a walk through the screens: keys pressed in turn, then where the focus is, the
  // screen on top and the state.
  struct Step {
    // walk() splits this at the blanks and gives every key a press of its own with its own frames,
    // so "up up right" is three separate moves of the focus.
    const char* keys;  // blank-separated
    const char* focus;
    const char* screen;  // the screen up afterwards ("" for none)
    GameState state;
    // Goes into the failure trace together with the keys, which tells steps with the same keys
    // apart.
    const char* note;
  };
  // The steps form one path: each starts on the screen and focus the last one left. The checks
  // don't stop the walk, so one wrong step can make later ones fail too; look at the first
  // failure.
  void walk(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      SCOPED_TRACE(std::string(s.note) + " [" + s.keys + "]");
      std::istringstream keys(s.keys);
      for (std::string k; keys >> k;) press(k);
      // topScreen() counts a screen only above half alpha, so a look in the middle of a fade could
      // miss the new screen or still find the old one.
      seconds(1.2f);  // fades settle
      EXPECT_EQ(focus(), s.focus);
      EXPECT_EQ(topScreen(), s.screen);
      EXPECT_EQ(state(), s.state);
    }
  }
  // The screen shown on top (the pause screen is outside the history).
  [[nodiscard]] std::string topScreen() {
    // Each match overwrites the one before, so with several screens up the last in the snapshot's
    // list is the answer. With none up the string stays empty, which is what the steps expect
    // during a run.
    std::string top;
    const Json s = snapshot();
    for (const auto& sc : s["screens"])
      if (sc["active"].get<bool>() && sc["alpha"].get<float>() > 0.5f) top = sc["name"];
    return top;
  }
};

TEST_F(Controls, EveryScreenIsPlayedWithTheKeys) {
  open("[audio]\nmusic = 100\n");
  seconds(1.2f);
  EXPECT_EQ(focus(), "MainMenu/Panel/StartButton") << "the first screen has its main button focused";
  const auto In = GameState::InMenus, Play = GameState::Playing, Paused = GameState::Paused;
  // Arrow keys count from where the step before ended. Escape puts the focus back on the start
  // button, so "up return" moves up once to the gear and opens it. A step put in between shifts
  // the start of those that follow.
  walk({
      {"down", "MainMenu/Panel/ExitButton", "MainMenu", In, "more games is hidden on the desktop"},
      {"up up", "MainMenu/Panel/SettingsButton", "MainMenu", In, "the gear above the start button"},
      {"left", "MainMenu/Panel/ShopButton", "MainMenu", In, "the shop in the left corner"},
      {"return", "ShopMenu/Panel/BackButton", "ShopMenu", In, "the shop opens on its back button"},
      {"escape", "MainMenu/Panel/StartButton", "MainMenu", In, "Escape leaves the shop"},
      {"up up right", "MainMenu/Panel/GiftButton", "MainMenu", In, "the gift codes in the right corner"},
      {"return", "ExchangeMenu/Panel/Code", "ExchangeMenu", In, "the code entry takes the focus"},
      {"down", "ExchangeMenu/Panel/ConfirmButton", "ExchangeMenu", In, "below the entry"},
      {"escape", "MainMenu/Panel/StartButton", "MainMenu", In, "Escape closes the gift codes"},
      {"up return", "SettingsMenu/Panel/MusicSlider", "SettingsMenu", In, "the gear opens the settings"},
      {"down down down down down down", "SettingsMenu/Panel/BackButton", "SettingsMenu", In, "down to the bottom"},
      {"return", "MainMenu/Panel/StartButton", "MainMenu", In, "back from the settings"},
      {"escape", "QuitConfirm/Panel/NoButton", "QuitConfirm", In, "Escape on the main menu asks first"},
      {"left", "QuitConfirm/Panel/YesButton", "QuitConfirm", In, "the way out"},
      {"escape", "MainMenu/Panel/StartButton", "MainMenu", In, "Escape on the question stays"},
      {"return", "null", "", Play, "Return starts a run"},
      {"escape", "PauseMenu/Panel/ResumeButton", "PauseMenu", Paused, "Escape pauses"},
      {"down down", "PauseMenu/Panel/SettingsButton", "PauseMenu", Paused, "main menu, then settings"},
      {"return", "SettingsMenu/Panel/MusicSlider", "SettingsMenu", Paused, "the settings over the pause"},
      {"escape", "PauseMenu/Panel/ResumeButton", "PauseMenu", Paused, "back to the pause screen"},
      {"escape", "null", "", Play, "Escape resumes"},
  });
  // The walk had the quit question open with its yes button focused, then left by Escape, so
  // nothing may have asked the game to quit.
  EXPECT_FALSE(app->console().quitRequested());
}

TEST_F(Controls, TheRunEndScreensWithTheKeysAndADimmedContinueWithoutLives) {
  open();
  // Set before the run starts, so the crash leads to a continue screen with no life to spend.
  store().setInt("life", 0);
  startRun();
  crashToContinueScreen();
  ASSERT_EQ(snapshot()["lives"], 0);
  EXPECT_EQ(focus(), "ContinueMenu/Panel/VideoButton") << "the dimmed continue is passed by";
  const Json confirm = run("node ContinueMenu/Panel/Confirm");
  EXPECT_LT(confirm["color"][3].get<float>(), 0.7f) << "dimmed";
  press("up");
  EXPECT_EQ(focus(), "ContinueMenu/Panel/VideoButton") << "not focusable";
  // The dimmed button is still what the click hits. The checks after the wait show that the hit
  // has no effect: the same screen is up and the run is still dead.
  EXPECT_EQ(run("click ContinueMenu/Panel/Confirm")["target"], "ContinueMenu/Panel/Confirm");
  seconds(0.5f);
  EXPECT_EQ(currentScreen(), "ContinueMenu") << "a tap on it still does nothing";
  EXPECT_EQ(state(), GameState::Dead);

  press("escape");  // gives up
  seconds(1.2f);
  EXPECT_EQ(currentScreen(), "RestartMenu");
  EXPECT_EQ(focus(), "RestartMenu/Panel/RestartButton");
  press("down");
  EXPECT_EQ(focus(), "RestartMenu/Panel/MainMenuButton");
  press("return");
  seconds(2.0f);
  EXPECT_EQ(state(), GameState::InMenus);
  EXPECT_EQ(currentScreen(), "MainMenu");
  EXPECT_EQ(focus(), "MainMenu/Panel/StartButton");
}

TEST_F(Controls, PauseToMenuEndsTheRunAsGivingUpDoes) {
  open();
  startRun();
  seconds(3.0f);
  press("escape");
  ASSERT_EQ(state(), GameState::Paused);
  // Read while the game is paused, when the run is still there to ask. It is the value the saved
  // record must equal.
  const float distance = snapshot()["distance"];
  // Without some distance covered, the comparison with the record could pass on a zero that was
  // never saved.
  ASSERT_GT(distance, 10.0f);
  seconds(0.5f);
  click("PauseMenu/Panel/MainMenuButton");
  // A single frame, because Dead is only passed through here: two seconds later the state is
  // InMenus. The record, the run count and the fade are all checked in this gap.
  frames(1);
  EXPECT_EQ(state(), GameState::Dead);
  EXPECT_EQ(snapshot()["timeScale"], 1.0);
  EXPECT_FLOAT_EQ(snapshot()["record"].get<float>(), distance) << "the record saved";
  EXPECT_EQ(store().getInt("game_times", 0), 1) << "the run counted";
  EXPECT_TRUE(snapshot()["fader"]["active"]) << "the run-over screen's fade to the menu";
  seconds(2.0f);
  EXPECT_EQ(state(), GameState::InMenus);
  EXPECT_EQ(currentScreen(), "MainMenu");
  // Only the main menu may be left in the history; a leftover screen would be one to go back to
  // from the menu.
  EXPECT_EQ(snapshot()["history"], Json::array({"MainMenu"}));
  EXPECT_FALSE(screenUp("PauseMenu"));
  startRun();  // and a new run starts as ever
}

TEST_F(Controls, SpaceDoesNothingWhilePausedAndTheMuteKeyMutes) {
  open();
  startRun();
  press("space");
  ASSERT_EQ(state(), GameState::Paused);
  seconds(0.5f);
  // An odd number of presses matters. If space also resumed, three would end in Playing and be
  // caught, while two would end in Paused again and hide it.
  for (int i = 0; i < 3; ++i) press("space");
  seconds(0.5f);
  EXPECT_EQ(state(), GameState::Paused);
  EXPECT_TRUE(screenUp("PauseMenu"));

  EXPECT_EQ(musicGain(), 1.0f);
  press("m");
  EXPECT_EQ(musicGain(), 0.0f);
  EXPECT_EQ(sfxGain(), 0.0f);
  // A missing key gives an empty optional, which is not equal to true, so this also fails when
  // nothing was written.
  EXPECT_EQ(toml::parse_file((dir / "config.toml").string())["audio"]["mute"].value<bool>(), true)
      << "the choice is kept";
  // The gain returns to what it was, so muting must not overwrite the volume.
  press("m");
  EXPECT_EQ(musicGain(), 1.0f);
}

TEST_F(Controls, TheSettingsSlidersByKeysAreHeardAtOnceAndKeptInTheFile) {
  // The width has nothing to do with the sliders; it is there to show that saving a setting leaves
  // other entries alone.
  open("# the player's own\n[window]\nwidth = 600\n[audio]\nmusic = 50\n");
  seconds(1.2f);
  EXPECT_FLOAT_EQ(musicGain(), 0.5f) << "read at start";
  click("MainMenu/Panel/SettingsButton");
  seconds(1.2f);
  EXPECT_EQ(run("node SettingsMenu/Panel/MusicValue")["text"], "50");
  // Each press takes off ten: 50, 40, 30, which is a gain of 0.3.
  press("left");
  press("left");
  EXPECT_FLOAT_EQ(musicGain(), 0.3f) << "heard at once";
  EXPECT_EQ(run("node SettingsMenu/Panel/MusicValue")["text"], "30");
  press("down");  // effects
  // The config gives no effects volume, so it starts at full, and a further step up must stay at
  // 1.0.
  press("right");
  EXPECT_FLOAT_EQ(sfxGain(), 1.0f) << "already at the top";
  press("down down");
  press("down");
  press("down");  // sensitivity
  EXPECT_EQ(focus(), "SettingsMenu/Panel/SensitivitySlider");
  // Two steps of 0.1 take the sensitivity from 1.0 to 1.2.
  press("right");
  press("right");
  EXPECT_EQ(run("node SettingsMenu/Panel/SensitivityValue")["text"], "1.2×");
  press("escape");
  seconds(1.2f);
  const toml::table file = toml::parse_file((dir / "config.toml").string());
  EXPECT_EQ(file["audio"]["music"].value<int>(), 30);
  // A missing key becomes 0.0 and fails the comparison. The tolerance allows for rounding in the
  // steps of 0.1.
  EXPECT_NEAR(file["input"]["sensitivity"].value<double>().value_or(0.0), 1.2, 1e-6);
  EXPECT_EQ(file["window"]["width"].value<int>(), 600) << "the other keys kept";
}

TEST_F(Controls, SoundGoesQuietWhileTheWindowIsUnfocusedUnlessTheSettingsSayOtherwise) {
  open();
  seconds(1.2f);
  run("app focus-lost");
  EXPECT_EQ(musicGain(), 0.0f);
  EXPECT_EQ(sfxGain(), 0.0f);
  run("app focus-gained");
  EXPECT_EQ(musicGain(), 1.0f);
  close();
  // The effects volume differs from full, so the last check shows that the configured level is
  // kept without focus: 80 gives 0.8.
  open("[audio]\nplay_unfocused = true\neffects = 80\n");
  run("app focus-lost");
  EXPECT_EQ(musicGain(), 1.0f);
  EXPECT_FLOAT_EQ(sfxGain(), 0.8f);
}

TEST_F(Controls, HoldingTheMouseOnEitherHalfSteersUnlessAControlIsUnderIt) {
  open();
  startRun();
  // Each call replaces the whole touch list, so one pointer is down at a time, and two frames pass
  // before the steering is read.
  auto hold = [&](glm::vec2 pixels) {
    app->scene().input().touches = {engine::Touch{0, pixels, engine::TouchPhase::Stationary}};
    frames(2);
    return snapshot()["player"]["steer"].get<float>();
  };
  // The window is 720 wide, so the halves meet at x = 360: 100 steers left and 650 right. Heights
  // count up from the bottom, which puts the pause button at 1280 - 62 = 1218.
  EXPECT_EQ(hold({100.0f, 600.0f}), -1.0f) << "the left half";
  EXPECT_EQ(hold({650.0f, 600.0f}), 1.0f) << "the right half";
  // The HUD's pause button sits at the top centre (canvas and window pixels agree headless).
  EXPECT_EQ(hold({360.0f, 1280.0f - 62.0f}), 0.0f) << "a control under the pointer";
  // With the pointer lifted the steering must return to zero, not keep its last direction.
  app->scene().input().touches.clear();
  frames(2);
  EXPECT_EQ(snapshot()["player"]["steer"].get<float>(), 0.0f);
  // The key stays down while the pointer holds the right half, so the two disagree and the sign of
  // the result shows which one counts.
  run("key down left");
  EXPECT_EQ(hold({650.0f, 600.0f}), -1.0f) << "the keys win";
}

}  // namespace

namespace {

// The first gate tells how to steer in the way the player steers.
TEST_F(Controls, TheFirstMessageFollowsTheInputMode) {
  struct Case {
    const char* platform;
    const char* mode;  // "" keeps the scene's (tilt)
    // Only a piece of the message, looked for inside the text shown, so the rest of the wording
    // may change.
    const char* says;
  };
  const Case cases[] = {
      {"", "", "用左右键"},
      {"android", "", "倾斜手机"},
      {"android", "touch", "按住屏幕"},
  };
  // The platform is given when the game opens, so every case needs a launch of its own and closes
  // it at the end.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.platform) + " " + c.mode);
    open("", c.platform);
    // Changed before the run starts, so that the mode is in place when the first message is
    // chosen.
    if (std::string(c.mode) == "touch")
      Varnel::Kestrune::GameManager::Player()->inputMode = Varnel::Kestrune::MobileInputMode::Touch;
    startRun();
    std::string shown;
    // Waits at most 300 frames and stops at the first text that appears, so a later message can't
    // stand in for the first. If none comes, the search below fails on an empty string.
    for (int i = 0; i < 60 * 5 && shown.empty(); ++i) {
      frames(1);
      shown = popup().Message();
    }
    EXPECT_NE(shown.find(c.says), std::string::npos) << shown;
    close();
  }
}

}  // namespace

namespace {

TEST_F(Controls, TheShopsBallsAreReachedAndOpenedWithTheKeys) {
  open();
  seconds(1.2f);
  click("MainMenu/Panel/ShopButton");
  seconds(2.0f);
  ASSERT_EQ(focus(), "ShopMenu/Panel/BackButton");
  press("up");
  EXPECT_EQ(focus(), "ShopMenu/Panel/GetBall/BallList/movBall") << "the lowest ball above the back button";
  press("return");
  seconds(0.5f);
  // The description's alpha tells whether the ball is open: above one half is open, below it
  // closed.
  EXPECT_GT(run("node ShopMenu/Panel/GetBall/BallList/movBall/desc")["alpha"].get<float>(), 0.5f)
      << "Return opens the ball as a tap does";
  press("escape");
  seconds(0.5f);
  EXPECT_LT(run("node ShopMenu/Panel/GetBall/BallList/movBall/desc")["alpha"].get<float>(), 0.5f)
      << "Escape closes the open ball first";
  EXPECT_EQ(currentScreen(), "ShopMenu");
  // One move up reaches the next ball, so closing the first one must have left the focus on it and
  // not sent it back to the button.
  press("up");
  EXPECT_EQ(focus(), "ShopMenu/Panel/GetBall/BallList/spriBall");
  press("escape");
  seconds(1.5f);
  EXPECT_EQ(currentScreen(), "MainMenu") << "then leaves the shop";
}

}  // namespace

namespace {

// The steering sensitivity multiplies how fast the ball turns.
TEST_F(Controls, TheSensitivityScalesTheSteeringSpeed) {
  // Plays a fresh game with the given config, steers fully to one side for half a second and
  // returns how many degrees the ball's root turned.
  auto turned = [&](const std::string& config) {
    open(config);
    startRun();
    run("axis 1");
    const glm::quat before = Varnel::Kestrune::GameManager::Player()->root->localRotation();
    seconds(0.5f);
    const glm::quat after = Varnel::Kestrune::GameManager::Player()->root->localRotation();
    close();
    // The inverse of the first rotation times the second leaves just the turn between them. Its
    // angle has no direction and can't count whole turns, so the time steered must stay short
    // enough for the doubled speed too. Both rotations are copies and outlive the closed game.
    return glm::degrees(glm::angle(glm::inverse(before) * after));
  };
  const float normal = turned("");
  const float quick = turned("[input]\nsensitivity = 2.0\n");
  const float slow = turned("[input]\nsensitivity = 0.5\n");
  // Stops the test before the divisions below if the ball hardly turned, since ratios of tiny
  // angles would say nothing.
  ASSERT_GT(normal, 5.0f);
  // If the normal turn were 40 degrees, this one would have to lie between 78 and 82, and the slow
  // one between 18 and 22.
  EXPECT_NEAR(quick / normal, 2.0f, 0.05f);
  EXPECT_NEAR(slow / normal, 0.5f, 0.05f);
}

}  // namespace

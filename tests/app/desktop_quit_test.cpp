// The desktop's exit button ends the program as a player expects: exit status 0, and what was
// saved or chosen just before is there at the next start.
#include <gtest/gtest.h>
#include <toml++/toml.h>

#include <filesystem>

#include "app/console_process.h"
#include "support/temp_dir.h"

namespace {

TEST(DesktopQuit, TheExitButtonQuitsWithStatusZeroAndKeepsWhatWasJustSaved) {
  const std::filesystem::path dir = freshTestDir("desktop-quit");
  float record = 0.0f;
  {
    ConsoleProcess game(dir);
    game.send("wait 1.2");
    ASSERT_EQ(game.send("click MainMenu/Panel/StartButton")["target"], "MainMenu/Panel/StartButton");
    game.send("wait 3");
    game.send("key press escape");
    game.send("wait 0.5");
    ASSERT_EQ(game.send("snapshot")["state"], "Paused");
    ASSERT_EQ(game.send("click PauseMenu/Panel/MainMenuButton")["target"], "PauseMenu/Panel/MainMenuButton");
    game.send("wait 2");
    const auto s = game.send("snapshot");
    ASSERT_EQ(s["state"], "InMenus");
    record = s["record"];
    ASSERT_GT(record, 0.0f);
    game.send("key press m");  // a choice made just before leaving
    game.send("step 3");
    EXPECT_EQ(game.send("click MainMenu/Panel/ExitButton")["target"], "MainMenu/Panel/ExitButton");
    EXPECT_EQ(game.wait(std::chrono::seconds(20)), 0) << "the exit button ends the program";
  }
  {
    ConsoleProcess again(dir);
    EXPECT_FLOAT_EQ(again.send("snapshot")["record"].get<float>(), record);
    EXPECT_EQ(toml::parse_file((dir / "none.toml").string())["audio"]["mute"].value<bool>(), true);
    EXPECT_EQ(again.send("quit")["ok"], true);
    EXPECT_EQ(again.wait(), 0);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace

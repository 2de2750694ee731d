// The tunnel as the console shows it, in the real game run headless.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/console_process.h"
#include "support/temp_dir.h"

namespace {

// Gives each test its own empty folder, made before the test body and removed after it. The tests
// build their ConsoleProcess inside the body, so that object is destroyed before TearDown deletes
// the folder it was given.
class TunnelConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = freshTestDir("tunnel");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

TEST_F(TunnelConsole, TheSnapshotShowsTheTunnelBehindTheMenus) {
  ConsoleProcess game(dir);
  game.send("wait 2");
  const auto s = game.send("snapshot");
  // A reply that is not an object ends the test here and prints its text, before any field is read
  // from it.
  ASSERT_TRUE(s.is_object()) << s.dump();
  EXPECT_EQ(s["state"], "InMenus");
  // The menus scroll the tunnel at 20 m/s.
  EXPECT_NEAR(s["distance"].get<double>(), 40.0, 1.0);
  EXPECT_GT(s["speed"].get<double>(), 0.0);
  const auto& level = s["level"];
  EXPECT_EQ(level["section"].get<int>() >= 0, true);
  EXPECT_GT(level["blocks"].get<int>(), 5);
  EXPECT_TRUE(level["generation"].get<bool>());
  EXPECT_GE(level["currentZ"].get<double>(), 500.0);
  ASSERT_EQ(level["cameraOffset"].size(), 3u);
  EXPECT_EQ(level["cameraOffset"][2].get<double>(), 0.0);
  const auto& player = s["player"];
  // Only the presence of these fields is checked, and a missing one is named in the failure.
  for (const char* field : {"crashed", "acceleration", "speedMultiplier", "invincibleTimer", "insideTunnel", "steer"})
    EXPECT_TRUE(player.contains(field)) << field;
  EXPECT_TRUE(player["insideTunnel"].get<bool>());
  EXPECT_EQ(game.send("quit")["ok"], true);
  EXPECT_EQ(game.wait(), 0);
}

TEST_F(TunnelConsole, TheAxisCommandSetsTheHorizontalInput) {
  ConsoleProcess game(dir);
  EXPECT_EQ(game.send("axis 0.5")["ok"], true);
  game.send("step 2");
  // 0.5 and -1 have exact binary forms, so the value can be compared without a tolerance even if
  // it passes through a float.
  EXPECT_DOUBLE_EQ(game.send("snapshot")["player"]["steer"].get<double>(), 0.5);
  EXPECT_EQ(game.send("axis -1")["ok"], true);
  game.send("step 1");
  EXPECT_DOUBLE_EQ(game.send("snapshot")["player"]["steer"].get<double>(), -1.0);
  // Four bad forms must each be answered with an error text: no value, a word, two values, and
  // 1e50, which is beyond a float's largest value of about 3.4e38.
  EXPECT_TRUE(game.send("axis")["error"].is_string());
  EXPECT_TRUE(game.send("axis left")["error"].is_string());
  EXPECT_TRUE(game.send("axis 0.5 0.5")["error"].is_string());
  EXPECT_TRUE(game.send("axis 1e50")["error"].is_string());
  game.send("quit");
}

TEST_F(TunnelConsole, AutoplayRunsStreamTheTunnelWithSpeedUpsCrashesAndContinues) {
  ConsoleProcess game(dir, {"--autoplay", "--seed", "4"});
  // A minute and a half of the attract mode.
  game.send("wait 90");
  const auto s = game.send("snapshot");
  ASSERT_TRUE(s.is_object()) << s.dump();
  ASSERT_TRUE(s["autoplay"].is_object());
  EXPECT_GE(s["autoplay"]["runs"].get<int>(), 1);
  // The record is the longest run so far: well past the first sections.
  EXPECT_GT(s["record"].get<double>(), 1500.0);
  // These are lower bounds, so the run may crash and continue more often without failing the test.
  EXPECT_GE(s["autoplay"]["crashes"].get<int>(), 1);
  EXPECT_GE(s["autoplay"]["continues"].get<int>(), 1);
  game.send("quit");
  EXPECT_EQ(game.wait(), 0);
}

TEST_F(TunnelConsole, TheBotLeavesThePauseScreenByItself) {
  ConsoleProcess game(dir, {"--autoplay", "--seed", "5"});
  game.send("wait 8");
  // The space key is meant to pause a run, so the test stops here if none is being played yet.
  ASSERT_EQ(game.send("snapshot")["state"], "Playing");
  EXPECT_EQ(game.send("key press space")["ok"], true);
  game.send("step 3");
  EXPECT_EQ(game.send("snapshot")["state"], "Paused");
  // No key is sent during this wait, so the return to Playing is not the test's doing.
  game.send("wait 2");
  EXPECT_EQ(game.send("snapshot")["state"], "Playing");
  game.send("quit");
}

}  // namespace

/*
 * Plays one scripted session against a headless game process, where each reply builds on the
 * commands before it, so the frame and time checks depend on their order.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/console_process.h"
#include "support/temp_dir.h"

namespace {

TEST(Console, AnswersAShortScriptWithOneJsonLineEach) {
  const TestDir dir("console");
  {
    ConsoleProcess game(dir.path());
    auto snap = game.send("snapshot");
    ASSERT_TRUE(snap.is_object());
    EXPECT_EQ(snap["frame"], 0);
    EXPECT_EQ(snap["timeScale"], 1.0);
    auto stepped = game.send("step 30");
    EXPECT_EQ(stepped["frame"], 30);
    // 30 frames make 0.5 s, which is 60 frames a second; waiting 1.5 s adds 90, giving frame 120
    // and 2.0 s in all.
    EXPECT_NEAR(stepped["time"].get<double>(), 0.5, 1e-4);
    auto waited = game.send("wait 1.5");
    EXPECT_EQ(waited["frame"], 120);
    snap = game.send("snapshot");
    EXPECT_NEAR(snap["realtime"].get<double>(), 2.0, 1e-3);
    EXPECT_TRUE(game.send("store").is_object());
    EXPECT_TRUE(game.send("log 5")["lines"].is_array());
    EXPECT_EQ(game.send("key press space")["ok"], true);
    EXPECT_EQ(game.send("key down left")["ok"], true);
    // A bad command must answer with an error and leave the process running, which the clean quit
    // at the end confirms.
    EXPECT_TRUE(game.send("key wiggle space")["error"].is_string());
    EXPECT_TRUE(game.send("key down nosuchkey")["error"].is_string());
    EXPECT_TRUE(game.send("frobnicate")["error"].is_string());
    EXPECT_TRUE(game.send("step x")["error"].is_string());
    EXPECT_TRUE(game.send("node NoSuchNode")["error"].is_string());
    EXPECT_EQ(game.send("quit")["ok"], true);
    EXPECT_EQ(game.wait(), 0);
  }
}

}  // namespace

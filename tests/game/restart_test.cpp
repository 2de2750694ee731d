// The saved record and counters survive the game's process being killed and started again on the
// same data folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/console_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Steps a frame at a time until `done` holds for the snapshot; the last snapshot.
template <typename Pred>
Json stepUntil(ConsoleProcess& game, Pred done, int limit = 60 * 120) {
  Json s;
  for (int i = 0; i < limit; ++i) {
    game.send("step 6");
    s = game.send("snapshot");
    if (done(s)) return s;
  }
  ADD_FAILURE() << "gave up waiting; last snapshot " << s.dump();
  return s;
}

TEST(GameRestart, RecordLivesAndFinishedRunsSurviveAKilledProcess) {
  const TestDir folder("restart");
  const fs::path& dir = folder.path();
  std::ofstream(dir / "none.toml") << "[host]\nmarket = \"oppo\"\n";
  float record = 0.0f;
  {
    ConsoleProcess game(dir, {"--seed", "3"});
    game.send("wait 1.2");
    ASSERT_EQ(game.send("click MainMenu/Panel/StartButton")["target"], "MainMenu/Panel/StartButton");
    stepUntil(game, [](const Json& s) { return s["state"] == "Playing"; });
    game.send("axis 0");
    stepUntil(game, [](const Json& s) { return s["state"] == "Dead"; });
    stepUntil(game, [](const Json& s) { return s["currentScreen"] == "ContinueMenu"; });
    ASSERT_EQ(game.send("click ContinueMenu/Panel/Confirm")["target"], "ContinueMenu/Panel/Confirm");
    stepUntil(game, [](const Json& s) { return s["state"] == "Playing"; });
    stepUntil(game, [](const Json& s) { return s["state"] == "Dead"; });
    stepUntil(game, [](const Json& s) { return s["currentScreen"] == "ContinueMenu"; });
    ASSERT_EQ(game.send("click ContinueMenu/Panel/GiveUpButton")["target"], "ContinueMenu/Panel/GiveUpButton");
    const Json over = stepUntil(game, [](const Json& s) { return s["currentScreen"] == "RestartMenu"; });
    record = over["record"];
    EXPECT_GT(record, 10.0f);
    EXPECT_EQ(over["lives"], 2);
    // The process is killed here, with no chance to flush anything.
  }
  std::ofstream(dir / "none.toml") << "";  // the host announces no channel this time
  {
    ConsoleProcess game(dir);
    const Json s = game.send("snapshot");
    EXPECT_EQ(s["record"], record);
    EXPECT_EQ(s["lives"], 2);
    const Json store = game.send("store");
    EXPECT_EQ(store["game_times"], 1);
    EXPECT_EQ(store["market"], "oppo");
    EXPECT_EQ(game.send("quit"), (Json{{"ok", true}}));
    EXPECT_EQ(game.wait(), 0);
  }
}

}  // namespace

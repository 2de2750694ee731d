// Whole sessions: the same seeded run twice is the same frame by frame, and a recorded session
// (scripted, with the bot, or in a window) re-simulates headless exactly as recorded.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <toml++/toml.h>

#include "app/application.h"
#include "app/console_process.h"
#include "app/replay_session.h"
#include "game/game_manager.h"
#include "platform/core/log.h"
#include "platform/core/platform_info.h"
#include "platform/files/file_writer.h"
#include "render/xvfb.h"
#include "replay/replay.h"
#include "replay/viewer.h"
#include "support/temp_dir.h"
#include "ghost/ghost_runner.h"
#include "tunnel/player_control.h"

namespace {

namespace fs = std::filesystem;
namespace K = Varnel::Kestrune;
using Json = nlohmann::json;

struct Verdict {
  int status = -1;
  std::string output;
};

// `kestrune --headless --replay FILE --verify` and what it printed.
Verdict verify(const fs::path& file) {
  const std::string command = std::string(KESTRUNE_EXE) + " --headless --replay '" + file.string() + "' --verify 2>/dev/null";
  Verdict v;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return v;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, p)) v.output += buf;
  const int status = pclose(p);
  v.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return v;
}

std::vector<std::uint8_t> readBytes(const fs::path& file) {
  std::string error;
  return engine::files::readFile(file, replay::kMaxFileBytes, error).value_or(std::vector<std::uint8_t>{});
}

void writeBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  std::string error;
  ASSERT_TRUE(engine::files::writeAtomically(file, bytes, error)) << error;
}

std::string readText(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t count(const std::string& text, const std::string& word) {
  std::size_t n = 0;
  for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

TEST(ReplaySession, TheSameSeededBotRunIsTheSameFrameByFrame) {
  const fs::path dir = freshTestDir("replay");
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b");
  ConsoleProcess a(dir / "a", {"--autoplay", "--seed", "11"});
  ConsoleProcess b(dir / "b", {"--autoplay", "--seed", "11"});
  // Long enough for a start, a crash, a continue and a second stretch of running.
  int crashes = 0;
  bool crashed = false;
  for (int frame = 1; frame <= 3000; ++frame) {
    a.raw("step 1");
    b.raw("step 1");
    const std::string sa = a.raw("snapshot");
    const std::string sb = b.raw("snapshot");
    ASSERT_EQ(sa, sb) << "the runs part at frame " << frame;
    const bool now = Json::parse(sa)["player"]["crashed"].get<bool>();
    crashes += now && !crashed;
    crashed = now;
  }
  EXPECT_GE(crashes, 1) << "the bot never crashed: the comparison missed the crash and continue";
  a.raw("quit");
  b.raw("quit");
  // Gone first: a game still closing its store removes files under the folder being removed.
  a.wait();
  b.wait();
  fs::remove_all(dir);
}

class RecordedGame : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::init(true);
    dir = freshTestDir("replay");
    std::ofstream(dir / "config.toml") << "[host]\nvideo_seconds = 2.0\n";
    launch();
  }
  // The game on the folder's saved data and settings, seeded as every recording here is unless not `seeded`.
  void launch(bool seeded = true) {
    app::Options o;
    o.headless = true;
    o.console = true;
    o.dataDir = dir;
    o.configFile = dir / "config.toml";
    if (seeded) {
      o.seed = 5;
      o.seedGiven = true;
    }
    game = std::make_unique<app::Application>(o);
  }
  void TearDown() override {
    game.reset();
    engine::setPlatform({});
    fs::remove_all(dir);
  }
  Json run(const std::string& line) { return Json::parse(game->console().execute(line)); }
  void click(const std::string& path) { ASSERT_EQ(run("click " + path).value("target", ""), path); }
  K::GameState state() const { return K::GameManager::CurrentState(); }
  void runUntilCrash() {
    for (int i = 0; i < 60 * 120 && state() != K::GameState::Dead; ++i) game->runFrames(1);
    ASSERT_EQ(state(), K::GameState::Dead);
  }
  // The first run crashed and given up: its replay is the record run's, on disk.
  void crashIntoTheRecordReplay() {
    runUntilCrash();
    game->runSeconds(1.7);
    click("ContinueMenu/Panel/GiveUpButton");
    game->runSeconds(1.0);
    game->replayRecording()->flush();
    ASSERT_TRUE(fs::exists(dir / "best.replay"));
  }
  void startRun() {
    game->runSeconds(1.2);
    click("MainMenu/Panel/StartButton");
    for (int i = 0; i < 120 && state() != K::GameState::Playing; ++i) game->runFrames(1);
    ASSERT_EQ(state(), K::GameState::Playing);
  }

  fs::path dir;
  std::unique_ptr<app::Application> game;
};

// Keys, a crash, a continue on a life, a lost focus, a crash, a continue after a video through the host, a
// crash and giving up: everything a player's run can hold.
TEST_F(RecordedGame, AScriptedRunVerifiesAndOneChangedInputDoesNot) {
  startRun();
  run("key down left");
  game->runSeconds(0.7);
  run("key up left");
  run("key press right");
  game->runSeconds(0.3);
  runUntilCrash();
  game->runSeconds(1.7);
  click("ContinueMenu/Panel/Confirm");
  game->runSeconds(0.5);
  // The window loses the focus: the run waits on the pause screen until Escape resumes it.
  run("app focus-lost");
  game->runSeconds(0.5);
  ASSERT_EQ(state(), K::GameState::Paused);
  run("app focus-gained");
  run("key press escape");
  game->runSeconds(0.5);
  ASSERT_EQ(state(), K::GameState::Playing);
  run("axis 0.4");
  game->runSeconds(0.5);
  run("axis 0");
  runUntilCrash();
  game->runSeconds(1.7);
  run("host answer showVideo complete");
  click("ContinueMenu/Panel/VideoButton");
  game->runSeconds(3.5);
  ASSERT_EQ(state(), K::GameState::Playing) << "the video's continue";
  runUntilCrash();
  game->runSeconds(1.7);
  click("ContinueMenu/Panel/GiveUpButton");
  game->runSeconds(1.5);

  const Json snap = run("snapshot")["replay"];
  EXPECT_TRUE(snap["recording"].get<bool>());
  EXPECT_GT(snap["frames"].get<long>(), 300);
  ASSERT_TRUE(run("replay save " + (dir / "run.replay").string()).value("ok", false));
  game->replayRecording()->flush();
  ASSERT_TRUE(fs::exists(dir / "last.replay")) << "written when the run-over screen came up";
  ASSERT_TRUE(fs::exists(dir / "best.replay")) << "the first run beats the empty record";

  const Verdict v = verify(dir / "run.replay");
  EXPECT_EQ(v.status, 0) << v.output;
  EXPECT_EQ(count(v.output, "as recorded"), 3u) << v.output;
  EXPECT_NE(v.output.find("match"), std::string::npos) << v.output;
  EXPECT_EQ(verify(dir / "last.replay").status, 0);

  // The same file with the first steering key the other way.
  auto decoded = replay::decodeFile(readBytes(dir / "run.replay"));
  ASSERT_TRUE(std::holds_alternative<replay::ReplayFile>(decoded));
  const auto& file = std::get<replay::ReplayFile>(decoded);
  replay::FrameDecoder frames(file.stream);
  replay::FrameEncoder changed;
  replay::FrameInputs f;
  std::string error;
  bool flipped = false;
  while (frames.next(f, error)) {
    for (auto& k : f.keys)
      if (!flipped && k.code == engine::keys::kLeft) {
        k.code = engine::keys::kRight;
        flipped = true;
      }
    for (auto& k : f.keys)
      if (flipped && !k.down && k.code == engine::keys::kLeft) k.code = engine::keys::kRight;
    changed.append(f);
  }
  ASSERT_TRUE(flipped);
  writeBytes(dir / "changed.replay", replay::encodeFile(file.header, changed.stream(), file.outcome));
  const Verdict c = verify(dir / "changed.replay");
  EXPECT_EQ(c.status, 1) << c.output;
  EXPECT_NE(c.output.find("MISMATCH"), std::string::npos) << c.output;
}

TEST_F(RecordedGame, DamagedOrForeignFilesExitWithStatusTwo) {
  game->runFrames(30);
  ASSERT_TRUE(run("replay save " + (dir / "ok.replay").string()).value("ok", false));
  const auto good = readBytes(dir / "ok.replay");
  ASSERT_FALSE(good.empty());
  EXPECT_EQ(verify(dir / "ok.replay").status, 0);

  auto cut = good;
  cut.resize(good.size() - 7);
  writeBytes(dir / "cut.replay", cut);
  EXPECT_EQ(verify(dir / "cut.replay").status, 2);
  EXPECT_EQ(verify(dir / "missing.replay").status, 2);

  // Another level file: a valid file whose level hash is not this build's.
  auto decoded = replay::decodeFile(good);
  ASSERT_TRUE(std::holds_alternative<replay::ReplayFile>(decoded));
  auto file = std::get<replay::ReplayFile>(decoded);
  file.header.levelHash ^= 1;
  writeBytes(dir / "foreign.replay", replay::encodeFile(file.header, file.stream, file.outcome));
  EXPECT_EQ(verify(dir / "foreign.replay").status, 2);
  EXPECT_NE(run("replay load " + (dir / "foreign.replay").string()).value("error", "").find("another level file"),
            std::string::npos);
  EXPECT_EQ(run("replay load " + (dir / "ok.replay").string())["frames"], 30);
}

TEST(ReplayWindow, ARecordedWindowedRunVerifiesHeadless) {
  Xvfb xvfb("540x960x24");
  if (!xvfb.ok()) GTEST_SKIP() << "Xvfb could not start";
  const fs::path dir = freshTestDir("replay");
  {
    ChildProcess game({KESTRUNE_EXE, "--console", "--autoplay", "--seed", "4", "--data-dir", dir.string(), "--config",
                       (dir / "none.toml").string(), "--size", "270x480"},
                      {"DISPLAY=" + xvfb.display(), "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy"},
                      (dir / "stderr.txt").string());
    const Json first = game.send("wait 6");
    if (first.is_discarded() || first.contains("error")) GTEST_SKIP() << "no window under Xvfb";
    game.raw("key press left");
    game.send("wait 2");
    ASSERT_TRUE(game.send("replay save " + (dir / "window.replay").string()).value("ok", false));
    game.raw("quit");
    EXPECT_EQ(game.wait(), 0) << readText(dir / "stderr.txt");
  }
  const Verdict v = verify(dir / "window.replay");
  EXPECT_EQ(v.status, 0) << v.output;

  // Watched in the window: it plays, and the player's saved data is left alone.
  const auto storeBefore = fs::last_write_time(dir / "store.sqlite3");
  // Half a second of frames: a loaded machine draws slowly in software.
  ChildProcess watch({KESTRUNE_EXE, "--replay", (dir / "window.replay").string(), "--seconds", "0.5", "--screenshot",
                      (dir / "watched.png").string(), "--data-dir", dir.string(), "--size", "270x480"},
                     {"DISPLAY=" + xvfb.display(), "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy"},
                     (dir / "watch.txt").string());
  watch.closeInput();
  EXPECT_EQ(watch.wait(std::chrono::seconds(200)), 0) << readText(dir / "watch.txt");
  EXPECT_TRUE(fs::exists(dir / "watched.png"));
  EXPECT_EQ(fs::last_write_time(dir / "store.sqlite3"), storeBefore);
  fs::remove_all(dir);
}

// The menu's command plays the record run in the window, then the game comes back.
TEST(ReplayWindow, TheRecordRunIsWatchedFromTheGameAndTheGameComesBack) {
  Xvfb xvfb("540x960x24");
  if (!xvfb.ok()) GTEST_SKIP() << "Xvfb could not start";
  const fs::path dir = freshTestDir("replay");
  ChildProcess game({KESTRUNE_EXE, "--console", "--seed", "4", "--data-dir", dir.string(), "--config",
                     (dir / "none.toml").string(), "--size", "270x480"},
                    {"DISPLAY=" + xvfb.display(), "SDL_VIDEODRIVER", "SDL_AUDIODRIVER=dummy"},
                    (dir / "stderr.txt").string());
  // Frames, not seconds: on a loaded machine a second may be a handful of frames.
  const Json first = game.send("step 120");
  if (first.is_discarded() || first.contains("error")) GTEST_SKIP() << "no window under Xvfb";
  EXPECT_TRUE(game.send("replay watch").contains("error")) << "no record run yet";
  const std::string button = "MainMenu/Panel/RecordLine/ReplayButton";
  EXPECT_FALSE(game.send("node " + button).value("activeInHierarchy", true)) << "nothing to watch yet";
  ASSERT_EQ(game.send("click MainMenu/Panel/StartButton").value("target", ""), "MainMenu/Panel/StartButton");
  // Straight on until the first obstacle, then give up: the first run is a record.
  for (int i = 0; i < 120 && game.send("snapshot")["state"] != "Dead"; ++i) game.send("wait 0.5");
  game.send("wait 1.8");
  ASSERT_EQ(game.send("click ContinueMenu/Panel/GiveUpButton").value("target", ""), "ContinueMenu/Panel/GiveUpButton");
  game.send("wait 1");
  // The menu's record line offers the record run once its file is written.
  ASSERT_EQ(game.send("click RestartMenu/Panel/MainMenuButton").value("target", ""), "RestartMenu/Panel/MainMenuButton");
  for (int i = 0; i < 20 && !game.send("node " + button).value("activeInHierarchy", false); ++i) game.send("wait 0.5");
  ASSERT_EQ(game.send("click " + button).value("target", ""), button);
  game.send("step 1");
  const Json watching = game.send("snapshot");
  EXPECT_FALSE(watching["replay"]["recording"].get<bool>()) << "the record run plays";
  // From a second before the run: the session's menus pass in the first frame.
  auto best = replay::decodeFile(readBytes(dir / "best.replay"));
  ASSERT_TRUE(std::holds_alternative<replay::ReplayFile>(best));
  const std::int64_t leadIn = std::max<std::int64_t>(std::get<replay::ReplayFile>(best).outcome.lastRunStart - 60, 0);
  ASSERT_GT(leadIn, 50);
  EXPECT_GE(watching["frame"].get<long>(), leadIn);
  // To its end, then the game again, recording anew.
  for (int i = 0; i < 200 && !game.send("snapshot")["replay"]["recording"].get<bool>(); ++i) game.send("wait 1");
  const Json back = game.send("snapshot");
  EXPECT_TRUE(back["replay"]["recording"].get<bool>());
  EXPECT_EQ(back["state"], "InMenus");
  game.raw("quit");
  EXPECT_EQ(game.wait(), 0) << readText(dir / "stderr.txt");
  fs::remove_all(dir);
}

TEST(ReplayWindow, ADamagedReplayIsRefusedBeforeAnyWindowOpens) {
  const fs::path dir = freshTestDir("replay");
  std::ofstream(dir / "junk.replay") << "KRPL not really";
  ChildProcess watch({KESTRUNE_EXE, "--replay", (dir / "junk.replay").string()},
                     {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, (dir / "err.txt").string());
  watch.closeInput();
  EXPECT_EQ(watch.wait(), 2);
  const std::string err = readText(dir / "err.txt");
  EXPECT_NE(err.find("is refused"), std::string::npos) << err;
  fs::remove_all(dir);
}

}  // namespace

namespace {

float playerAngle() {
  return Varnel::Kestrune::turnAboutAxis(K::GameManager::Player()->node().parent()->localRotation());
}
float apart(float a, float b) {
  const float d = std::fmod(std::fabs(a - b), 360.0f);
  return std::min(d, 360.0f - d);
}

// The record run of one session races the next as a ghost: while the player steers as the record
// run did, the ghost rides on the ball; once the player steers otherwise, they part.
TEST_F(RecordedGame, TheRecordRunRacesTheNextRunAsAGhost) {
  startRun();
  run("key down left");
  game->runSeconds(0.7);
  run("key up left");
  ASSERT_NO_FATAL_FAILURE(crashIntoTheRecordReplay());

  game.reset();
  launch();
  EXPECT_FALSE(run("snapshot")["replay"]["ghost"]["showing"].get<bool>()) << "not in the menus";
  startRun();
  run("key down left");
  for (int i = 0; i < 40; ++i) {
    game->runFrames(1);
    const Json g = run("snapshot")["replay"]["ghost"];
    ASSERT_TRUE(g["showing"].get<bool>());
    EXPECT_LT(apart(g["angle"].get<float>(), playerAngle()), 1.0f) << "frame " << i;
  }
  run("key up left");
  run("key down right");
  game->runSeconds(0.5);
  EXPECT_GT(apart(run("snapshot")["replay"]["ghost"]["angle"].get<float>(), playerAngle()), 20.0f);
}

// A viewer as the window has one: whether there is a record run to watch, and the asks to watch it.
struct FakeViewer final : replay::Viewer {
  bool has = false;
  int watched = 0;
  [[nodiscard]] bool hasRecordRun() const override { return has; }
  void watchRecordRun() override { ++watched; }
};

TEST_F(RecordedGame, TheRecordLineShowsTheReplayButtonOnlyWhenTheRecordRunCanBeWatched) {
  FakeViewer viewer;
  game->scene().provide<replay::Viewer>(&viewer);
  game->runSeconds(1.2);
  const std::string button = "MainMenu/Panel/RecordLine/ReplayButton";
  EXPECT_FALSE(run("node " + button)["activeInHierarchy"].get<bool>()) << "no record yet";
  EXPECT_EQ(run("node MainMenu/Panel/RecordLine/Text")["text"], "最高纪录 —");

  startRun();
  runUntilCrash();
  game->runSeconds(1.7);
  click("ContinueMenu/Panel/GiveUpButton");
  game->runSeconds(1.0);
  viewer.has = true;
  click("RestartMenu/Panel/MainMenuButton");
  game->runSeconds(1.5);
  const long metres = std::lround(K::GameManager::RecordDistance());
  ASSERT_GT(metres, 0);
  EXPECT_EQ(run("node MainMenu/Panel/RecordLine/Text")["text"], "最高纪录 " + std::to_string(metres) + "米");
  EXPECT_TRUE(run("node " + button)["activeInHierarchy"].get<bool>());

  // Reached by the keys from the start button, and Return asks the viewer for the record run.
  EXPECT_EQ(run("snapshot")["focus"], "MainMenu/Panel/StartButton");
  run("key press up");
  game->runFrames(2);
  ASSERT_EQ(run("snapshot")["focus"], button);
  run("key press return");
  game->runFrames(2);
  EXPECT_EQ(viewer.watched, 1);

  // Without a record run to watch (another level file's, a deleted one) the button goes on the next showing.
  viewer.has = false;
  click("MainMenu/Panel/StartButton");
  game->runSeconds(1.0);
  run("key press escape");
  game->runSeconds(0.5);
  click("PauseMenu/Panel/MainMenuButton");
  game->runSeconds(1.5);
  EXPECT_FALSE(run("node " + button)["activeInHierarchy"].get<bool>());
  game.reset();
}

// The settings screen's ghost switch, by click and by keys: the ghost hides and shows at once in
// the paused run, and the choice is written to the file beside the player's other keys.
TEST_F(RecordedGame, TheGhostSwitchHidesAndShowsTheGhostAndIsKeptInTheFile) {
  startRun();
  ASSERT_NO_FATAL_FAILURE(crashIntoTheRecordReplay());
  game.reset();

  std::ofstream(dir / "config.toml") << "[window]\nwidth = 600\n[replay]\nghost = false\n";
  launch(false);
  auto ghostShowing = [&] { return run("snapshot")["replay"]["ghost"]["showing"].get<bool>(); };
  auto fileGhost = [&] { return toml::parse_file((dir / "config.toml").string())["replay"]["ghost"].value<bool>(); };
  startRun();
  game->runFrames(10);
  EXPECT_FALSE(ghostShowing()) << "switched off in the file";

  run("key press escape");
  game->runSeconds(0.5);
  click("PauseMenu/Panel/SettingsButton");
  game->runSeconds(1.0);
  EXPECT_FALSE(run("node SettingsMenu/Panel/GhostToggle/Check")["activeInHierarchy"].get<bool>());
  click("SettingsMenu/Panel/GhostToggle");
  game->runFrames(2);
  EXPECT_TRUE(ghostShowing()) << "on at once, behind the settings";
  click("SettingsMenu/Panel/BackButton");
  game->runSeconds(1.0);
  EXPECT_EQ(fileGhost(), true);
  EXPECT_EQ(toml::parse_file((dir / "config.toml").string())["window"]["width"].value<int>(), 600) << "kept";

  click("PauseMenu/Panel/SettingsButton");
  game->runSeconds(1.0);
  for (int i = 0; i < 5; ++i) {
    run("key press down");
    game->runFrames(2);
  }
  ASSERT_EQ(run("snapshot")["focus"], "SettingsMenu/Panel/GhostToggle");
  run("key press return");
  game->runFrames(2);
  EXPECT_FALSE(ghostShowing());
  run("key press escape");
  game->runSeconds(1.0);
  EXPECT_EQ(fileGhost(), false);
}

}  // namespace

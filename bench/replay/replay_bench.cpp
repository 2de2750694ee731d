// What recording costs: the recorder's share of a frame (the same frames timed with and without
// it on an empty scene, and inside a whole game under the bot), allocations per steady frame, and
// the bytes a minute of play takes, at the fixed headless frame time and at a window's jittering one.
//   bench_replay [minutes of game per pass, default 5]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/allocation_counter.h"
#include "app/application.h"
#include "app/replay_session.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/files/file_writer.h"
#include "replay/recorder.h"

namespace {

using Clock = std::chrono::steady_clock;

// A window's frame time: whole microseconds around 1/60 s.
float windowFrame(long i) { return static_cast<float>(16667 + static_cast<int>((i * 7919) % 401) - 200) * 1e-6f; }

// Nanoseconds per frame of an empty scene fed a steering change every few frames, with or without
// the recorder; the allocations of the recorded pass.
double emptySceneFrame(bool record, long frames, long& allocations) {
  engine::Scene scene;
  scene.start();
  std::unique_ptr<replay::Recorder> recorder;
  if (record) recorder = std::make_unique<replay::Recorder>(scene, replay::Header{}, nullptr);
  for (long i = 0; i < 600; ++i) scene.frame(windowFrame(i));  // warm up
  const long before = allocationCount();
  const auto start = Clock::now();
  for (long i = 0; i < frames; ++i) {
    if (i % 8 == 0) scene.input().setAxis("Horizontal", (i % 16 == 0) ? 0.5f : -0.5f);
    if (i % 60 == 0) scene.input().keyPress(' ');
    scene.frame(windowFrame(i));
  }
  const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / static_cast<double>(frames);
  allocations = allocationCount() - before;
  return ns;
}

struct GameFigures {
  double bytesPerMinute = 0.0;
  std::size_t bytes = 0;
};

// The whole game under the bot for `minutes`, its frames at the headless time or a window's.
GameFigures wholeGame(double minutes, bool windowTimes) {
  engine::files::TemporaryFolder folder;
  app::Options o;
  o.headless = true;
  o.autoplay = true;
  o.seed = 3;
  o.seedGiven = true;
  o.dataDir = folder.path();
  o.configFile = folder.path() / "none.toml";
  app::Application game(o);
  long i = 0;
  if (windowTimes)
    game.setFrameDriver([&] {
      const float dt = windowFrame(i++);
      game.scene().frame(dt);
      return dt;
    });
  game.runSeconds(minutes * 60.0);
  GameFigures f;
  f.bytes = game.replayRecording()->recorder().file().size();
  f.bytesPerMinute = static_cast<double>(f.bytes) / minutes;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  engine::log::init(true);
  const double minutes = argc > 1 ? std::max(0.1, std::atof(argv[1])) : 5.0;
  const long frames = 200000;
  long plainAllocs = 0, recordedAllocs = 0;
  double plain = 1e30, recorded = 1e30;
  for (int pass = 0; pass < 5; ++pass) {
    plain = std::min(plain, emptySceneFrame(false, frames, plainAllocs));
    recorded = std::min(recorded, emptySceneFrame(true, frames, recordedAllocs));
  }
  std::printf("recording cost per frame: %.0f ns (empty scene %.0f ns without, %.0f ns with; best of 5 x %ld frames)\n",
              recorded - plain, plain, recorded, frames);
  std::printf("allocations per steady frame: %.4f with the recorder (%.4f without)\n",
              static_cast<double>(recordedAllocs) / static_cast<double>(frames),
              static_cast<double>(plainAllocs) / static_cast<double>(frames));
  const GameFigures headless = wholeGame(minutes, false);
  const GameFigures window = wholeGame(minutes, true);
  std::printf("bot play, %.1f min at 1/60 s: %zu bytes (%.0f bytes per minute)\n", minutes, headless.bytes,
              headless.bytesPerMinute);
  std::printf("bot play, %.1f min at a window's frame times: %zu bytes (%.0f bytes per minute)\n", minutes,
              window.bytes, window.bytesPerMinute);
  return 0;
}

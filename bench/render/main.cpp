// Frame cost of the windowed game under the real renderer: an empty frame (clear and swap), the
// bare bent tunnel alone from inside and from outside, and a run of the whole game, unpaced (no limiter, no vsync), all at one
// window size. The three are timed in interleaved rounds so that the machine's load falls on all
// of them alike. Each CPU case runs in a process of its own (the software renderer sizes its thread
// pool from the CPUs it may use when the context is made), which also gives each its own peak
// memory. Run it under a display (Xvfb works). --run-start S times instead the first frames of a
// run started from the menu after S seconds there, where a frame waiting on a shader would show.
// The run's frames differ from one sitting to the next; the fixed moments do not: the seeded game
// stepped 1/60 s at a time to each (as --game-look is), then drawn again and again unchanged.
#define SDL_MAIN_HANDLED
#include <CLI/CLI.hpp>
#include <epoxy/gl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app/windowed_game.h"
#include <nlohmann/json.hpp>
#include "support/allocation_counter.h"
#include "bare_tunnel.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/render/gl/scene_renderer.h"
#include "platform/render/gl/screenshot.h"
#include "platform/render/gl/shader_library.h"
#include "platform/store/key_value_store.h"
#include "platform/window/window.h"
#include "rules/saved_keys.h"
#include "tunnel/player_control.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
  double median = 0.0, p99 = 0.0, max = 0.0;
};

Figures summarise(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  if (ms.empty()) return {};
  auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * static_cast<double>(ms.size())))]; };
  return {at(0.5), at(0.99), ms.back()};
}

// Wall and CPU time (every thread of the process: the software renderer's too) of each frame.
struct Samples {
  std::vector<double> wall, cpu, mainCpu;
};

double cpuMs(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void print(const char* name, const Samples& s, const std::string& extra = {}) {
  const Figures f = summarise(s.wall), c = summarise(s.cpu), m = summarise(s.mainCpu);
  std::printf("%-18s median %6.2f ms  p99 %6.2f ms  max %6.2f ms  (CPU median %6.2f ms, main thread %5.2f ms)  %s\n", name,
              f.median, f.p99, f.max, c.median, m.median, extra.c_str());
}

// Times `frames` calls of `frame` into `into`. glFinish makes the measured time the GPU's too (the
// software renderer works at the swap otherwise).
template <typename F>
void timeFrames(int frames, Samples& into, F&& frame) {
  for (int i = 0; i < frames; ++i) {
    const auto t = Clock::now();
    const double c = cpuMs(), m = cpuMs(CLOCK_THREAD_CPUTIME_ID);
    frame();
    glFinish();
    into.wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
    into.cpu.push_back(cpuMs() - c);
    into.mainCpu.push_back(cpuMs(CLOCK_THREAD_CPUTIME_ID) - m);
  }
}

// Keeps the first `count` CPUs this process may run on, as taskset would; returns them.
std::string pinToCpus(int count) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return "?";
  cpu_set_t chosen;
  CPU_ZERO(&chosen);
  std::string names;
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    CPU_SET(cpu, &chosen);
    names += (taken++ ? "," : "") + std::to_string(cpu);
  }
  if (sched_setaffinity(0, sizeof chosen, &chosen) != 0) return "?";
  return names;
}

int threadCount() {
  std::error_code ec;
  int n = 0;
  for (auto it = std::filesystem::directory_iterator("/proc/self/task", ec); !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) ++n;
  return n;
}

// Runs this program again for one CPU case and waits for it.
int runCase(const char* self, std::vector<std::string> args, int cpus) {
  args.insert(args.begin(), self);
  args.push_back("--cpus");
  args.push_back(std::to_string(cpus));
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv("/proc/self/exe", argv.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return 1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Rendered frame time of the game against an empty frame and the bare tunnel."};
  std::string size = "540x960";
  int frames = 600;
  int rounds = 10;
  int cpus = -1;
  std::filesystem::path look;
  bool bareOnly = false;
  int ball = -1;
  std::filesystem::path dataDir = std::filesystem::temp_directory_path() / ("kestrune-bench-render-" + std::to_string(getpid()));
  cli.add_option("--size", size, "window size WxH");
  cli.add_option("--frames", frames, "timed frames per case");
  cli.add_option("--rounds", rounds, "rounds the timed frames are interleaved in");
  cli.add_option("--cpus", cpus, "only this case: run on the first N CPUs the process may use (0: all of them)");
  cli.add_option("--look", look, "only write a PNG of the bare tunnel and exit");
  std::filesystem::path gameLook;
  int lookFrames = 420;
  cli.add_option("--game-look", gameLook, "only write a PNG of the game after --look-frames frames of 1/60 s and exit");
  cli.add_option("--look-frames", lookFrames, "frames of the seeded run before --game-look's picture");
  cli.add_flag("--bare-only", bareOnly, "only the empty frame and the bare tunnel");
  bool momentsOnly = false;
  cli.add_flag("--moments-only", momentsOnly, "the empty frame, the bare tunnel and the fixed moments, not the run");
  cli.add_option("--ball", ball, "ride the shop's ball N (0 to 4; -1, the default, the silver ball)");
  double runStart = -1.0;
  cli.add_option("--run-start", runStart,
                 "only time the first 150 frames of a run started by the start button after this many seconds in "
                 "the menu (a frame that waits on a shader shows as the longest)");
  std::vector<int> moments{300, 420, 600, 900, 3000};  // at 3000 the ball runs on the pipe
  cli.add_option("--moments", moments,
                 "frames of the seeded run (stepped 1/60 s at a time) whose picture is timed drawn again unchanged")
      ->delimiter(',');
  CLI11_PARSE(cli, argc, argv);
  std::sort(moments.begin(), moments.end());

  if (cpus < 0 && look.empty() && gameLook.empty() && runStart < 0.0) {
    // Both cases, each in a fresh process.
    std::vector<std::string> args(argv + 1, argv + argc);
    int status = 0;
    for (int n : {0, 2}) status |= runCase(argv[0], args, n);
    return status;
  }
  const std::string pinned = cpus > 0 ? pinToCpus(cpus) : std::string("all");
  engine::log::init(true);

  app::Options o;
  if (std::sscanf(size.c_str(), "%dx%d", &o.width, &o.height) != 2) return 2;
  o.autoplay = runStart < 0.0;
  o.seedGiven = true;
  o.seed = 7;
  o.frameLimit = false;
  std::filesystem::remove_all(dataDir);
  o.dataDir = dataDir;
  o.configFile = dataDir / "none.toml";
  if (ball > 4) return 2;
  if (ball >= 0) {
    // Bought and chosen in an earlier session.
    std::filesystem::create_directories(dataDir);
    auto store = engine::KeyValueStore::open(dataDir / "store.sqlite3");
    store->setInt(Varnel::Kestrune::SavedKeys::BallCounts[ball].name, 1);
    Varnel::Kestrune::Save(*store, Varnel::Kestrune::SavedKeys::CurrentBall, ball);
  }
  std::string error;
  auto game = app::WindowedGame::open(o, error);
  if (!game) {
    std::fprintf(stderr, "bench_render: %s (run under a display, e.g. xvfb-run)\n", error.c_str());
    return 2;
  }
  game->setUnpaced(true);
  engine::window::Window& window = game->window();
  const glm::ivec2 px = window.drawableSize();

  if (runStart >= 0.0) {
    // Menu frames paced as a player sees them, so the menu's idle frames are as many as in play.
    game->setUnpaced(false);
    for (double spent = 0.0; spent < runStart;) spent += game->frame();
    game->setUnpaced(true);
    auto& console = game->application().console();
    const std::string clicked = console.execute("click MainMenu/Panel/StartButton");
    Samples run;
    timeFrames(150, run, [&] { game->frame(); });
    const auto longest = std::max_element(run.wall.begin(), run.wall.end());
    const Figures f = summarise(run.wall);
    std::printf("run start after %.1f s in the menu (CPUs %s, %s): 150 frames after the start button: median %.2f ms, "
                "longest %.2f ms (frame %d), longest / median %.2f\n",
                runStart, pinned.c_str(), clicked.c_str(), f.median, *longest,
                static_cast<int>(longest - run.wall.begin()), *longest / std::max(f.median, 1e-6));
    std::filesystem::remove_all(dataDir);
    return 0;
  }
  engine::render::gl::ShaderLibrary shaders(window.flavour() == engine::window::GlFlavour::DesktopCore);
  engine::render::gl::SceneRenderer renderer(shaders);
  BareTunnel tunnel(10, 24, 12), pipe(10, 24, 12, true);
  auto drawTunnel = [&] {
    tunnel.advance(0.5f);
    tunnel.scene.frame(1.0f / 60.0f);
    renderer.render(tunnel.scene, px);
  };
  auto drawPipe = [&] {
    pipe.advance(0.5f);
    pipe.scene.frame(1.0f / 60.0f);
    renderer.render(pipe.scene, px);
  };
  if (!look.empty()) {
    for (int i = 0; i < 3; ++i) drawTunnel();
    std::string err;
    const bool ok = engine::render::gl::writePng(look, engine::render::gl::readFramebuffer(px), err);
    std::printf("%s\n", ok ? look.string().c_str() : err.c_str());
    return ok ? 0 : 1;
  }
  if (!gameLook.empty()) {
    // Fixed frame times: the same seeded moment in every build. The last frame is read back
    // before it is swapped.
    engine::Scene& scene = game->application().scene();
    for (int i = 0; i < lookFrames; ++i) {
      if (i > 0) window.swap();
      scene.frame(1.0f / 60.0f);
    }
    std::string err;
    const bool ok = engine::render::gl::writePng(gameLook, engine::render::gl::readFramebuffer(px), err);
    std::printf("%s\n", ok ? gameLook.string().c_str() : err.c_str());
    return ok ? 0 : 1;
  }
  auto state = [&] {
    const auto snap = nlohmann::json::parse(game->application().console().execute("snapshot"), nullptr, false);
    return snap.is_object() && snap.contains("state") ? snap["state"].dump() : std::string("?");
  };
  auto emptyFrame = [&] {
    glViewport(0, 0, px.x, px.y);
    glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    window.swap();
  };
  auto bareFrame = [&] {
    drawTunnel();
    window.swap();
  };
  auto pipeFrame = [&] {
    drawPipe();
    window.swap();
  };

  for (int i = 0; i < 20; ++i) emptyFrame(), bareFrame(), pipeFrame();
  rounds = std::max(rounds, 1);
  const int perRound = std::max(frames / rounds, 1);

  // The fixed moments, first, while the game is as --game-look finds it: the same picture in
  // every build, so builds compare frame for frame. Each is timed beside empty frames of its own.
  struct Moment {
    int frame;
    std::string state;
    Samples drawn, empty;
    engine::render::gl::FrameStats stats;
  };
  std::vector<Moment> fixed;
  if (!bareOnly) {
    engine::Scene& scene = game->application().scene();
    int at = 0;
    for (int target : moments) {
      if (target <= at && at > 0) continue;
      for (; at < target; ++at) {
        if (at > 0) window.swap();
        scene.frame(1.0f / 60.0f);
      }
      window.swap();
      Moment& m = fixed.emplace_back();
      m.frame = target;
      m.state = state();
      auto redraw = [&] {
        scene.onRender();
        window.swap();
      };
      for (int i = 0; i < 10; ++i) redraw();
      m.stats = game->stats();
      for (int r = 0; r < rounds; ++r) {
        timeFrames(perRound, m.empty, emptyFrame);
        timeFrames(perRound, m.drawn, redraw);
      }
    }
  }

  // The game: let the bot start a run; a crash would end the run being measured, so the ball
  // passes through everything meanwhile.
  const bool run = !bareOnly && !momentsOnly;
  if (run) {
    for (int i = 0; i < 240; ++i) game->frame();
    if (auto* player = game->application().scene().findComponent<Varnel::Kestrune::PlayerControl>())
      player->isInvincible = true;
  }
  const std::string stateBefore = run ? state() : "";

  Samples empty, bare, outside, whole, noUi, discard;
  double simulate = 0.0, draw = 0.0, drawUi = 0.0;
  long triangles = 0, drawCalls = 0, allocations = 0, skyPixels = 0;
  for (int r = 0; r < rounds; ++r) {
    timeFrames(perRound, empty, emptyFrame);
    timeFrames(perRound, bare, bareFrame);
    timeFrames(perRound, outside, pipeFrame);
    if (!run) continue;
    // The game's clock saw the other cases' time go by: its first frame back is not a steady one.
    timeFrames(1, discard, [&] { game->frame(); });
    const long before = allocationCount();
    timeFrames(perRound, whole, [&] {
      game->frame();
      simulate += game->timings().simulate;
      draw += game->timings().draw;
      drawUi += game->timings().drawUi;
      triangles += game->stats().triangles;
      drawCalls += game->stats().drawCalls;
      skyPixels += game->stats().skyPixels;
    });
    allocations += allocationCount() - before;
    // The same run with the canvas switched off: what the UI pass adds to a frame.
    if (engine::Node* canvas = game->application().scene().findNode("Canvas")) {
      canvas->setActive(false);
      timeFrames(perRound, noUi, [&] { game->frame(); });
      canvas->setActive(true);
    }
  }
  const int pipeTriangles = renderer.stats().triangles;
  drawTunnel();
  const int bareTriangles = renderer.stats().triangles;

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("\n== CPUs: %s (%d threads), %s, %dx%d, vsync %s, %d rounds of %d frames\n", pinned.c_str(), threadCount(),
              window.glDescription().c_str(), px.x, px.y, window.vsyncActive() ? "on" : "off", rounds, perRound);
  print("empty frame", empty);
  print("bare bent tunnel", bare, std::to_string(bareTriangles) + " triangles");
  print("bare pipe, outside", outside, std::to_string(pipeTriangles) + " triangles (mostly sky)");
  if (run) {
    const double n = static_cast<double>(whole.wall.size());
    std::printf("game state while timed: %s to %s\n", stateBefore.c_str(), state().c_str());
    char extra[200];
    std::snprintf(extra, sizeof extra, "%ld triangles, %ld draw calls, sky over %.0f %% of the screen",
                  static_cast<long>(static_cast<double>(triangles) / n), static_cast<long>(static_cast<double>(drawCalls) / n),
                  100.0 * static_cast<double>(skyPixels) / n / (static_cast<double>(px.x) * px.y));
    print("game (run)", whole, extra);
    if (!noUi.wall.empty()) print("game, no UI", noUi);
    std::printf("CPU issuing a game frame: steps %.2f ms, drawing %.2f ms (UI %.2f ms)\n", simulate / n * 1000.0,
                draw / n * 1000.0, drawUi / n * 1000.0);
    std::printf("allocations per game frame: %.2f (the whole game's, rendering included; %ld since start-up)\n",
                static_cast<double>(allocations) / n, allocationCount());
    const Figures g = summarise(whole.wall), e = summarise(empty.wall);
    const Figures gc = summarise(whole.cpu), ec = summarise(empty.cpu);
    std::printf("game / empty frame: %.2f wall, %.2f CPU (goal <= 3.5)   game p99 / median: %.2f (goal <= 1.5)\n",
                g.median / std::max(e.median, 1e-6), gc.median / std::max(ec.median, 1e-6), g.p99 / std::max(g.median, 1e-6));
  }
  for (const Moment& m : fixed) {
    char name[40], line[200];
    std::snprintf(name, sizeof name, "game at frame %d", m.frame);
    const Figures d = summarise(m.drawn.wall), beside = summarise(m.empty.wall);
    std::snprintf(line, sizeof line, "%.2f x its empty frame (%.2f ms); %d triangles, %d draw calls, sky %.0f %%, %s",
                  d.median / std::max(beside.median, 1e-6), beside.median, m.stats.triangles, m.stats.drawCalls,
                  100.0 * static_cast<double>(m.stats.skyPixels) / (static_cast<double>(px.x) * px.y), m.state.c_str());
    print(name, m.drawn, line);
  }
  {
    const Figures b = summarise(bare.wall), e = summarise(empty.wall);
    // An empty frame has no spread of its own: its p99 shows what other work on these CPUs costs.
    std::printf("bare tunnel / empty frame: %.2f wall   empty frame p99 / median: %.2f (the machine's own spread)\n",
                b.median / std::max(e.median, 1e-6), e.p99 / std::max(e.median, 1e-6));
  }
  std::printf("peak memory: %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  std::filesystem::remove_all(dataDir);
  return 0;
}

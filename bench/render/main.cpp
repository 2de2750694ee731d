// Frame cost of the windowed game under the real renderer: an empty frame (clear and swap), the
// bare bent tunnel alone, and 600 frames of a run of the whole game, all in one process at one
// window size. Prints median, p99 and max frame times. Run it under a display (Xvfb works).
#define SDL_MAIN_HANDLED
#include <CLI/CLI.hpp>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/windowed_game.h"
#include <nlohmann/json.hpp>
#include "support/allocation_counter.h"
#include "bare_tunnel.h"
#include "platform/core/log.h"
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

void print(const char* name, const Figures& f, const std::string& extra = {}) {
  std::printf("%-22s median %7.2f ms   p99 %7.2f ms   max %7.2f ms   %s\n", name, f.median, f.p99, f.max, extra.c_str());
}

// Wall time of `frame` over `frames` calls, after `warmup` untimed ones. glFinish makes the
// measured time the GPU's too (the software renderer works at the swap otherwise).
template <typename F>
std::vector<double> timeFrames(int warmup, int frames, F&& frame) {
  for (int i = 0; i < warmup; ++i) frame();
  std::vector<double> ms;
  ms.reserve(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    const auto t = Clock::now();
    frame();
    glFinish();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
  }
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Rendered frame time of the game against an empty frame and the bare tunnel."};
  std::string size = "720x1280";
  int frames = 600;
  std::filesystem::path look;
  bool bareOnly = false;
  int ball = -1;
  std::filesystem::path dataDir = std::filesystem::temp_directory_path() / "kestrune-bench-render";
  cli.add_option("--size", size, "window size WxH");
  cli.add_option("--frames", frames, "timed frames per case");
  cli.add_option("--look", look, "only write a PNG of the bare tunnel and exit");
  cli.add_flag("--bare-only", bareOnly, "only the empty frame and the bare tunnel");
  cli.add_option("--ball", ball, "ride the shop's ball N (0 to 4; -1, the default, the silver ball)");
  CLI11_PARSE(cli, argc, argv);
  engine::log::init(true);

  app::Options o;
  if (std::sscanf(size.c_str(), "%dx%d", &o.width, &o.height) != 2) return 2;
  o.autoplay = true;
  o.seedGiven = true;
  o.seed = 7;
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
  std::printf("%s, %dx%d, vsync %s\n", window.glDescription().c_str(), px.x, px.y,
              window.vsyncActive() ? "on (disable it for meaningful figures: vblank_mode=0)" : "off");

  engine::render::gl::ShaderLibrary shaders(window.flavour() == engine::window::GlFlavour::DesktopCore);
  engine::render::gl::SceneRenderer renderer(shaders);
  BareTunnel tunnel(10, 24, 12);
  auto drawTunnel = [&] {
    tunnel.advance(0.5f);
    tunnel.scene.frame(1.0f / 60.0f);
    renderer.render(tunnel.scene, px);
  };
  if (!look.empty()) {
    for (int i = 0; i < 3; ++i) drawTunnel();
    std::string err;
    const bool ok = engine::render::gl::writePng(look, engine::render::gl::readFramebuffer(px), err);
    std::printf("%s\n", ok ? look.string().c_str() : err.c_str());
    return ok ? 0 : 1;
  }

  const Figures empty = summarise(timeFrames(30, frames, [&] {
    glViewport(0, 0, px.x, px.y);
    glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    window.swap();
  }));
  const Figures bare = summarise(timeFrames(30, frames, [&] {
    drawTunnel();
    window.swap();
  }));
  const int bareTriangles = renderer.stats().triangles;
  if (bareOnly) {
    print("empty frame", empty);
    print("bare bent tunnel", bare, std::to_string(bareTriangles) + " triangles");
    return 0;
  }

  // The game: let the bot start a run, then time its frames.
  for (int i = 0; i < 240; ++i) game->frame();
  auto state = [&] {
    const auto snap = nlohmann::json::parse(game->application().console().execute("snapshot"), nullptr, false);
    return snap.is_object() && snap.contains("state") ? snap["state"].dump() : std::string("?");
  };
  const std::string stateBefore = state();
  // A crash would end the run being measured: the ball passes through everything meanwhile.
  if (auto* player = game->application().scene().findComponent<Varnel::Kestrune::PlayerControl>())
    player->isInvincible = true;
  double simulate = 0.0, draw = 0.0, drawUi = 0.0;
  const long allocationsBefore = allocationCount();
  long triangles = 0, drawCalls = 0;
  const Figures whole = summarise(timeFrames(0, frames, [&] {
    game->frame();
    simulate += game->timings().simulate;
    draw += game->timings().draw;
    drawUi += game->timings().drawUi;
    triangles += game->stats().triangles;
    drawCalls += game->stats().drawCalls;
  }));
  const double n = frames;
  const long allocations = allocationCount() - allocationsBefore;
  std::printf("game state while timed: %s to %s\n", stateBefore.c_str(), state().c_str());

  print("empty frame", empty);
  print("bare bent tunnel", bare, std::to_string(bareTriangles) + " triangles");
  char extra[200];
  std::snprintf(extra, sizeof extra, "%ld triangles, %ld draw calls; CPU: steps %.2f ms, drawing %.2f ms (UI %.2f ms)",
                static_cast<long>(triangles / frames), static_cast<long>(drawCalls / frames), simulate / n * 1000.0,
                draw / n * 1000.0, drawUi / n * 1000.0);
  print("game (run)", whole, extra);
  std::printf("allocations per game frame: %.2f (the whole game's, rendering included; %ld since start-up)\n",
              static_cast<double>(allocations) / n, allocationCount());
  std::printf("game / empty frame: %.2f (goal <= 4)   game p99 / median: %.2f (goal < 1.5)\n",
              whole.median / std::max(empty.median, 1e-6), whole.p99 / std::max(whole.median, 1e-6));
  std::filesystem::remove_all(dataDir);
  return 0;
}

#pragma once
// The game in a window: the window with its GL context, the event pump and input devices,
// the scene and UI renderers, and the real-time loop of the design's frame order around the
// application's scene.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"

namespace engine::window {
class Window;
}
namespace engine::render::gl {
struct FrameStats;
}

namespace replay {
struct ReplayFile;
}

namespace app {

class WindowedGame {
 public:
  // Opens the window and builds the game; null with `error` set when no window can open, or with
  // `contentErrors` filled (when given) when the game's content files have mistakes.
  [[nodiscard]] static std::unique_ptr<WindowedGame> open(Options options, std::string& error,
                                                          std::vector<std::string>* contentErrors = nullptr);
  ~WindowedGame();
  WindowedGame(const WindowedGame&) = delete;
  WindowedGame& operator=(const WindowedGame&) = delete;

  // Runs until the window closes, `quit`, or `--seconds`; returns the exit status.
  int run();
  // One real-time frame (events, input, the scene's frame, rendering, swap, pacing); returns its
  // real seconds.
  float frame();
  [[nodiscard]] bool quitRequested() const;
  // Frames run as fast as they can (benchmarks); the limiter and vsync pace them otherwise.
  void setUnpaced(bool unpaced);

  // Plays `file` (prepared by prepareReplay) instead of taking the player's input.
  void playReplay(replay::ReplayFile file);

  // A PNG of the next frame; false with `error` set when it could not be written.
  bool screenshot(const std::filesystem::path& file, std::string& error);

  [[nodiscard]] Application& application();
  [[nodiscard]] engine::window::Window& window();
  [[nodiscard]] const engine::render::gl::FrameStats& stats() const;
  // Seconds the last frame spent in the scene's steps, in drawing (of which the UI), and in the
  // swap. Drawing is what the CPU spends issuing it; a software renderer also shades vertices there.
  struct Timings {
    float simulate = 0.0f, draw = 0.0f, drawUi = 0.0f, swap = 0.0f;
  };
  [[nodiscard]] const Timings& timings() const;

 private:
  struct Impl;
  explicit WindowedGame(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// `kestrune` without --headless. Prints one line and returns 2 when no window can open.
int runWindowed(Options options);

}  // namespace app

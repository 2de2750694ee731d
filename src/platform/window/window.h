#pragma once
// The game's SDL window with an OpenGL ES 3.0 context (a desktop 3.3 core context where a driver
// offers no ES), made current on the calling thread.
#include <glm/glm.hpp>

#include <memory>
#include <string>

#include "platform/input/input_event.h"
#include "platform/input/sdl_events.h"

struct SDL_Window;

namespace engine::window {

// F11, or Alt with Return, pressed (not repeating): the key that switches between a window and the
// whole screen.
[[nodiscard]] bool isFullscreenToggle(const input::KeyEvent& key);

struct WindowConfig {
  std::string title = "Kestrune";
  int width = 540;  // portrait 9:16
  int height = 960;
  bool fullscreen = false;
  bool resizable = true;
  bool vsync = true;
  bool hidden = false;  // benchmarks and tests that never show it
};

enum class GlFlavour { ES3, DesktopCore };

class Window {
 public:
  // Null with `error` set when there is no display or no usable GL context.
  [[nodiscard]] static std::unique_ptr<Window> open(const WindowConfig& config, std::string& error);
  // Whether a display server is there to show a window (`error` says why not). Without one SDL
  // would quietly fall back to its offscreen driver and the game would run unseen.
  [[nodiscard]] static bool displayAvailable(std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void swap();
  // Swaps wait for the display's refresh (or not); returns whether they now do. Where the driver
  // refuses, swaps return at once and the frame pacer has to limit the rate.
  bool setVsync(bool on);
  // Size in pixels of the drawable surface (can differ from the window size on high-DPI screens).
  [[nodiscard]] glm::ivec2 drawableSize() const;
  [[nodiscard]] glm::ivec2 windowSize() const;
  [[nodiscard]] bool vsyncActive() const { return vsync_; }
  [[nodiscard]] GlFlavour flavour() const { return flavour_; }
  [[nodiscard]] const std::string& glDescription() const { return description_; }
  void setFullscreen(bool fullscreen);
  [[nodiscard]] bool fullscreen() const;
  // Toggles fullscreen when `key` is the toggle; true when it was, so nothing else should see it.
  bool handleFullscreenKey(const input::KeyEvent& key);
  // How window coordinates and the screen's normalised ones map to drawable pixels.
  [[nodiscard]] input::ScreenMapping screen() const { return {drawableSize(), windowSize()}; }

  // Text input (and the input method) is on only while something edits text; the input method's
  // box goes over the given area, in window units from the top left.
  void startTextInput(glm::vec2 topLeft, glm::vec2 size);
  void startTextInput();
  void stopTextInput();
  [[nodiscard]] bool textInputActive() const;
  [[nodiscard]] std::uint32_t id() const;

 private:
  Window() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool vsync_ = false;
  bool ownsVideo_ = false;
  GlFlavour flavour_ = GlFlavour::ES3;
  std::string description_;
};

}  // namespace engine::window

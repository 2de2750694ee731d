#pragma once
// The game's SDL window with an OpenGL ES 3.0 context (a desktop 3.3 core context where a driver
// offers no ES), made current on the calling thread.
#include <glm/glm.hpp>

#include <memory>
#include <string>

struct SDL_Window;

namespace engine::window {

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
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void swap();
  // Size in pixels of the drawable surface (can differ from the window size on high-DPI screens).
  [[nodiscard]] glm::ivec2 drawableSize() const;
  [[nodiscard]] glm::ivec2 windowSize() const;
  [[nodiscard]] bool vsyncActive() const { return vsync_; }
  [[nodiscard]] GlFlavour flavour() const { return flavour_; }
  [[nodiscard]] const std::string& glDescription() const { return description_; }
  void setFullscreen(bool fullscreen);
  [[nodiscard]] bool fullscreen() const;
  [[nodiscard]] std::uint32_t id() const;
  [[nodiscard]] SDL_Window* sdl() const { return window_; }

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

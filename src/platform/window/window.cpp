/*
 * Opens the window in steps that depend on each other: video, window, context, then vsync. A step
 * that fails fills `error` and returns null, and the destructor releases what had been made by
 * then. Once open, the methods pass requests to SDL for the one window held here, and the vsync
 * result is remembered for the frame pacer's sake.
 */
#include "platform/window/window.h"

// The program's own main() starts SDL; no SDL_main wrapper is wanted.
#define SDL_MAIN_HANDLED
#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <cstdint>

#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/startup_trace.h"
#include "platform/window/gl_driver_preload.h"
#include "platform/window/rasteriser_threads.h"

namespace engine::window {
namespace {

// SDL reads these attributes when it creates a context, so a second try on the same window only
// has to overwrite all three.
SDL_GLContext tryContext(SDL_Window* w, int profile, int major, int minor) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, profile);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
  return SDL_GL_CreateContext(w);
}

}  // namespace

bool Window::displayAvailable(std::string& error) {
#if defined(__linux__) || defined(__FreeBSD__)
  // A set SDL_VIDEODRIVER passes without a display server, so a run can still ask for the
  // offscreen driver by name.
  if (!SDL_getenv("SDL_VIDEODRIVER") && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY")) {
    error = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
    return false;
  }
#endif
  (void)error;
  return true;
}

bool isFullscreenToggle(const input::KeyEvent& key) {
  // Repeats are refused because a held key would otherwise flip the mode again and again.
  if (!key.down || key.repeat) return false;
  return key.code == keys::kF11 || (key.code == keys::kReturn && (key.mods & input::keymod::kAlt));
}

std::unique_ptr<Window> Window::open(const WindowConfig& config, std::string& error) {
  // Declared before the preload object, so an early return joins the loading thread first and only
  // then tears down the window and the video.
  std::unique_ptr<Window> self(new Window());
  if (!displayAvailable(error)) return nullptr;
  SDL_SetMainReady();
  // Before the video starts: the GL driver may read it as soon as it is loaded.
  chooseSoftwareRasteriserThreads();
  // Joined once the window has its context (by then the GL has loaded the same libraries anyway).
  const GlDriverPreload glDriver;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  // Set only after a successful start, so the destructor's quit pairs with exactly one init; SDL
  // counts these per subsystem.
  self->ownsVideo_ = true;
  startup_trace::mark("video started");
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  // Catches what displayAvailable() cannot: DISPLAY may be set but unusable, and SDL then settles
  // for a driver that shows nothing. A driver named in the environment is accepted as it is.
  if (!SDL_getenv("SDL_VIDEODRIVER") && (driver == "offscreen" || driver == "dummy")) {
    error = "no display (SDL chose its " + driver + " video driver)";
    return nullptr;
  }
  // The mouse acts as one touch; touches must not also arrive as mouse clicks.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // SDL asks X11 window managers to switch off compositing for its windows by default; "0" leaves
  // it on. The hint has to come before the window is created.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");

  // The framebuffer attributes must be in place before SDL_CreateWindow, which picks the window's
  // pixel format from them.
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  std::uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (config.hidden) flags |= SDL_WINDOW_HIDDEN;
  self->window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   config.width, config.height, flags);
  if (!self->window_) {
    error = SDL_GetError();
    return nullptr;
  }
  // A third of the default 540x960, so the smallest window keeps the 9:16 shape.
  SDL_SetWindowMinimumSize(self->window_, 180, 320);
  startup_trace::mark("window made");

  SDL_GLContext ctx = tryContext(self->window_, SDL_GL_CONTEXT_PROFILE_ES, 3, 0);
  if (!ctx) {
    // The error is logged before the second try, which could replace SDL's message with its own.
    log::warn("no OpenGL ES 3.0 context ({}); trying desktop OpenGL 3.3", SDL_GetError());
    ctx = tryContext(self->window_, SDL_GL_CONTEXT_PROFILE_CORE, 3, 3);
    self->flavour_ = GlFlavour::DesktopCore;
  }
  if (!ctx) {
    error = std::string("no OpenGL ES 3.0 or OpenGL 3.3 context: ") + SDL_GetError();
    return nullptr;
  }
  self->context_ = ctx;
  startup_trace::mark("context made");
  // The swap interval and glGetString below both act on the current context.
  SDL_GL_MakeCurrent(self->window_, ctx);
  self->setVsync(config.vsync);
  self->description_ = std::string(reinterpret_cast<const char*>(glGetString(GL_VERSION))) + " on " +
                       reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  log::info("window {}x{} ({}), {}, vsync {}", config.width, config.height, SDL_GetCurrentVideoDriver(),
            self->description_, self->vsync_ ? "on" : "off (frame limiter)");
  return self;
}

Window::~Window() {
  // Reverse order of open(): the context needs its window, and the window needs the video. The
  // checks let a half-opened object through.
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
  if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::swap() { SDL_GL_SwapWindow(window_); }

bool Window::setVsync(bool on) {
  // True only when vsync was asked for and the driver accepted it; with `on` false the call is
  // skipped and the next line sets the interval to 0.
  vsync_ = on && SDL_GL_SetSwapInterval(1) == 0;
  if (!on) SDL_GL_SetSwapInterval(0);
  return vsync_;
}

glm::ivec2 Window::drawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {w, h};
}

glm::ivec2 Window::windowSize() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return {w, h};
}

void Window::setFullscreen(bool on) { SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0); }

// The constant includes the plain fullscreen bit, so this is true for either kind of fullscreen.
bool Window::fullscreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

bool Window::handleFullscreenKey(const input::KeyEvent& key) {
  if (!isFullscreenToggle(key)) return false;
  setFullscreen(!fullscreen());
  return true;
}

void Window::startTextInput(glm::vec2 topLeft, glm::vec2 size) {
  SDL_Rect r{static_cast<int>(topLeft.x), static_cast<int>(topLeft.y), static_cast<int>(size.x),
             static_cast<int>(size.y)};
  // Set before text input starts, so the input method knows where to open its box.
  SDL_SetTextInputRect(&r);
  startTextInput();
}

void Window::startTextInput() { SDL_StartTextInput(); }

void Window::stopTextInput() { SDL_StopTextInput(); }

bool Window::textInputActive() const { return SDL_IsTextInputActive() == SDL_TRUE; }

std::uint32_t Window::id() const { return SDL_GetWindowID(window_); }

}  // namespace engine::window

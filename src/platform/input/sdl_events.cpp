/*
 * Turns one SDL event at a time into at most one engine event and keeps no state between calls.
 * `translate` chooses by SDL's event type and leaves modifiers, buttons, axes, window changes and
 * text to the small helpers above it. Positions pass through the caller's `ScreenMapping`, which
 * scales them to drawable pixels and flips SDL's downward y. Events without an engine counterpart
 * come out as nullopt, while controller buttons and axes the engine doesn't list still arrive, as
 * `Other`.
 */
#include "platform/input/sdl_events.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/core/input.h"

namespace engine::input {
namespace {

// The engine's key codes are SDL's keycodes, so a key passes through unchanged.
static_assert(keys::kSpace == SDLK_SPACE && keys::kEscape == SDLK_ESCAPE && keys::kReturn == SDLK_RETURN);
// A key constant that differed from SDL's would stop the build here instead of reaching the game
// as another key.
static_assert(keys::kLeft == SDLK_LEFT && keys::kRight == SDLK_RIGHT && keys::kUp == SDLK_UP &&
              keys::kDown == SDLK_DOWN);
static_assert(keys::kBackspace == SDLK_BACKSPACE && keys::kTab == SDLK_TAB && keys::kDelete == SDLK_DELETE);
static_assert(keys::kHome == SDLK_HOME && keys::kEnd == SDLK_END && keys::kKeypadEnter == SDLK_KP_ENTER &&
              keys::kF11 == SDLK_F11);

// SDL's shift, ctrl, alt and gui masks each cover the left and the right key, so either side sets
// the same bit: left Shift with right Ctrl gives 1 | 2 = 3. Lock states such as Caps Lock are
// dropped.
std::uint8_t modifiers(Uint16 mod) {
  std::uint8_t m = 0;
  if (mod & KMOD_SHIFT) m |= keymod::kShift;
  if (mod & KMOD_CTRL) m |= keymod::kCtrl;
  if (mod & KMOD_ALT) m |= keymod::kAlt;
  if (mod & KMOD_GUI) m |= keymod::kGui;
  return m;
}

ControllerButton button(Uint8 b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return ControllerButton::A;
    case SDL_CONTROLLER_BUTTON_B: return ControllerButton::B;
    case SDL_CONTROLLER_BUTTON_X: return ControllerButton::X;
    case SDL_CONTROLLER_BUTTON_Y: return ControllerButton::Y;
    case SDL_CONTROLLER_BUTTON_BACK: return ControllerButton::Back;
    case SDL_CONTROLLER_BUTTON_GUIDE: return ControllerButton::Guide;
    case SDL_CONTROLLER_BUTTON_START: return ControllerButton::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return ControllerButton::LeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return ControllerButton::RightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return ControllerButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return ControllerButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return ControllerButton::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return ControllerButton::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return ControllerButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return ControllerButton::DpadRight;
    default: return ControllerButton::Other;
  }
}

ControllerAxis axis(Uint8 a) {
  switch (a) {
    case SDL_CONTROLLER_AXIS_LEFTX: return ControllerAxis::LeftX;
    case SDL_CONTROLLER_AXIS_LEFTY: return ControllerAxis::LeftY;
    case SDL_CONTROLLER_AXIS_RIGHTX: return ControllerAxis::RightX;
    case SDL_CONTROLLER_AXIS_RIGHTY: return ControllerAxis::RightY;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return ControllerAxis::LeftTrigger;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return ControllerAxis::RightTrigger;
    default: return ControllerAxis::Other;
  }
}

std::optional<Event> windowEvent(Uint8 kind) {
  using K = WindowEvent::Kind;
  switch (kind) {
    case SDL_WINDOWEVENT_CLOSE: return WindowEvent{K::Close};
    case SDL_WINDOWEVENT_FOCUS_LOST: return WindowEvent{K::FocusLost};
    case SDL_WINDOWEVENT_FOCUS_GAINED: return WindowEvent{K::FocusGained};
    case SDL_WINDOWEVENT_MINIMIZED: return WindowEvent{K::Minimised};
    case SDL_WINDOWEVENT_RESTORED: return WindowEvent{K::Restored};
    // SDL sends this for every size change, including those the program makes itself;
    // SDL_WINDOWEVENT_RESIZED only accompanies some of them, so mapping it too would report one
    // resize twice.
    case SDL_WINDOWEVENT_SIZE_CHANGED: return WindowEvent{K::Resized};
#ifdef __EMSCRIPTEN__
    // A hidden tab is the page's background: it gets no frames until it is shown again.
    case SDL_WINDOWEVENT_HIDDEN: return WindowEvent{K::Background};
    case SDL_WINDOWEVENT_SHOWN: return WindowEvent{K::Foreground};
#endif
    default: return std::nullopt;
  }
}

// SDL's text fields are fixed arrays, so the length search stops at `capacity` even without a
// terminator. `TextEvent::of` copies the bytes, which lets the result outlive the SDL event.
TextEvent text(const char* bytes, std::size_t capacity, bool composing, int cursor) {
  return TextEvent::of({bytes, strnlen(bytes, capacity)}, composing, cursor);
}

TouchEvent touch(TouchEvent::Phase phase, bool mouse, long long finger, glm::vec2 position) {
  TouchEvent t;
  t.phase = phase;
  t.mouse = mouse;
  t.finger = finger;
  t.position = position;
  return t;
}

}  // namespace

// With a 1440×2560 drawable on a 720×1280 window the scale is 2, so window point (100, 200)
// becomes (200, 2560 − 400) = (200, 2160). Raising both sizes to at least 1 avoids a division by
// zero when the window has no area.
glm::vec2 ScreenMapping::fromWindow(int x, int y) const {
  const glm::vec2 d(glm::max(drawable, glm::ivec2(1)));
  const glm::vec2 scale = d / glm::vec2(glm::max(window, glm::ivec2(1)));
  return {static_cast<float>(x) * scale.x, d.y - static_cast<float>(y) * scale.y};
}

// On a 720×1280 drawable, (0.25, 0.25) becomes (180, 960). Values outside 0 to 1 are not clamped
// and land outside the screen.
glm::vec2 ScreenMapping::fromNormalised(float x, float y) const {
  const glm::vec2 d(glm::max(drawable, glm::ivec2(1)));
  return {x * d.x, (1.0f - y) * d.y};
}

// Positions are scaled here with the sizes passed in, so an event translated before a resize keeps
// the old size's pixels.
std::optional<Event> translate(const SDL_Event& e, const ScreenMapping& screen) {
  using Phase = TouchEvent::Phase;
  switch (e.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING: return WindowEvent{WindowEvent::Kind::Quit};
    case SDL_APP_WILLENTERBACKGROUND: return WindowEvent{WindowEvent::Kind::Background};
    case SDL_APP_DIDENTERFOREGROUND: return WindowEvent{WindowEvent::Kind::Foreground};
    case SDL_WINDOWEVENT: return windowEvent(e.window.event);

    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // `sym` follows the keyboard layout rather than the key's physical place. A held key arrives
      // as further key-downs with `repeat` set.
      return KeyEvent{static_cast<int>(e.key.keysym.sym), e.type == SDL_KEYDOWN, e.key.repeat != 0,
                      modifiers(e.key.keysym.mod)};
    case SDL_TEXTINPUT: return text(e.text.text, sizeof e.text.text, false, 0);
    // An empty composition is passed on as well, with length 0, so the receiver can clear what it
    // was showing.
    case SDL_TEXTEDITING: return text(e.edit.text, sizeof e.edit.text, true, e.edit.start);

    // The mouse's left button is one more finger; touches SDL also reports as mouse events are
    // already here as fingers.
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return std::nullopt;
      // Finger id 0 alone does not mean the mouse, since a touch device may use 0 too; the `mouse`
      // flag tells them apart.
      return touch(e.type == SDL_MOUSEBUTTONDOWN ? Phase::Down : Phase::Up, true, 0,
                   screen.fromWindow(e.button.x, e.button.y));
    case SDL_MOUSEMOTION:
      // `state` holds the buttons down during the motion, so hovering yields nothing and a left
      // drag counts even with other buttons held.
      if (e.motion.which == SDL_TOUCH_MOUSEID || !(e.motion.state & SDL_BUTTON_LMASK)) return std::nullopt;
      return touch(Phase::Move, true, 0, screen.fromWindow(e.motion.x, e.motion.y));
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      const Phase phase = e.type == SDL_FINGERDOWN ? Phase::Down : e.type == SDL_FINGERUP ? Phase::Up : Phase::Move;
      return touch(phase, false, e.tfinger.fingerId, screen.fromNormalised(e.tfinger.x, e.tfinger.y));
    }

    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
      return ControllerDeviceEvent{e.type == SDL_CONTROLLERDEVICEADDED, e.cdevice.which};
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      return ControllerButtonEvent{e.cbutton.which, button(e.cbutton.button), e.type == SDL_CONTROLLERBUTTONDOWN};
    case SDL_CONTROLLERAXISMOTION:
      // SDL's range is lopsided: −32768 / 32767 falls just below −1, hence the clamp. Triggers
      // start at 0 and so stay within 0 to 1. No dead zone is applied here.
      return ControllerAxisEvent{e.caxis.which, axis(e.caxis.axis),
                                 std::clamp(static_cast<float>(e.caxis.value) / 32767.0f, -1.0f, 1.0f)};
    case SDL_SENSORUPDATE:
      // Only the first three readings are kept, and the sensor's type is not checked; the receiver
      // has to tell sensors apart by the instance id.
      return SensorEvent{e.sensor.which, glm::vec3(e.sensor.data[0], e.sensor.data[1], e.sensor.data[2])};
    default: return std::nullopt;
  }
}

}  // namespace engine::input

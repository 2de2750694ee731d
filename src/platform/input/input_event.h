#pragma once
// What the platform saw happen between two frames, in the engine's own terms: window changes, keys
// by engine key code, pointers in drawable pixels, controllers, sensors and typed text. Plain
// values without SDL, so game code, tests and a recorder of a frame's inputs can hold them.
#include <glm/glm.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <variant>

namespace engine::input {

struct WindowEvent {
  enum class Kind : std::uint8_t {
    Quit,        // the system asks the program to end
    Close,       // the window's close button
    FocusLost,
    FocusGained,
    Minimised,
    Restored,    // from minimised or maximised; only the first ends a minimise
    Resized,     // the drawable size changed
    Background,  // a phone sent the app to the background
    Foreground,
  };
  Kind kind = Kind::Quit;
  friend bool operator==(const WindowEvent&, const WindowEvent&) = default;
};

// Modifier keys held with a key, as bits.
namespace keymod {
inline constexpr std::uint8_t kShift = 1;
inline constexpr std::uint8_t kCtrl = 2;
inline constexpr std::uint8_t kAlt = 4;
inline constexpr std::uint8_t kGui = 8;
}  // namespace keymod

struct KeyEvent {
  int code = 0;  // an engine key code (`engine::keys`)
  bool down = true;
  bool repeat = false;  // the key held down and repeating
  std::uint8_t mods = 0;
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// A finger on the screen, or the mouse's left button as one more finger.
struct TouchEvent {
  enum class Phase : std::uint8_t { Down, Move, Up };
  Phase phase = Phase::Down;
  bool mouse = false;
  long long finger = 0;      // the device's finger id; 0 for the mouse
  glm::vec2 position{0.0f};  // drawable pixels, origin bottom left
  friend bool operator==(const TouchEvent&, const TouchEvent&) = default;
};

// A controller plugged in (`device` is its index among the attached joysticks) or pulled out
// (`device` is the instance id its other events carried).
struct ControllerDeviceEvent {
  bool added = true;
  int device = 0;
  friend bool operator==(const ControllerDeviceEvent&, const ControllerDeviceEvent&) = default;
};

enum class ControllerButton : std::uint8_t {
  A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
  DpadUp, DpadDown, DpadLeft, DpadRight, Other,
};

struct ControllerButtonEvent {
  int device = 0;
  ControllerButton button = ControllerButton::Other;
  bool down = true;
  friend bool operator==(const ControllerButtonEvent&, const ControllerButtonEvent&) = default;
};

enum class ControllerAxis : std::uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Other };

struct ControllerAxisEvent {
  int device = 0;
  ControllerAxis axis = ControllerAxis::Other;
  float value = 0.0f;  // sticks −1 to 1, triggers 0 to 1
  friend bool operator==(const ControllerAxisEvent&, const ControllerAxisEvent&) = default;
};

// A reading of a motion sensor in the device's own units (m/s² for an accelerometer).
struct SensorEvent {
  int sensor = 0;  // the sensor's instance id
  glm::vec3 value{0.0f};
  friend bool operator==(const SensorEvent&, const SensorEvent&) = default;
};

// Text typed (committed), or the input method's composition in progress with its cursor.
struct TextEvent {
  static constexpr std::size_t kCapacity = 32;  // bytes of UTF-8 per event; longer text comes in pieces
  bool composing = false;
  int cursor = 0;
  std::array<char, kCapacity> bytes{};
  std::uint8_t length = 0;

  [[nodiscard]] std::string_view text() const { return {bytes.data(), length}; }
  [[nodiscard]] static TextEvent of(std::string_view text, bool composing = false, int cursor = 0) {
    TextEvent e;
    e.composing = composing;
    e.cursor = cursor;
    e.length = static_cast<std::uint8_t>(std::min(text.size(), kCapacity));
    std::copy_n(text.data(), e.length, e.bytes.data());
    return e;
  }
  friend bool operator==(const TextEvent& a, const TextEvent& b) {
    return a.composing == b.composing && a.cursor == b.cursor && a.text() == b.text();
  }
};

using Event = std::variant<WindowEvent, KeyEvent, TouchEvent, ControllerDeviceEvent, ControllerButtonEvent,
                           ControllerAxisEvent, SensorEvent, TextEvent>;

}  // namespace engine::input

/*
 * Turns device events into the input state the game reads each frame. handle() passes keys and the
 * controller's axis on at once, while touches are kept in a limited set of slots that beginFrame()
 * copies out, so a quick tap still shows both its phases. The pointer sink hears of touches
 * straight away, without waiting for the frame. D-pad and stick share the "Horizontal" axis
 * through updateStickAxis(), which remembers whether the controller holds it.
 */
#include "platform/input/input_devices.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <variant>

#include "platform/core/log.h"

namespace engine::input {
namespace {
// Fingers keep their device's ids; the mouse takes one no device hands out.
constexpr long long kMouseId = std::numeric_limits<long long>::min();
}  // namespace

// SDL measures in m/s² and, at rest, points away from the ground. The division gives units of g
// and the minus makes the vector point down: a phone lying on its back reads about (0, 0, 9.81)
// and yields (0, 0, -1).
glm::vec3 accelerationFromSensor(const float data[3]) {
  return -glm::vec3(data[0], data[1], data[2]) / SDL_STANDARD_GRAVITY;
}

InputDevices::InputDevices(InputState& state, bool openNow) : state_(state) {
  controllers_.reserve(4);
  if (openNow) openDevices();
}

void InputDevices::openDevices() {
  // SDL counts how often a subsystem is started and the destructor quits each one once, so opening
  // twice would leave it running.
  if (devicesOpen_) return;
  devicesOpen_ = true;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) log::warn("no game controller support: {}", SDL_GetError());
  if (SDL_InitSubSystem(SDL_INIT_SENSOR) == 0) openAccelerometer();
  // Controllers already plugged in arrive as SDL_CONTROLLERDEVICEADDED events too.
}

// Devices are closed while their subsystems are still up, then the subsystems quit. An axis the
// controller still holds is released last, or its final value would stay in the state for good.
InputDevices::~InputDevices() {
  for (SDL_GameController* c : controllers_) SDL_GameControllerClose(c);
  if (accelerometer_) SDL_SensorClose(accelerometer_);
  if (SDL_WasInit(SDL_INIT_SENSOR)) SDL_QuitSubSystem(SDL_INIT_SENSOR);
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  if (axisFromController_) state_.clearAxis("Horizontal");
}

// Each side is at least 1: (0, 720) becomes (1, 720), so code dividing by the screen size never
// meets a zero.
void InputDevices::setScreen(glm::ivec2 drawableSize) { drawable_ = glm::max(drawableSize, glm::ivec2(1)); }

void InputDevices::handle(const Event& event) {
  // An event type without a branch here still compiles and is ignored.
  std::visit(
      [this](const auto& e) {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, KeyEvent>) onKey(e);
        else if constexpr (std::is_same_v<T, TouchEvent>) onTouch(e);
        else if constexpr (std::is_same_v<T, TextEvent>) onText(e);
        else if constexpr (std::is_same_v<T, ControllerDeviceEvent>) onControllerDevice(e);
        else if constexpr (std::is_same_v<T, ControllerButtonEvent>) onControllerButton(e);
        else if constexpr (std::is_same_v<T, ControllerAxisEvent>) onControllerAxis(e);
        else if constexpr (std::is_same_v<T, SensorEvent>) onSensor(e);
      },
      event);
}

void InputDevices::onKey(const KeyEvent& e) {
  // A held key repeats its down event; only the first is passed on, so holding does not look like
  // pressing again. Releases always go through.
  if (!e.down) state_.keyUp(e.code);
  else if (!e.repeat) state_.keyDown(e.code);
}

void InputDevices::onTouch(const TouchEvent& e) {
  const long long id = e.mouse ? kMouseId : e.finger;
  switch (e.phase) {
    case TouchEvent::Phase::Down: touchDown(id, e.position); break;
    case TouchEvent::Phase::Move: touchMove(id, e.position); break;
    case TouchEvent::Phase::Up: touchUp(id, e.position, false); break;
  }
}

void InputDevices::onText(const TextEvent& e) {
  // Text still being composed goes to the editing sink with its cursor, finished text to the text
  // sink. With no sink set it is dropped.
  if (e.composing) {
    if (editingSink_) editingSink_(e.text(), e.cursor);
  } else if (textSink_) {
    textSink_(e.text());
  }
}

void InputDevices::onControllerDevice(const ControllerDeviceEvent& e) {
  // `device` means two things, as in SDL's own events: a joystick index when added, an instance id
  // when removed.
  if (e.added) openController(e.device);
  else closeController(e.device);
}

void InputDevices::onControllerButton(const ControllerButtonEvent& e) {
  // The d-pad is the arrow keys too, so it moves the menus' focus as they do.
  const auto key = [&](int code) { e.down ? state_.keyDown(code) : state_.keyUp(code); };
  switch (e.button) {
    case ControllerButton::DpadUp: key(keys::kUp); break;
    case ControllerButton::DpadDown: key(keys::kDown); break;
    case ControllerButton::DpadLeft: key(keys::kLeft); break;
    case ControllerButton::DpadRight: key(keys::kRight); break;
    default: break;
  }
  switch (e.button) {
    // A release clears dpad_ only if that side still holds it. Left down, right down, left up
    // gives -1, 1, 1; letting go of right then gives 0.
    case ControllerButton::DpadLeft: dpad_ = e.down ? -1 : (dpad_ == -1 ? 0 : dpad_); break;
    case ControllerButton::DpadRight: dpad_ = e.down ? 1 : (dpad_ == 1 ? 0 : dpad_); break;
    // Start pauses and resumes like the space bar; A confirms, B goes back.
    case ControllerButton::Start: e.down ? state_.keyDown(keys::kSpace) : state_.keyUp(keys::kSpace); break;
    case ControllerButton::A: e.down ? state_.keyDown(keys::kReturn) : state_.keyUp(keys::kReturn); break;
    case ControllerButton::B: e.down ? state_.keyDown(keys::kEscape) : state_.keyUp(keys::kEscape); break;
    default: break;
  }
  updateStickAxis();
}

void InputDevices::onControllerAxis(const ControllerAxisEvent& e) {
  if (e.axis != ControllerAxis::LeftX) return;
  stickX_ = e.value;
  updateStickAxis();
}

void InputDevices::onSensor(const SensorEvent& e) {
  if (!accelerometer_ || e.sensor != SDL_SensorGetInstanceID(accelerometer_)) return;
  const float data[3] = {e.value.x, e.value.y, e.value.z};
  // Kept here until beginFrame() publishes it, so of several readings between two frames the last
  // one counts.
  acceleration_ = accelerationFromSensor(data);
}

// Each call moves every touch on by one phase, so it belongs once in a frame; a second call would
// overwrite a Began or Ended before the game had seen it.
void InputDevices::beginFrame() {
  state_.screenWidth = drawable_.x;
  state_.screenHeight = drawable_.y;
  state_.hasAccelerometer = accelerometer_ != nullptr;
  if (accelerometer_) state_.acceleration = acceleration_;

  // Capacity is reserved once, so the per-frame rebuild does not allocate.
  state_.touches.reserve(kMaxTouches);
  state_.touches.clear();
  for (TrackedTouch& t : touches_) {
    if (!t.used) continue;
    Touch out;
    out.fingerId = t.fingerId;
    out.position = t.position;
    if (t.began) out.phase = TouchPhase::Began;
    else if (t.ended) out.phase = TouchPhase::Ended;
    else if (t.moved) out.phase = TouchPhase::Moved;
    else out.phase = TouchPhase::Stationary;
    state_.touches.push_back(out);
    // A touch that began and ended between two frames is seen as Began now and Ended next frame.
    if (t.began) {
      t.began = false;
      // Began already reports the latest position, so an earlier move is not announced again as
      // Moved.
      t.moved = false;
    } else if (t.ended) {
      // The slot is freed only now that Ended has been reported.
      t = TrackedTouch{};
    } else {
      t.moved = false;
    }
  }
}

// Ended touches are passed over: their slot just waits for beginFrame(), and the same finger or
// mouse pressing again before then gets a slot of its own.
InputDevices::TrackedTouch* InputDevices::findTouch(long long deviceId) {
  for (TrackedTouch& t : touches_)
    if (t.used && !t.ended && t.deviceId == deviceId) return &t;
  return nullptr;
}

InputDevices::TrackedTouch* InputDevices::addTouch(long long deviceId, glm::vec2 position) {
  for (TrackedTouch& t : touches_) {
    if (t.used) continue;
    t = TrackedTouch{};
    t.used = true;
    t.deviceId = deviceId;
    // The mouse is finger 0 on every press; a finger takes the next number each time, even if its
    // device id was seen before.
    t.fingerId = deviceId == kMouseId ? 0 : nextFingerId_++;
    t.position = position;
    t.began = true;
    return &t;
  }
  return nullptr;  // more fingers than anyone plays with
}

void InputDevices::touchDown(long long deviceId, glm::vec2 position) {
  if (findTouch(deviceId)) return;
  // With all slots taken the press is dropped without a pointer event, and the finger's later
  // moves and release find no touch and do nothing.
  if (TrackedTouch* t = addTouch(deviceId, position)) emitPointer(PointerEvent::Kind::Down, t->fingerId, position);
}

void InputDevices::touchMove(long long deviceId, glm::vec2 position) {
  if (TrackedTouch* t = findTouch(deviceId)) {
    t->position = position;
    t->moved = true;
    emitPointer(PointerEvent::Kind::Move, t->fingerId, position);
  }
}

// In the frame's touch list a cancelled touch looks like any ended one; only the pointer event
// tells them apart.
void InputDevices::touchUp(long long deviceId, glm::vec2 position, bool cancelled) {
  if (TrackedTouch* t = findTouch(deviceId)) {
    t->position = position;
    t->ended = true;
    emitPointer(cancelled ? PointerEvent::Kind::Cancel : PointerEvent::Kind::Up, t->fingerId, position);
  }
}

void InputDevices::emitPointer(PointerEvent::Kind kind, int id, glm::vec2 position) {
  if (pointerSink_) pointerSink_({kind, id, position});
}

void InputDevices::openController(int joystickIndex) {
  // Joysticks that SDL has no controller mapping for are skipped.
  if (!SDL_IsGameController(joystickIndex)) return;
  SDL_GameController* c = SDL_GameControllerOpen(joystickIndex);
  if (!c) {
    log::warn("could not open game controller {}: {}", joystickIndex, SDL_GetError());
    return;
  }
  // The index shifts as devices come and go, while the instance id stays with the device, so the
  // id shows whether it is already open.
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
  for (SDL_GameController* existing : controllers_)
    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(existing)) == id) {
      SDL_GameControllerClose(c);  // already open; SDL counts the references
      return;
    }
  controllers_.push_back(c);
  log::info("game controller connected: {}", SDL_GameControllerName(c) ? SDL_GameControllerName(c) : "unnamed");
}

void InputDevices::closeController(int instanceId) {
  std::erase_if(controllers_, [instanceId](SDL_GameController* c) {
    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) != instanceId) return false;
    SDL_GameControllerClose(c);
    return true;
  });
  // A stick held over while the last controller is unplugged would otherwise go on steering.
  if (controllers_.empty()) {
    stickX_ = 0.0f;
    dpad_ = 0;
    updateStickAxis();
  }
}

// The d-pad wins over the stick. Beyond the dead zone the stick is rescaled to start from 0 and
// still reach 1: with a dead zone of 0.2, 0.6 would give (0.6 - 0.2) / 0.8 = 0.5, and -1 stays -1.
void InputDevices::updateStickAxis() {
  float v = 0.0f;
  if (dpad_ != 0) v = static_cast<float>(dpad_);
  else if (std::abs(stickX_) > kStickDeadZone)
    v = std::copysign((std::abs(stickX_) - kStickDeadZone) / (1.0f - kStickDeadZone), stickX_);
  if (v != 0.0f) {
    state_.setAxis("Horizontal", v);
    // Without this flag, each event from a resting stick would wipe an axis value set by something
    // else.
    axisFromController_ = true;
  } else if (axisFromController_) {
    // Hand the axis back to the keyboard (and the console) once the stick rests.
    state_.clearAxis("Horizontal");
    axisFromController_ = false;
  }
}

void InputDevices::openAccelerometer() {
  for (int i = 0; i < SDL_NumSensors(); ++i) {
    if (SDL_SensorGetDeviceType(i) != SDL_SENSOR_ACCEL) continue;
    // The first accelerometer that opens is used; one that fails is passed over for the next. If
    // none opens, beginFrame() reports that there is no accelerometer.
    accelerometer_ = SDL_SensorOpen(i);
    if (accelerometer_) {
      log::info("accelerometer: {}", SDL_SensorGetName(accelerometer_) ? SDL_SensorGetName(accelerometer_) : "unnamed");
      return;
    }
  }
}

}  // namespace engine::input

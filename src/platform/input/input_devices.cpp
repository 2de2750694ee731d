#include "platform/input/input_devices.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/log.h"

namespace engine::input {
namespace {
constexpr long long kMouseId = std::numeric_limits<long long>::min();
constexpr int kReturnKey = 13;
}  // namespace

glm::vec3 accelerationFromSensor(const float data[3]) {
  return -glm::vec3(data[0], data[1], data[2]) / SDL_STANDARD_GRAVITY;
}

InputDevices::InputDevices(InputState& state) : state_(state) {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) log::warn("no game controller support: {}", SDL_GetError());
  if (SDL_InitSubSystem(SDL_INIT_SENSOR) == 0) openAccelerometer();
  controllers_.reserve(4);
  // Controllers present at start-up arrive as SDL_CONTROLLERDEVICEADDED events too.
}

InputDevices::~InputDevices() {
  for (SDL_GameController* c : controllers_) SDL_GameControllerClose(c);
  if (accelerometer_) SDL_SensorClose(accelerometer_);
  if (SDL_WasInit(SDL_INIT_SENSOR)) SDL_QuitSubSystem(SDL_INIT_SENSOR);
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  if (axisFromController_) state_.clearAxis("Horizontal");
}

void InputDevices::setScreen(glm::ivec2 drawableSize, glm::ivec2 windowSize) {
  drawable_ = glm::max(drawableSize, glm::ivec2(1));
  window_ = glm::max(windowSize, glm::ivec2(1));
}

glm::vec2 InputDevices::fromWindow(int x, int y) const {
  const glm::vec2 scale = glm::vec2(drawable_) / glm::vec2(window_);
  return {static_cast<float>(x) * scale.x, static_cast<float>(drawable_.y) - static_cast<float>(y) * scale.y};
}

glm::vec2 InputDevices::fromNormalised(float x, float y) const {
  return {x * static_cast<float>(drawable_.x), (1.0f - y) * static_cast<float>(drawable_.y)};
}

void InputDevices::onEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
      if (!e.key.repeat) state_.keyDown(e.key.keysym.sym);
      break;
    case SDL_KEYUP:
      state_.keyUp(e.key.keysym.sym);
      break;
    case SDL_TEXTINPUT:
      if (textSink_) textSink_(e.text.text);
      break;
    case SDL_TEXTEDITING:
      if (editingSink_) editingSink_(e.edit.text, e.edit.start);
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
        touchDown(kMouseId, fromWindow(e.button.x, e.button.y));
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID && (e.motion.state & SDL_BUTTON_LMASK))
        touchMove(kMouseId, fromWindow(e.motion.x, e.motion.y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
        touchUp(kMouseId, fromWindow(e.button.x, e.button.y), false);
      break;
    case SDL_FINGERDOWN:
      touchDown(e.tfinger.fingerId, fromNormalised(e.tfinger.x, e.tfinger.y));
      break;
    case SDL_FINGERMOTION:
      touchMove(e.tfinger.fingerId, fromNormalised(e.tfinger.x, e.tfinger.y));
      break;
    case SDL_FINGERUP:
      touchUp(e.tfinger.fingerId, fromNormalised(e.tfinger.x, e.tfinger.y), false);
      break;
    case SDL_CONTROLLERDEVICEADDED:
      openController(e.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      closeController(e.cdevice.which);
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
        stickX_ = std::clamp(static_cast<float>(e.caxis.value) / 32767.0f, -1.0f, 1.0f);
        updateStickAxis();
      }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
      switch (e.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: dpad_ = down ? -1 : (dpad_ == -1 ? 0 : dpad_); break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: dpad_ = down ? 1 : (dpad_ == 1 ? 0 : dpad_); break;
        // Start pauses and resumes like the space bar; A confirms, B goes back.
        case SDL_CONTROLLER_BUTTON_START: down ? state_.keyDown(keys::kSpace) : state_.keyUp(keys::kSpace); break;
        case SDL_CONTROLLER_BUTTON_A: down ? state_.keyDown(kReturnKey) : state_.keyUp(kReturnKey); break;
        case SDL_CONTROLLER_BUTTON_B: down ? state_.keyDown(keys::kEscape) : state_.keyUp(keys::kEscape); break;
        default: break;
      }
      updateStickAxis();
      break;
    }
    case SDL_SENSORUPDATE:
      if (accelerometer_ && e.sensor.which == SDL_SensorGetInstanceID(accelerometer_)) {
        acceleration_ = accelerationFromSensor(e.sensor.data);
      }
      break;
    default:
      break;
  }
}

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
      t.moved = false;
    } else if (t.ended) {
      t = TrackedTouch{};
    } else {
      t.moved = false;
    }
  }
}

InputDevices::TrackedTouch* InputDevices::findTouch(long long sdlId) {
  for (TrackedTouch& t : touches_)
    if (t.used && !t.ended && t.sdlId == sdlId) return &t;
  return nullptr;
}

InputDevices::TrackedTouch* InputDevices::addTouch(long long sdlId, glm::vec2 position) {
  for (TrackedTouch& t : touches_) {
    if (t.used) continue;
    t = TrackedTouch{};
    t.used = true;
    t.sdlId = sdlId;
    t.fingerId = sdlId == kMouseId ? 0 : nextFingerId_++;
    t.position = position;
    t.began = true;
    return &t;
  }
  return nullptr;  // more fingers than anyone plays with
}

void InputDevices::touchDown(long long sdlId, glm::vec2 position) {
  if (findTouch(sdlId)) return;
  if (TrackedTouch* t = addTouch(sdlId, position)) emitPointer(PointerEvent::Kind::Down, t->fingerId, position);
}

void InputDevices::touchMove(long long sdlId, glm::vec2 position) {
  if (TrackedTouch* t = findTouch(sdlId)) {
    t->position = position;
    t->moved = true;
    emitPointer(PointerEvent::Kind::Move, t->fingerId, position);
  }
}

void InputDevices::touchUp(long long sdlId, glm::vec2 position, bool cancelled) {
  if (TrackedTouch* t = findTouch(sdlId)) {
    t->position = position;
    t->ended = true;
    emitPointer(cancelled ? PointerEvent::Kind::Cancel : PointerEvent::Kind::Up, t->fingerId, position);
  }
}

void InputDevices::emitPointer(PointerEvent::Kind kind, int id, glm::vec2 position) {
  if (pointerSink_) pointerSink_({kind, id, position});
}

void InputDevices::openController(int joystickIndex) {
  if (!SDL_IsGameController(joystickIndex)) return;
  SDL_GameController* c = SDL_GameControllerOpen(joystickIndex);
  if (!c) {
    log::warn("could not open game controller {}: {}", joystickIndex, SDL_GetError());
    return;
  }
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
  if (controllers_.empty()) {
    stickX_ = 0.0f;
    dpad_ = 0;
    updateStickAxis();
  }
}

void InputDevices::updateStickAxis() {
  float v = 0.0f;
  if (dpad_ != 0) v = static_cast<float>(dpad_);
  else if (std::abs(stickX_) > kStickDeadZone)
    v = std::copysign((std::abs(stickX_) - kStickDeadZone) / (1.0f - kStickDeadZone), stickX_);
  if (v != 0.0f) {
    state_.setAxis("Horizontal", v);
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
    accelerometer_ = SDL_SensorOpen(i);
    if (accelerometer_) {
      log::info("accelerometer: {}", SDL_SensorGetName(accelerometer_) ? SDL_SensorGetName(accelerometer_) : "unnamed");
      return;
    }
  }
}

}  // namespace engine::input

#pragma once
// The platform's input devices, fed the frame's engine events: keys by key code (space is 32), the
// "Horizontal" axis from a game controller's left stick and d-pad (the keyboard's comes from the
// input state itself), touches from fingers with the mouse as one more touch, the accelerometer
// where one exists, the screen size, and pointer events for the UI. It opens the controllers and
// the accelerometer itself.
#include <glm/glm.hpp>

#include <array>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/core/input.h"
#include "platform/input/input_event.h"
#include "platform/input/pointer_event.h"

struct _SDL_GameController;
struct _SDL_Sensor;

namespace engine::input {

// An accelerometer reading from SDL (m/s², gravity pointing away from the ground) in the game's
// units of g with gravity pointing down: lying flat face up reads (0, 0, −1).
[[nodiscard]] glm::vec3 accelerationFromSensor(const float data[3]);

class InputDevices {
 public:
  // `openNow` false: the game controllers and the accelerometer start at openDevices() instead (a
  // launch does so after its first frame: scanning the devices takes a while).
  explicit InputDevices(InputState& state, bool openNow = true);
  ~InputDevices();
  // Starts SDL's game controllers and sensors; does nothing the second time.
  void openDevices();
  InputDevices(const InputDevices&) = delete;
  InputDevices& operator=(const InputDevices&) = delete;

  // Applies one of the frame's events; window events are not for it and pass unseen.
  void handle(const Event& event);
  // Writes this frame's touches, screen size and acceleration into the input state. Call once per
  // frame after the events were pumped and before the scene's frame.
  void beginFrame();

  // The drawable size in pixels the frame reports to the game.
  void setScreen(glm::ivec2 drawableSize);
  void setPointerSink(PointerSink sink) { pointerSink_ = std::move(sink); }
  void setTextSink(std::function<void(std::string_view)> sink) { textSink_ = std::move(sink); }
  // The IME's composition in progress and the cursor within it.
  void setEditingSink(std::function<void(std::string_view, int)> sink) { editingSink_ = std::move(sink); }

  static constexpr float kStickDeadZone = 0.2f;
  static constexpr int kMaxTouches = 10;

 private:
  struct TrackedTouch {
    bool used = false;
    long long deviceId = 0;
    int fingerId = 0;
    glm::vec2 position{0.0f};
    bool began = false;  // went down since the last frame
    bool moved = false;
    bool ended = false;  // lifted since the last frame
  };
  void onKey(const KeyEvent& e);
  void onTouch(const TouchEvent& e);
  void onText(const TextEvent& e);
  void onControllerDevice(const ControllerDeviceEvent& e);
  void onControllerButton(const ControllerButtonEvent& e);
  void onControllerAxis(const ControllerAxisEvent& e);
  void onSensor(const SensorEvent& e);
  TrackedTouch* findTouch(long long deviceId);
  TrackedTouch* addTouch(long long deviceId, glm::vec2 position);
  void touchDown(long long deviceId, glm::vec2 position);
  void touchMove(long long deviceId, glm::vec2 position);
  void touchUp(long long deviceId, glm::vec2 position, bool cancelled);
  void openController(int joystickIndex);
  void closeController(int instanceId);
  void updateStickAxis();
  void openAccelerometer();
  void emitPointer(PointerEvent::Kind kind, int id, glm::vec2 position);

  InputState& state_;
  glm::ivec2 drawable_{720, 1280};
  std::array<TrackedTouch, kMaxTouches> touches_{};
  int nextFingerId_ = 1;
  std::vector<_SDL_GameController*> controllers_;
  float stickX_ = 0.0f;
  int dpad_ = 0;  // −1, 0 or 1
  bool axisFromController_ = false;
  _SDL_Sensor* accelerometer_ = nullptr;
  bool devicesOpen_ = false;
  glm::vec3 acceleration_{0.0f, 0.0f, -1.0f};
  PointerSink pointerSink_;
  std::function<void(std::string_view)> textSink_;
  std::function<void(std::string_view, int)> editingSink_;
};

}  // namespace engine::input

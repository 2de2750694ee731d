#pragma once
// This frame's input state, filled by the platform (window events, the console) between frames.
#include <glm/glm.hpp>

#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  glm::vec2 position{0.0f};  // pixels, origin bottom left
  TouchPhase phase = TouchPhase::Began;
};

// Key codes: printable keys use their ASCII value (space is 32), others the platform's codes.
namespace keys {
inline constexpr int kSpace = 32;
inline constexpr int kEscape = 27;
inline constexpr int kLeft = 0x40000050;
inline constexpr int kRight = 0x4000004F;
inline constexpr int kUp = 0x40000052;
inline constexpr int kDown = 0x40000051;
inline constexpr int kReturn = 13;
inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kDelete = 127;
inline constexpr int kHome = 0x4000004A;
inline constexpr int kEnd = 0x4000004D;
inline constexpr int kKeypadEnter = 0x40000058;
inline constexpr int kF11 = 0x40000044;
}  // namespace keys

class InputState {
 public:
  InputState();

  // Queue events for the next frame; `keyPress` goes down next frame and up the one after.
  void keyDown(int code);
  void keyUp(int code);
  void keyPress(int code);
  void setAxis(const std::string& name, float value) { axisOverride_[name] = value; }
  void clearAxis(const std::string& name) { axisOverride_.erase(name); }

  // Applies queued events; called once at the start of a frame.
  void beginFrame();

  [[nodiscard]] bool getKey(int code) const { return held_.contains(code); }
  [[nodiscard]] bool getKeyDown(int code) const { return pressed_.contains(code); }
  [[nodiscard]] bool getKeyUp(int code) const { return released_.contains(code); }
  // A key change as it reached the game.
  struct KeyChange {
    int code;
    bool down;
  };
  // The key changes the last `beginFrame` applied, in order (a recorder's view of this frame).
  [[nodiscard]] const std::vector<KeyChange>& appliedKeys() const { return applied_; }
  [[nodiscard]] const std::unordered_map<std::string, float>& axisOverrides() const { return axisOverride_; }

  // "Horizontal": an override (console, tests, gamepad) wins, else Left/Right and A/D.
  [[nodiscard]] float getAxis(const std::string& name) const;

  // Touches and the device, written directly by the platform before a frame.
  std::vector<Touch> touches;
  glm::vec3 acceleration{0.0f, 0.0f, -1.0f};
  int screenWidth = 720;
  int screenHeight = 1280;
  bool hasAccelerometer = false;

 private:
  using Event = KeyChange;
  // The few keys down at a time, in a list that keeps its room: a key press allocates nothing.
  class KeySet {
   public:
    KeySet() { codes_.reserve(16); }
    [[nodiscard]] bool contains(int code) const;
    bool insert(int code);  // false when it was there
    bool erase(int code);   // false when it was not
    void clear() { codes_.clear(); }

   private:
    std::vector<int> codes_;
  };
  std::vector<Event> next_;
  std::vector<Event> afterNext_;
  std::vector<Event> applied_;
  KeySet held_, pressed_, released_;
  std::unordered_map<std::string, float> axisOverride_;
};

}  // namespace engine

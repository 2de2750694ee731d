/*
 * Turns queued key events into key state that holds still for a frame. Events wait in next_ until
 * beginFrame applies them to the held set and works out which keys went down or up; getAxis then
 * builds its value from the held keys unless an override is set.
 */
#include "platform/core/input.h"

#include <algorithm>

namespace engine {

InputState::InputState() {
  next_.reserve(16);
  afterNext_.reserve(16);
  applied_.reserve(16);
}

bool InputState::KeySet::contains(int code) const {
  return std::find(codes_.begin(), codes_.end(), code) != codes_.end();
}

bool InputState::KeySet::insert(int code) {
  if (contains(code)) return false;
  codes_.push_back(code);
  return true;
}

bool InputState::KeySet::erase(int code) {
  const auto it = std::find(codes_.begin(), codes_.end(), code);
  if (it == codes_.end()) return false;
  codes_.erase(it);
  return true;
}

void InputState::keyDown(int code) { next_.push_back({code, true}); }
void InputState::keyUp(int code) { next_.push_back({code, false}); }
void InputState::keyPress(int code) {
  next_.push_back({code, true});
  afterNext_.push_back({code, false});
}

void InputState::beginFrame() {
  pressed_.clear();
  released_.clear();
  applied_.assign(next_.begin(), next_.end());
  for (const Event& e : next_) {
    if (e.down) {
      // A repeated down for a key already held changes nothing in held_, so it does not count as a
      // new press.
      if (held_.insert(e.code)) pressed_.insert(e.code);
    } else if (held_.erase(e.code)) {
      released_.insert(e.code);
    }
  }
  // The releases queued by keyPress become the next frame's events, so such a key is held for one
  // frame unless another event changes it. The swap and clear keep both lists' room.
  next_.swap(afterNext_);
  afterNext_.clear();
}

float InputState::getAxis(const std::string& name) const {
  if (auto it = axisOverride_.find(name); it != axisOverride_.end()) return it->second;
  if (name == "Horizontal") {
    float v = 0.0f;
    if (getKey(keys::kLeft) || getKey('a')) v -= 1.0f;
    if (getKey(keys::kRight) || getKey('d')) v += 1.0f;
    return std::clamp(v, -1.0f, 1.0f);
  }
  if (name == "Vertical") {
    float v = 0.0f;
    if (getKey(keys::kDown) || getKey('s')) v -= 1.0f;
    if (getKey(keys::kUp) || getKey('w')) v += 1.0f;
    return std::clamp(v, -1.0f, 1.0f);
  }
  return 0.0f;
}

}  // namespace engine

#pragma once
// Pointer events for the UI event system, in drawable pixels with the origin at the bottom left.
#include <glm/glm.hpp>

#include <functional>

namespace engine::input {

struct PointerEvent {
  enum class Kind { Down, Move, Up, Cancel };
  Kind kind = Kind::Down;
  int pointerId = 0;  // the mouse is pointer 0; fingers count from 1 upwards
  glm::vec2 position{0.0f};
};

using PointerSink = std::function<void(const PointerEvent&)>;

}  // namespace engine::input

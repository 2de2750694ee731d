#pragma once
// Pointer event handlers: a component that derives from one of these receives that event when
// the event system routes it to the component's node.
#include <glm/glm.hpp>

namespace engine {
class Node;
}

namespace engine::ui {

struct PointerEvent {
  glm::vec2 position{0.0f};  // canvas units, origin bottom left
  int pointerId = 0;
  Node* target = nullptr;    // the node whose handlers receive the event
  Node* hit = nullptr;       // the element under the pointer (null after it moved off)
};

class PointerDownHandler {
 public:
  virtual ~PointerDownHandler() = default;
  virtual void onPointerDown(const PointerEvent& event) = 0;
};

class PointerUpHandler {
 public:
  virtual ~PointerUpHandler() = default;
  virtual void onPointerUp(const PointerEvent& event) = 0;
};

class PointerClickHandler {
 public:
  virtual ~PointerClickHandler() = default;
  virtual void onPointerClick(const PointerEvent& event) = 0;
};

// Moves of a pointer that went down on this node, until it goes up.
class PointerDragHandler {
 public:
  virtual ~PointerDragHandler() = default;
  virtual void onPointerDrag(const PointerEvent& event) = 0;
};

}  // namespace engine::ui

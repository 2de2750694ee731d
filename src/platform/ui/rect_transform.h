#pragma once
// UI rectangles: a node's place and size relative to its parent's rectangle, given by anchors,
// pivot, anchored position and size delta. The node's local position is the truth (animating
// it moves the rectangle); the anchored position is derived from it, and resizing a parent keeps
// every child's anchored position.
#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace engine::ui {

struct Rect {
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};
  [[nodiscard]] glm::vec2 size() const { return max - min; }
  [[nodiscard]] glm::vec2 centre() const { return (min + max) * 0.5f; }
  [[nodiscard]] bool contains(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

class RectTransform : public ComponentOf<RectTransform> {
 public:
  [[nodiscard]] std::string_view typeName() const override { return "RectTransform"; }

  [[nodiscard]] glm::vec2 anchorMin() const { return anchorMin_; }
  [[nodiscard]] glm::vec2 anchorMax() const { return anchorMax_; }
  [[nodiscard]] glm::vec2 pivot() const { return pivot_; }
  [[nodiscard]] glm::vec2 sizeDelta() const { return sizeDelta_; }
  void setAnchors(glm::vec2 min, glm::vec2 max);
  void setPivot(glm::vec2 pivot);
  void setSizeDelta(glm::vec2 sizeDelta);

  // The pivot's offset from the anchor reference point (the anchors' point at the pivot's
  // proportions within the parent's rectangle).
  [[nodiscard]] glm::vec2 anchoredPosition() const;
  void setAnchoredPosition(glm::vec2 position);

  // Size of the rectangle: size delta plus the anchors' share of the parent's size.
  [[nodiscard]] glm::vec2 size() const;
  // The rectangle in the node's local units, relative to the pivot (the node's origin).
  [[nodiscard]] Rect rect() const { const glm::vec2 s = size(); return {-pivot_ * s, (glm::vec2(1.0f) - pivot_) * s}; }

  // Conveniences for content: fill the parent with margins, or sit at an anchor.
  void stretch(float left = 0.0f, float bottom = 0.0f, float right = 0.0f, float top = 0.0f);
  void place(glm::vec2 anchor, glm::vec2 size, glm::vec2 position = glm::vec2(0.0f), glm::vec2 pivot = glm::vec2(-1.0f));

  // The parent's rectangle size (0 for the canvas root).
  [[nodiscard]] glm::vec2 parentSize() const;

 private:
  friend class Canvas;
  [[nodiscard]] glm::vec2 anchorReference() const;
  void setDrivenSize(glm::vec2 size);
  // Keeps every child's anchored position while this rectangle's size changes in `change`.
  template <typename F>
  void resizeKeepingChildren(F&& change);

  glm::vec2 anchorMin_{0.5f};
  glm::vec2 anchorMax_{0.5f};
  glm::vec2 pivot_{0.5f};
  glm::vec2 sizeDelta_{100.0f, 100.0f};
  glm::vec2 drivenSize_{-1.0f};  // set by a canvas on its own node
};

}  // namespace engine::ui

/*
 * Turns pointer positions and key steps into a value and places the fill and handle to match.
 * Pointer, step and code changes all pass through setValueWithoutNotify, which limits the value
 * and lays out the children before any listener hears of it.
 */
#include "platform/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/node.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace engine::ui {

float Slider::clampValue(float v) const {
  // The limits may be given in reverse for a slider that falls to the right; std::clamp needs them
  // in order.
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  if (!std::isfinite(v)) v = lo;
  v = std::clamp(v, lo, hi);
  return wholeNumbers ? std::round(v) : v;
}

float Slider::normalisedValue() const {
  // The signed span serves a reversed range too: from 10 to 0, a value of 7 gives -3 / -10 = 0.3.
  // An empty range gives 0 instead of dividing by zero.
  const float span = maxValue - minValue;
  return span == 0.0f ? 0.0f : std::clamp((value_ - minValue) / span, 0.0f, 1.0f);
}

void Slider::setValueWithoutNotify(float v) {
  value_ = clampValue(v);
  layout();
}

void Slider::setValue(float v) {
  const float old = value_;
  setValueWithoutNotify(v);
  // Compared after clamping, so dragging on past an end does not notify again.
  if (value_ == old) return;
  const auto listeners = listeners_;
  for (const auto& l : listeners) l(value_);
}

bool Slider::step(int direction) {
  if (!isInteractable() || direction == 0) return false;
  // From a value between steps the first press lands on the step grid.
  const float steps = (value_ - minValue) / stepSize;
  // With steps of 0.1 from 0, a value of 0.25 is 2.5 steps: right goes to 3 (0.3), left to 2
  // (0.2). The slack makes 2.99999 count as 3, so a press from 0.3 moves on instead of landing
  // there again.
  const float target = direction > 0 ? std::floor(steps + 1e-4f) + 1.0f : std::ceil(steps - 1e-4f) - 1.0f;
  setValue(minValue + target * stepSize);
  return true;
}

void Slider::onPointerDown(const PointerEvent& event) {
  Selectable::onPointerDown(event);
  followPointer(event);
}

void Slider::onPointerDrag(const PointerEvent& event) { followPointer(event); }

void Slider::followPointer(const PointerEvent& event) {
  if (!isInteractable()) return;
  const Canvas* canvas = canvasOf(node());
  const auto* rt = node().getComponent<RectTransform>();
  if (!canvas || !rt) return;
  // The pointer in the slider's own units (a flat slider: its panel has finished swinging).
  const glm::vec4 local = glm::inverse(canvas->nodeToCanvas(node())) * glm::vec4(event.position, 0.0f, 1.0f);
  const Rect r = rt->rect();
  const float width = r.size().x;
  if (width <= 0.0f) return;
  // The rectangle is relative to the pivot: 200 wide with pivot 0.5 starts at -100, so a local x
  // of 50 gives 0.75.
  const float t = std::clamp((local.x - r.min.x) / width, 0.0f, 1.0f);
  setValue(minValue + t * (maxValue - minValue));
}

void Slider::layout() {
  const float t = normalisedValue();
  if (Node* fill = node().find("Fill"))
    if (auto* rt = fill->getComponent<RectTransform>()) {
      rt->setAnchors({0.0f, 0.0f}, {t, 1.0f});
      // With no size delta the fill's width is exactly t times the track's width.
      rt->setSizeDelta({0.0f, 0.0f});
      rt->setAnchoredPosition({0.0f, 0.0f});
    }
  if (Node* handle = node().find("Handle"))
    if (auto* rt = handle->getComponent<RectTransform>()) {
      // Both anchors meet at one point, so the handle keeps its own size and only moves.
      rt->setAnchors({t, 0.5f}, {t, 0.5f});
      rt->setAnchoredPosition({0.0f, 0.0f});
    }
}

}  // namespace engine::ui

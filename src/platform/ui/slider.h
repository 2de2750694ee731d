#pragma once
// A horizontal slider: a track (the node's own image), a "Fill" child stretched from the left edge
// to the value and a "Handle" child sitting on it. A tap or a drag puts the value under the
// pointer; focused, left and right step it.
#include <functional>
#include <vector>

#include "platform/ui/selectable.h"

namespace engine::ui {

class Slider : public ComponentOf<Slider, Selectable>, public PointerDragHandler {
 public:
  [[nodiscard]] std::string_view typeName() const override { return "Slider"; }

  float minValue = 0.0f;
  float maxValue = 1.0f;
  float stepSize = 0.1f;     // one key press
  bool wholeNumbers = false;  // values snap to whole numbers

  [[nodiscard]] float value() const { return value_; }
  // Clamped (and snapped); listeners run when it changed.
  void setValue(float value);
  // As setValue, without telling the listeners (the game showing a stored value).
  void setValueWithoutNotify(float value);
  // 0 at the minimum, 1 at the maximum.
  [[nodiscard]] float normalisedValue() const;

  void addValueListener(std::function<void(float)> listener) { listeners_.push_back(std::move(listener)); }

  void onPointerDown(const PointerEvent& event) override;
  void onPointerDrag(const PointerEvent& event) override;
  bool step(int direction) override;
  void Awake() override { layout(); }

 private:
  [[nodiscard]] float clampValue(float v) const;
  void followPointer(const PointerEvent& event);
  void layout();

  float value_ = 0.0f;
  std::vector<std::function<void(float)>> listeners_;
};

}  // namespace engine::ui

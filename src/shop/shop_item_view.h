#pragma once
// One ball of the shop's list. A tap opens it: it grows and shows its "desc" panel, whose buy and
// close controls take taps once the growth has finished.
#include <cstdint>
#include <string_view>

#include "platform/core/component.h"
#include "platform/ui/pointer.h"

namespace engine::ui {
class UIGroup;
}

class shopItemView : public engine::ComponentOf<shopItemView>, public engine::ui::PointerClickHandler {
 public:
  static constexpr float kOpenScale = 1.2f;
  static constexpr float kScaleSeconds = 0.2f;

  // The price, set by the shop's redraw; −1 until the first.
  std::int32_t cost = -1;

  // Opens this item, closing the one open before.
  void OnPointerClick(const engine::ui::PointerEvent& event);
  // Opens or closes the item's look. Any scale animation still running stops first, without its
  // completion.
  void control(bool open);

  void onPointerClick(const engine::ui::PointerEvent& event) override { OnPointerClick(event); }
  [[nodiscard]] std::string_view typeName() const override { return "shopItemView"; }

 private:
  [[nodiscard]] engine::ui::UIGroup* desc() const;
};

#pragma once
// A button's squash and bounce: smaller while pressed, a small overshoot on release, then back.
#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/ui/pointer.h"

class buttonPressAnim : public engine::ComponentOf<buttonPressAnim>,
                        public engine::ui::PointerDownHandler,
                        public engine::ui::PointerUpHandler {
 public:
  glm::vec3 oriScale{1.0f};

  void Awake() override;
  void onPointerDown(const engine::ui::PointerEvent& event) override;
  void onPointerUp(const engine::ui::PointerEvent& event) override;
  [[nodiscard]] std::string_view typeName() const override { return "buttonPressAnim"; }
};

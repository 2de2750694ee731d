#pragma once
// The main menu's intro, played once per life of the menu: the logo shrinks into place, then the
// start button and then the exit button slide in from the left while fading in.
#include <glm/glm.hpp>

#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"

namespace engine::ui {
class Image;
class UIGroup;
}  // namespace engine::ui

class MainMenuAnim : public engine::ComponentOf<MainMenuAnim> {
 public:
  engine::Handle<engine::ui::Image> LogoImage;
  engine::Handle<engine::ui::UIGroup> StartButtonCG;
  engine::Handle<engine::ui::UIGroup> ExitButtonCG;
  // The buttons' local positions before the intro moves them, start button first.
  std::vector<glm::vec3> ButtonCGOriPos;

  void Awake() override;
  [[nodiscard]] std::string_view typeName() const override { return "MainMenuAnim"; }

  static constexpr glm::vec3 kLogoScale{0.6f, 0.6f, 0.6f};
  static constexpr glm::vec3 kLogoPosition{0.0f, 115.0f, 0.0f};

 private:
  void loadAnim();
};

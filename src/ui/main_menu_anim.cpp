/*
 * Plays a chained intro in which each stage starts from the completion of the previous stage's
 * move. Awake parks both buttons 100 units to the left and animates the logo for 0.6 seconds, then
 * loadAnim brings the buttons back one after the other, 0.3 seconds each, 1.2 seconds in total.
 */
#include "ui/main_menu_anim.h"

#include "platform/core/node.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_animator.h"
#include "platform/ui/ui_group.h"
#include "ui/component_at.h"

using Varnel::Kestrune::componentAt;

void MainMenuAnim::Awake() {
  LogoImage = componentAt<engine::ui::Image>(node(), "Panel/LogoImage");
  StartButtonCG = componentAt<engine::ui::UIGroup>(node(), "Panel/StartButton");
  ExitButtonCG = componentAt<engine::ui::UIGroup>(node(), "Panel/ExitButton");
  if (!StartButtonCG || !ExitButtonCG || !LogoImage) return;

  // Must be read before the shift below; loadAnim uses index 0 for start and 1 for exit. A button
  // at x = 40 waits at -60 and returns to 40.
  ButtonCGOriPos.push_back(StartButtonCG->node().localPosition());
  ButtonCGOriPos.push_back(ExitButtonCG->node().localPosition());
  for (auto* g : {StartButtonCG.get(), ExitButtonCG.get()})
    g->node().setLocalPosition(g->node().localPosition() - glm::vec3(100.0f, 0.0f, 0.0f));

  auto& anim = engine::ui::UIAnimator::of(scene());
  engine::Node& logo = LogoImage->node();
  anim.scale(logo, kLogoScale, 0.6f);
  engine::Handle<MainMenuAnim> self(this);
  anim.move(logo, kLogoPosition, 0.6f).onComplete([self] {
    if (self) self->loadAnim();
  });
}

void MainMenuAnim::loadAnim() {
  if (!StartButtonCG || !ExitButtonCG) return;
  auto& anim = engine::ui::UIAnimator::of(scene());
  anim.alpha(*StartButtonCG, 1.0f, 0.3f);
  engine::Handle<MainMenuAnim> self(this);
  anim.move(StartButtonCG->node(), ButtonCGOriPos[0], 0.3f).onComplete([self] {
    if (!self || !self->ExitButtonCG) return;
    auto& a = engine::ui::UIAnimator::of(self->scene());
    a.alpha(*self->ExitButtonCG, 1.0f, 0.3f);
    a.move(self->ExitButtonCG->node(), self->ButtonCGOriPos[1], 0.3f);
  });
}

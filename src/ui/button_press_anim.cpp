/*
 * Scales the node relative to the size captured on waking, so repeated presses never compound.
 */
#include "ui/button_press_anim.h"

#include "platform/core/node.h"
#include "platform/ui/ui_animator.h"

void buttonPressAnim::Awake() { oriScale = node().localScale(); }

void buttonPressAnim::onPointerDown(const engine::ui::PointerEvent&) {
  engine::ui::UIAnimator::of(scene()).scale(node(), oriScale * 0.9f, 0.2f);
}

void buttonPressAnim::onPointerUp(const engine::ui::PointerEvent&) {
  // The handle lets the settling step be skipped if the button is gone when the overshoot ends.
  engine::Handle<buttonPressAnim> self(this);
  engine::ui::UIAnimator::of(scene()).scale(node(), oriScale * 1.1f, 0.15f).onComplete([self] {
    if (self) engine::ui::UIAnimator::of(self->scene()).scale(self->node(), self->oriScale, 0.05f);
  });
}

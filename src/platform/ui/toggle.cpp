/*
 * Keeps the on/off state, sending clicks and key activation alike through submit, and shows or
 * hides the "Check" child before listeners run.
 */
#include "platform/ui/toggle.h"

#include "platform/core/node.h"

namespace engine::ui {

void Toggle::setIsOnWithoutNotify(bool on) {
  on_ = on;
  show();
}

void Toggle::setIsOn(bool on) {
  if (on == on_) return;
  setIsOnWithoutNotify(on);
  // Copied so that a listener may add another while they run.
  const auto listeners = listeners_;
  for (const auto& l : listeners) l(on_);
}

void Toggle::onPointerClick(const PointerEvent&) { submit(); }

bool Toggle::submit() {
  if (!isInteractable()) return false;
  setIsOn(!on_);
  return true;
}

void Toggle::show() {
  if (Node* check = node().find("Check")) check->setActive(on_);
}

}  // namespace engine::ui

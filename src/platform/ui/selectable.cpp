/*
 * Keeps the pressed and focused state of a control and shows it as a tint and a frame on the
 * node's graphic. The tint is worked out again on each Update, so a change to interactable or to a
 * group above shows without being announced. Key activation is turned into a click for the node's
 * enabled click handlers, and a button's handler then runs its listeners and messages.
 */
#include "platform/ui/selectable.h"

#include <algorithm>

#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_group.h"

namespace engine::ui {

bool Selectable::isInteractable() const {
  return interactable && isActiveAndEnabled() && groupsInteractable(node());
}

void Selectable::applyTint() {
  const bool live = isInteractable();
  glm::vec4 t = normalColor;
  // Disabled wins over pressed, and pressed over focused.
  if (!live) t = disabledColor;
  else if (pressed_) t = pressedColor;
  else if (focused_) t = focusedColor;
  for (const auto& c : node().components())
    if (auto* g = dynamic_cast<Graphic*>(c.get())) {
      g->tint = t;
      if (auto* img = dynamic_cast<Image*>(g)) {
        const bool framed = focused_ && live;
        // A negative rest width means nothing is saved. Saving only then matters because this runs
        // repeatedly during a focus, and a second save would record the focus frame as the
        // graphic's own.
        if (framed && restOutlineWidth_ < 0.0f) {
          restOutlineWidth_ = img->outlineWidth;
          restOutlineColor_ = img->outlineColor;
        }
        if (framed) {
          // An outline already wider than the frame keeps its width: 8 stays 8 with a frame of 5.
          img->outlineWidth = std::max(restOutlineWidth_, focusFrameWidth);
          img->outlineColor = focusFrameColor;
        } else if (restOutlineWidth_ >= 0.0f) {
          img->outlineWidth = restOutlineWidth_;
          img->outlineColor = restOutlineColor_;
          restOutlineWidth_ = -1.0f;
        }
      }
      // Only the first graphic among the node's components is tinted.
      break;
    }
}

bool Selectable::clickAsTapped() {
  if (!isInteractable()) return false;
  Node& n = node();
  glm::vec2 at{0.0f};
  if (!EventSystem::centreOnScreen(n, at)) at = glm::vec2(0.0f);  // a click with no place
  const PointerEvent e{at, -1, &n, &n};
  std::vector<PointerClickHandler*> handlers;
  for (const auto& c : n.components())
    if (auto* h = dynamic_cast<PointerClickHandler*>(c.get()); h && c->isActiveAndEnabled()) handlers.push_back(h);
  for (PointerClickHandler* h : handlers) h->onPointerClick(e);
  return true;
}

void Selectable::setFocused(bool focused) {
  focused_ = focused;
  applyTint();
}

void Selectable::onPointerDown(const PointerEvent&) {
  if (!isInteractable()) return;
  pressed_ = true;
  if (auto* es = EventSystem::current(scene())) es->setSelected(&node());
  applyTint();
}

void Selectable::onPointerUp(const PointerEvent&) {
  // Not conditional on being interactable, so a control switched off in mid-press still lets go.
  pressed_ = false;
  applyTint();
}

void Selectable::OnDisable() {
  // Otherwise a control disabled while held would still count as pressed when enabled again.
  pressed_ = false;
  applyTint();
}

void Button::bindMessage(std::string path, std::string method) {
  messages_.push_back({std::move(path), std::move(method)});
}

void Button::onPointerClick(const PointerEvent&) { press(); }

void Button::press() {
  if (!isInteractable()) return;
  // Copies: a listener may rebind this button.
  const auto listeners = listeners_;
  const auto messages = messages_;
  for (const auto& l : listeners) l();
  for (const auto& m : messages) scene().sendMessage(m.path, m.method);
}

}  // namespace engine::ui

/*
 * Runs a screen's show and hide transitions as a pair of tweens, opacity on the group and tilt on
 * the panel. The opacity tween carries the completion work, while the tilt is purely visual and is
 * skipped when there is no panel. Both directions cancel whatever is running first, so one
 * transition at most is live. A fade of exactly 0 takes a path without tweens.
 */
#include "ui/menu_screen.h"

#include "platform/core/node.h"
#include "platform/ui/event_system.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_group.h"
#include "tween/handle_tweens.h"

namespace Varnel::Kestrune {

using SimpleTween::SimpleTweener;

MenuScreen::MenuScreen(const MenuScreen& other)
    : engine::ComponentOf<MenuScreen>(other),
      defaultUIItem(other.defaultUIItem),
      backUIItem(other.backUIItem),
      backCommand(other.backCommand) {}

// Copied handles still name the original's nodes; the map redirects them to the clone's, so a
// cloned screen does not focus or press buttons of its source.
void MenuScreen::remapReferences(const engine::CloneMap& map) {
  defaultUIItem = engine::Handle<engine::Node>(map.remap(defaultUIItem.get()));
  backUIItem = engine::Handle<engine::Node>(map.remap(backUIItem.get()));
}

void MenuScreen::Awake() {
  canvasGroup = node().getComponent<engine::ui::UIGroup>();
  engine::Node* panel = nullptr;
  for (const auto& child : node().children())
    if (child->name() == "Panel") {
      panel = child.get();
      break;
    }
  panelXfm = panel;
  // Invisible but still active, which lets MenuSystem register the screen before its Start
  // deactivates it.
  setAlpha(0.0f);
}

void MenuScreen::setAlpha(float a) {
  if (canvasGroup) canvasGroup->alpha = a;
}

void MenuScreen::cancelTransitions() {
  SimpleTweener::RemoveTween(scene(), alphaTween);
  SimpleTweener::RemoveTween(scene(), rotationTween);
  alphaTween.reset();
  rotationTween.reset();
}

void MenuScreen::Show(float fade, TransitionDirection, Callback callback) {
  // Cleared here because the cancelled hide's completion, which would have done it, no longer
  // runs.
  hiding_ = false;
  node().setActive(true);
  // A hide still running is dropped with its completion: no deactivation, no callback.
  cancelTransitions();
  if (fade != 0.0f) {
    alphaTween = SimpleTween::TweenFloatField(scene(), canvasGroup, &engine::ui::UIGroup::alpha, 1.0f, fade);
    alphaTween->UseRealTime(true).OnCompleted(std::move(callback));
    // Always from edge-on, written at once by the tween's first write.
    swingPanel(kEdgeOnDegrees, 0.0f, fade);
  } else {
    setAlpha(1.0f);
    // A hide cut short may have left the panel tilted: a shown screen lies flat.
    if (panelXfm) panelXfm->setLocalEulerAngles(glm::vec3(0.0f));
    if (callback) callback();
  }
  if (auto* events = engine::ui::EventSystem::current(scene())) {
    // A default that cannot take the focus now (a dimmed button) hands it to the first that can.
    engine::Node* focus = defaultUIItem.get();
    if (focus && focus->getComponent<engine::ui::Selectable>() && !engine::ui::EventSystem::focusable(*focus)) {
      focus = engine::ui::EventSystem::firstFocusable(node());
    }
    // Focus moves as the fade starts, not when it ends. With no default set this passes null.
    events->setSelected(focus);
  }
}

void MenuScreen::Hide(float fade, TransitionDirection, Callback callback) {
  cancelTransitions();
  if (fade == 0.0f) {
    hiding_ = false;
    setAlpha(0.0f);
    node().setActive(false);
    if (callback) callback();
    return;
  }
  engine::Handle<MenuScreen> self(this);
  // Makes MenuNavigator::TopScreen skip this screen for the length of the fade.
  hiding_ = true;
  alphaTween = SimpleTween::TweenFloatField(scene(), canvasGroup, &engine::ui::UIGroup::alpha, 0.0f, fade);
  alphaTween->UseRealTime(true).OnCompleted([self, cb = std::move(callback)] {
    if (self) {
      self->hiding_ = false;
      self->node().setActive(false);
    }
    // Outside the check on purpose: the caller's callback runs even if the screen was destroyed
    // during the fade, so it must guard its own references.
    if (cb) cb();
  });
  swingPanel(0.0f, kEdgeOnDegrees, fade);
}

void MenuScreen::swingPanel(float fromDegrees, float toDegrees, float fade) {
  if (!panelXfm) return;
  engine::Handle<engine::Node> panel = panelXfm;
  // The setter holds the panel's own handle instead of the screen, so a destroyed panel just stops
  // receiving angles. With fade 0.4, showing passes about 45 degrees at 0.2 seconds if the easing
  // is linear.
  rotationTween = SimpleTweener::AddTween<glm::vec3>(
      scene(), [fromDegrees] { return glm::vec3(fromDegrees, 0.0f, 0.0f); },
      [panel](glm::vec3 e) {
        if (panel) panel->setLocalEulerAngles(e);
      },
      glm::vec3(toDegrees, 0.0f, 0.0f), fade);
  rotationTween->UseRealTime(true);
}

}  // namespace Varnel::Kestrune

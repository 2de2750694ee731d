/*
 * Shows a timed message in a banner and keeps that banner off the canvas's controls. ShowMessage
 * sets the text, picks a place and starts two tween chains, one for opacity and one for tilt, each
 * of whose first leg starts its second on completion. While isShowing is set, Update repeats the
 * placement each frame. The end of the fade-out clears that flag, so the opacity chain alone
 * decides when the popup counts as finished. Tween callbacks hold a handle to the popup and do
 * nothing once it is gone.
 */
#include "ui/info_popup.h"

#include <glm/glm.hpp>

#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_group.h"
#include "tween/handle_tweens.h"

namespace Varnel::Kestrune {

using SimpleTween::Easing;
using SimpleTween::SimpleTweener;

namespace {

constexpr const char* kSlotsNode = "InfoPopupSlots";

// A node's rectangle on the canvas (the box of its corners; swings and flips ignored).
engine::ui::Rect canvasRect(const engine::ui::Canvas& canvas, const engine::Node& node) {
  const auto* rt = node.getComponent<engine::ui::RectTransform>();
  if (!rt) return {};
  const engine::ui::Rect r = rt->rect();
  const glm::mat4 toCanvas = canvas.nodeToCanvas(node);
  // Inverted bounds, so the first corner replaces both and no corner needs special treatment.
  glm::vec2 lo(1e30f), hi(-1e30f);
  for (const glm::vec2 corner : {r.min, glm::vec2(r.max.x, r.min.y), r.max, glm::vec2(r.min.x, r.max.y)}) {
    const glm::vec2 p(toCanvas * glm::vec4(corner, 0.0f, 1.0f));
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  return {lo, hi};
}

// Strict comparisons let neighbours touch: spans 0 to 10 and 10 to 20 do not overlap, since 10 <
// 10 is false.
bool overlap(const engine::ui::Rect& a, const engine::ui::Rect& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

}  // namespace

void InfoPopup::find() {
  canvasGroup = node().getComponent<engine::ui::UIGroup>();
  text = node().getComponentInChildren<engine::ui::Text>(true);
  // Child order is the order of preference in place(). Without the holder node the list stays
  // empty and the banner is never moved.
  slots_.clear();
  if (const engine::Node* holder = scene().findNode(kSlotsNode))
    for (std::size_t i = 0; i < holder->childCount(); ++i) slots_.emplace_back(holder->child(i));
  found_ = true;
}

bool InfoPopup::coversAControl(const engine::Node& slot) {
  const engine::ui::Canvas* canvas = engine::ui::canvasOf(node());
  if (!canvas) return false;
  const engine::ui::Rect banner = canvasRect(*canvas, slot);
  // The raw pointers are gathered afresh on each call, so none is used after its control may have
  // been destroyed.
  controls_.clear();
  canvas->node().getComponentsInChildren(controls_);
  for (const engine::ui::Selectable* control : controls_)
    if (overlap(banner, canvasRect(*canvas, control->node()))) return true;
  return false;
}

void InfoPopup::place() {
  for (const auto& slot : slots_) {
    engine::Node* target = slot.get();
    if (!target || coversAControl(*target)) continue;
    // The best free slot is already in use, so the layout is not rewritten each frame.
    if (placedAt_.get() == target) return;
    auto* mine = node().getComponent<engine::ui::RectTransform>();
    const auto* theirs = target->getComponent<engine::ui::RectTransform>();
    if (!mine || !theirs) return;
    // Values are copied unconverted, so the slot's parent and the popup's parent need matching
    // rectangles for the banner to land on the slot.
    mine->setAnchors(theirs->anchorMin(), theirs->anchorMax());
    mine->setPivot(theirs->pivot());
    mine->setSizeDelta(theirs->sizeDelta());
    mine->setAnchoredPosition(theirs->anchoredPosition());
    placedAt_ = target;
    return;
  }
}

void InfoPopup::Update() {
  if (isShowing) place();
}

void InfoPopup::Start() {
  if (!found_) find();
  if (canvasGroup) canvasGroup->alpha = 0.0f;
}

std::string InfoPopup::Message() const { return text ? text->text() : std::string(); }

float InfoPopup::Alpha() const { return canvasGroup ? canvasGroup->alpha : 0.0f; }

void InfoPopup::ShowMessage(const std::string& message, float duration, float fadeTime) {
  if (!found_) find();
  if (text) text->setText(message);
  place();
  ShowInfoPopup(duration, fadeTime);
}

float InfoPopup::flipAngle() const {
  // Euler angles read back in [0, 360): a popup tilted back reads as negative again.
  float x = node().localEulerAngles().x;
  // For example 270 becomes -90, and 350 becomes -10.
  return x > 180.0f ? x - 360.0f : x;
}

void InfoPopup::setFlip(float degrees) { node().setLocalEulerAngles({degrees, 0.0f, 0.0f}); }

void InfoPopup::ShowInfoPopup(float duration, float fadeTime) {
  // The old chains must go first: a leftover fade-out would dim the new message and clear
  // isShowing early.
  if (isShowing) {
    SimpleTweener::RemoveTween(scene(), alphaTween);
    SimpleTweener::RemoveTween(scene(), rotationTween);
  }
  isShowing = true;
  engine::Handle<InfoPopup> self(this);
  auto setFlip = [self](float d) {
    if (self) self->setFlip(d);
  };

  alphaTween = SimpleTween::TweenFloatField(scene(), canvasGroup, &engine::ui::UIGroup::alpha, 1.0f, fadeTime);
  alphaTween->OnCompleted([self, duration, fadeTime] {
    if (!self) return;
    self->alphaTween = SimpleTween::TweenFloatField(self->scene(), self->canvasGroup, &engine::ui::UIGroup::alpha,
                                                    0.0f, fadeTime);
    // The hold is this tween's delay. With fadeTime 0.5 and duration 2, isShowing clears after 0.5
    // + 2 + 0.5 = 3 seconds.
    self->alphaTween->Delay(duration).OnCompleted([self] {
      if (self) self->isShowing = false;
    });
  });

  rotationTween = SimpleTweener::AddTween<float>(scene(), [] { return kEdgeOnDegrees; }, setFlip, 0.0f, fadeTime);
  rotationTween->Ease(Easing::EaseLinear).OnCompleted([self, setFlip, duration, fadeTime] {
    if (!self) return;
    const float now = self->flipAngle();
    self->rotationTween =
        SimpleTweener::AddTween<float>(self->scene(), [now] { return now; }, setFlip, kEdgeOnDegrees, fadeTime);
    self->rotationTween->Ease(Easing::EaseLinear).Delay(duration);
  });
}

}  // namespace Varnel::Kestrune

#include "ui/info_popup.h"

#include "platform/core/node.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_group.h"
#include "tween/handle_tweens.h"

namespace Varnel::Kestrune {

using SimpleTween::Easing;
using SimpleTween::SimpleTweener;

void InfoPopup::find() {
  canvasGroup = node().getComponent<engine::ui::UIGroup>();
  text = node().getComponentInChildren<engine::ui::Text>(true);
  found_ = true;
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
  ShowInfoPopup(duration, fadeTime);
}

float InfoPopup::flipAngle() const {
  // Euler angles read back in [0, 360): a popup tilted back reads as negative again.
  float x = node().localEulerAngles().x;
  return x > 180.0f ? x - 360.0f : x;
}

void InfoPopup::setFlip(float degrees) { node().setLocalEulerAngles({degrees, 0.0f, 0.0f}); }

void InfoPopup::ShowInfoPopup(float duration, float fadeTime) {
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

#include "game/screen_fader.h"

#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/ui/ui_group.h"

namespace Varnel::Kestrune {

using SimpleTween::SimpleTweener;

void ScreenFader::Attach(engine::ui::UIGroup* cover) { cover_ = cover; }

void ScreenFader::Cover() {
  if (cover_) cover_->alpha = 1.0f;
}

void ScreenFader::FadeIn(engine::Scene& scene, float time, SimpleTween::Callback onCovered) {
  if (tween_) SimpleTweener::RemoveTween(scene, tween_);
  if (!cover_) return;
  cover_->node().setActive(true);
  cover_->alpha = 0.0f;
  // While it covers the screen for a change of state, no tap reaches what is behind it.
  cover_->blocksRaycasts = true;
  if (SimpleTween::Tween* tween = TweenAlpha(scene, 1.0f, time)) tween->OnCompleted(std::move(onCovered));
}

void ScreenFader::FadeOut(engine::Scene& scene, float time) {
  if (!cover_ || !cover_->node().activeSelf()) return;
  // Uncovering runs on game time: a pause can freeze it half-way, and a frozen fader must not take
  // the taps meant for the pause screen, nor a flash those of the continue screen.
  cover_->blocksRaycasts = false;
  engine::Handle<engine::ui::UIGroup> cover = cover_;
  if (SimpleTween::Tween* tween = TweenAlpha(scene, 0.0f, time))
    tween->OnCompleted([cover] {
      if (cover) cover->node().setActive(false);
    });
}

void ScreenFader::Uncover(engine::Scene& scene) {
  if (tween_) SimpleTweener::RemoveTween(scene, tween_);
  tween_.reset();
  if (!cover_) return;
  cover_->alpha = 0.0f;
  cover_->blocksRaycasts = false;
  cover_->node().setActive(false);
}

void ScreenFader::Flash(engine::Scene& scene, float time) {
  if (!cover_) return;
  cover_->node().setActive(true);
  cover_->alpha = 1.0f;
  FadeOut(scene, time);
}

SimpleTween::Tween* ScreenFader::TweenAlpha(engine::Scene& scene, float target, float time) {
  engine::Handle<engine::ui::UIGroup> cover = cover_;
  tween_ = SimpleTweener::AddTween<float>(
      scene, [cover] { return cover ? cover->alpha : 0.0f; },
      [cover](float a) {
        if (cover) cover->alpha = a;
      },
      target, time);
  return tween_.get();
}

}  // namespace Varnel::Kestrune

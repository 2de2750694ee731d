#include "game/screen_fader.h"

#include <glm/glm.hpp>

#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_group.h"

namespace Varnel::Kestrune {

using SimpleTween::SimpleTweener;

void ScreenFader::Attach(engine::ui::UIGroup* cover) {
  cover_ = cover;
  engine::ui::Image* image = cover ? cover->node().getComponent<engine::ui::Image>() : nullptr;
  image_ = image;
  if (image) coverColour_ = image->color;
}

void ScreenFader::restoreColour() {
  if (image_) image_->color = coverColour_;
}

void ScreenFader::Cover() {
  restoreColour();
  if (cover_) cover_->alpha = 1.0f;
}

void ScreenFader::FadeIn(engine::Scene& scene, float time, SimpleTween::Callback onCovered) {
  if (tween_) SimpleTweener::RemoveTween(scene, tween_);
  if (!cover_) return;
  restoreColour();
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

glm::vec4 ScreenFader::FlashColour(const glm::vec4& accent) {
  // Towards white so a dark section colour still reads as a flash; half opaque so the ball and
  // what it hit show through from the first frame.
  constexpr float kWhiten = 0.35f, kOpacity = 0.5f;
  const glm::vec3 rgb = glm::mix(glm::vec3(accent), glm::vec3(1.0f), kWhiten);
  return {rgb, kOpacity};
}

void ScreenFader::Flash(engine::Scene& scene, float time, const glm::vec4& accent) {
  if (!cover_) return;
  if (image_) image_->color = FlashColour(accent);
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

#pragma once
// The full-screen cover ("ScreenFade") the game fades in before a change of state and out after it,
// and flashes when the ball crashes. One tween at a time: a new fade in replaces the one running.
#include <glm/vec4.hpp>

#include "platform/core/object.h"
#include "tween/delegates.h"
#include "tween/simple_tweener.h"

namespace engine {
class Scene;
namespace ui {
class Image;
class UIGroup;
}
}  // namespace engine

namespace Varnel::Kestrune {

class ScreenFader {
 public:
  // The cover found in the scene; without one every call does nothing.
  void Attach(engine::ui::UIGroup* cover);
  [[nodiscard]] bool present() const { return static_cast<bool>(cover_); }
  // Covered at once, as the scene starts.
  void Cover();
  // Covers the screen over `time` seconds, then calls `onCovered`.
  void FadeIn(engine::Scene& scene, float time, SimpleTween::Callback onCovered);
  // Uncovers it over `time` seconds of game time, when it is up.
  void FadeOut(engine::Scene& scene, float time);
  // Uncovered at once; a fade running is dropped.
  void Uncover(engine::Scene& scene);
  // Lights the screen at once in a bright tint of `accent`, then uncovers it over `time` seconds.
  // A flash veils the game rather than hiding it, so the crash stays readable through it; the next
  // fade in covers in the cover's own colour again.
  void Flash(engine::Scene& scene, float time, const glm::vec4& accent);
  // The colour a flash of `accent` starts at.
  [[nodiscard]] static glm::vec4 FlashColour(const glm::vec4& accent);

 private:
  // Tweens the cover's alpha to `target`; returns the tween (null when the tweener refused it).
  SimpleTween::Tween* TweenAlpha(engine::Scene& scene, float target, float time);

  // Back to the colour the cover had when attached, after a flash tinted it.
  void restoreColour();

  engine::Handle<engine::ui::UIGroup> cover_;
  engine::Handle<engine::ui::Image> image_;
  glm::vec4 coverColour_{0.0f, 0.0f, 0.0f, 1.0f};
  // The tween most recently started.
  SimpleTween::TweenPtr tween_;
};

}  // namespace Varnel::Kestrune

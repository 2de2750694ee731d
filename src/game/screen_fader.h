#pragma once
// The full-screen cover ("ScreenFade") the game fades in before a change of state and out after it,
// and flashes when the ball crashes. One tween at a time: a new fade in replaces the one running.
#include "platform/core/object.h"
#include "tween/delegates.h"
#include "tween/simple_tweener.h"

namespace engine {
class Scene;
namespace ui {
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
  // Covers the screen at once, then uncovers it over `time` seconds.
  void Flash(engine::Scene& scene, float time);

 private:
  // Tweens the cover's alpha to `target`; returns the tween (null when the tweener refused it).
  SimpleTween::Tween* TweenAlpha(engine::Scene& scene, float target, float time);

  engine::Handle<engine::ui::UIGroup> cover_;
  // The tween most recently started.
  SimpleTween::TweenPtr tween_;
};

}  // namespace Varnel::Kestrune

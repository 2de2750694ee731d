#pragma once
// A full-screen menu: a UI panel that fades in or out while its inner "Panel" swings about x.
// Transitions run on real time, so menus animate while the game is paused.
#include <cstdint>
#include <string>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "tween/simple_tweener.h"

namespace engine {
class Node;
namespace ui {
class UIGroup;
}
}  // namespace engine

namespace Varnel::Kestrune {

using SimpleTween::Callback;

enum class TransitionDirection : std::int32_t { Forward = 0, Back = 1 };

class MenuScreen : public engine::ComponentOf<MenuScreen> {
 public:
  MenuScreen() = default;
  // A copy keeps the scene values, not the running transitions.
  MenuScreen(const MenuScreen& other);

  // The element the event system selects when the screen is shown (may be none).
  engine::Handle<engine::Node> defaultUIItem;
  // What Escape (a controller's B) does on this screen: press this button, or else send this
  // command to the GameManager; neither set: nothing.
  engine::Handle<engine::Node> backUIItem;
  std::string backCommand;

  [[nodiscard]] engine::ui::UIGroup* CanvasGroup() const { return canvasGroup.get(); }
  // Fading out: still drawn, no longer the screen the player is on.
  [[nodiscard]] bool IsHiding() const { return hiding_; }

  // Creation step; overrides run this first.
  void Awake() override;
  // `fade` in seconds; 0 finishes before returning. `callback` (may be empty) runs when the
  // fade-in has completed.
  virtual void Show(float fade, TransitionDirection direction, Callback callback);
  // `callback` runs after the fade-out has completed and the screen has been deactivated.
  virtual void Hide(float fade, TransitionDirection direction, Callback callback);
  // Escape (B) on this screen, before its back button or command: true when the screen took it
  // itself (closing something open on it).
  virtual bool OnBack() { return false; }

  void remapReferences(const engine::CloneMap& map) override;
  [[nodiscard]] std::string_view typeName() const override { return "MenuScreen"; }

  static constexpr float kEdgeOnDegrees = 90.0f;

 protected:
  engine::Handle<engine::ui::UIGroup> canvasGroup;
  engine::Handle<engine::Node> panelXfm;
  SimpleTween::TweenPtr alphaTween;
  SimpleTween::TweenPtr rotationTween;

 private:
  void cancelTransitions();
  // The panel's real-time tilt about x, from one angle to another.
  void swingPanel(float fromDegrees, float toDegrees, float fade);
  void setAlpha(float a);

  bool hiding_ = false;
};

}  // namespace Varnel::Kestrune

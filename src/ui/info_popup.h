#pragma once
// One short message at a time: the popup flips in about x while fading in, holds, then flips out
// and fades away. A new message replaces the one on screen at once. Runs on game time.
// Where it shows is the first of the places laid out under "InfoPopupSlots" that covers no control
// on screen, so a notice never hides a button of the screen or panel that is up.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "tween/simple_tweener.h"

namespace engine {
class Node;
}
namespace engine::ui {
class Selectable;
class Text;
class UIGroup;
}  // namespace engine::ui

namespace Varnel::Kestrune {

class InfoPopup : public engine::ComponentOf<InfoPopup> {
 public:
  InfoPopup() = default;
  InfoPopup(const InfoPopup& other) : engine::ComponentOf<InfoPopup>(other) {}

  // `duration`: hold time; `fadeTime`: length of each fade, seconds.
  void ShowMessage(const std::string& message, float duration, float fadeTime);

  [[nodiscard]] bool IsShowing() const { return isShowing; }
  [[nodiscard]] std::string Message() const;
  [[nodiscard]] float Alpha() const;

  void Start() override;
  // Keeps the banner clear of the controls while it shows: a screen may open under it.
  void Update() override;
  [[nodiscard]] std::string_view typeName() const override { return "InfoPopup"; }

  static constexpr float kEdgeOnDegrees = -90.0f;

 private:
  void find();
  void ShowInfoPopup(float duration, float fadeTime);
  [[nodiscard]] float flipAngle() const;
  void setFlip(float degrees);
  // Moves the banner to the first free place; it stays put when there are none.
  void place();
  [[nodiscard]] bool coversAControl(const engine::Node& slot);

  engine::Handle<engine::ui::UIGroup> canvasGroup;
  engine::Handle<engine::ui::Text> text;
  SimpleTween::TweenPtr alphaTween;
  SimpleTween::TweenPtr rotationTween;
  bool isShowing = false;
  bool found_ = false;
  std::vector<engine::Handle<engine::Node>> slots_;
  engine::Handle<engine::Node> placedAt_;
  std::vector<engine::ui::Selectable*> controls_;  // reused: no allocation while it shows
};

}  // namespace Varnel::Kestrune

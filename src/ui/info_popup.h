#pragma once
// One short message at a time: the popup flips in about x while fading in, holds, then flips out
// and fades away. A new message replaces the one on screen at once. Runs on game time.
#include <string>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "tween/simple_tweener.h"

namespace engine::ui {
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
  [[nodiscard]] std::string_view typeName() const override { return "InfoPopup"; }

  static constexpr float kEdgeOnDegrees = -90.0f;

 private:
  void find();
  void ShowInfoPopup(float duration, float fadeTime);
  [[nodiscard]] float flipAngle() const;
  void setFlip(float degrees);

  engine::Handle<engine::ui::UIGroup> canvasGroup;
  engine::Handle<engine::ui::Text> text;
  SimpleTween::TweenPtr alphaTween;
  SimpleTween::TweenPtr rotationTween;
  bool isShowing = false;
  bool found_ = false;
};

}  // namespace Varnel::Kestrune

#pragma once
// The in-run overlay: distance and speed readouts that slide in from the sides, and on a phone
// with touch steering a pair of arrows that slide apart, grow and fade as a hint. Never
// deactivated: hidden by its group's opacity. Its animations run on game time.
#include <string>

#include "platform/core/component.h"
#include "platform/core/object.h"

namespace engine::ui {
class RectTransform;
class Text;
class UIGroup;
}  // namespace engine::ui

namespace Varnel::Kestrune {

class HUD : public engine::ComponentOf<HUD> {
 public:
  // Delay before the steering arrows grow and fade, seconds.
  float showArrowsTime = 2.0f;

  void Show();
  void Hide();
  // A scale kick on the distance label.
  void OnNewRecord();

  void Start() override;
  void Update() override;
  [[nodiscard]] std::string_view typeName() const override { return "HUD"; }

  // The readout texts: at least one integer digit, one decimal rounded half away from zero.
  static void formatDistance(float metres, std::string& out);
  static void formatSpeed(float metresPerSecond, std::string& out);

  [[nodiscard]] engine::ui::UIGroup* CanvasGroup() const { return canvasGroup.get(); }

 private:
  void find();

  engine::Handle<engine::ui::UIGroup> canvasGroup;
  engine::Handle<engine::ui::Text> distanceText;
  engine::Handle<engine::ui::Text> speedText;
  engine::Handle<engine::ui::RectTransform> distancePanel;
  engine::Handle<engine::ui::RectTransform> speedPanel;
  engine::Handle<engine::ui::RectTransform> leftArrow;
  engine::Handle<engine::ui::RectTransform> rightArrow;
  bool found_ = false;
  std::string scratch_;
};

}  // namespace Varnel::Kestrune

#pragma once
// The two screens that close a run: the continue screen (what a continue costs, the lives left)
// and the run-over screen (the run's distance and the record counting up, or the new-record
// layout). Each adds its counting animation to the base screen's show on a forward show.
#include "ui/menu_screen.h"

namespace engine::ui {
class Text;
class UIGroup;
}  // namespace engine::ui

namespace Varnel::Kestrune {

class ContinueMenu : public engine::ComponentOf<ContinueMenu, MenuScreen> {
 public:
  void Awake() override;
  void Show(float fade, TransitionDirection direction, Callback callback) override;
  [[nodiscard]] std::string_view typeName() const override { return "ContinueMenu"; }

  static constexpr float kKickAmount = 1.5f;

 private:
  engine::Handle<engine::ui::UIGroup> normalScreen;
  engine::Handle<engine::ui::Text> title;
  engine::Handle<engine::ui::Text> desc1;
  engine::Handle<engine::ui::Text> desc2;
  engine::Handle<engine::ui::Text> desc3;
  engine::Handle<engine::ui::Text> buyText;
};

class RestartMenu : public engine::ComponentOf<RestartMenu, MenuScreen> {
 public:
  void Awake() override;
  void Show(float fade, TransitionDirection direction, Callback callback) override;
  [[nodiscard]] std::string_view typeName() const override { return "RestartMenu"; }

  static constexpr float kKickAmount = 1.5f;
  // ⌈metres⌉ followed by the unit: 123.2 reads "124米".
  [[nodiscard]] static std::string metresText(float metres);

 private:
  engine::Handle<engine::ui::UIGroup> normalScreen;
  engine::Handle<engine::ui::UIGroup> newRecordScreen;
  engine::Handle<engine::ui::Text> distanceText;
  engine::Handle<engine::ui::Text> oldRecordText;
  engine::Handle<engine::ui::Text> newRecordText;
};

}  // namespace Varnel::Kestrune

#pragma once
// The settings screen: music and effects volume, mute, fullscreen (desktop only), steering
// sensitivity and the record run's ghost, each applied at once through the player's settings and
// written back to the settings file when the screen closes. Opened from the main menu (through the
// menu history) or from the pause screen (in its place, which comes back on closing).
#include "ui/menu_screen.h"

namespace engine {
class UserSettings;
namespace ui {
class Slider;
class Text;
class Toggle;
}  // namespace ui
}  // namespace engine

namespace Varnel::Kestrune {

class SettingsMenu : public engine::ComponentOf<SettingsMenu, MenuScreen> {
 public:
  static constexpr float kFade = 0.3f;

  // Commands of its buttons and of the buttons that open it.
  void Open();
  void Close();

  void Awake() override;
  void Show(float fade, TransitionDirection direction, Callback callback) override;
  [[nodiscard]] const engine::MethodTable& methods() const override;
  [[nodiscard]] std::string_view typeName() const override { return "SettingsMenu"; }

 private:
  [[nodiscard]] engine::UserSettings* settings() const;
  // Shows the choices in the controls and their readouts.
  void refresh();
  [[nodiscard]] MenuScreen* pauseScreen() const;

  engine::Handle<engine::ui::Slider> music, effects, sensitivity;
  engine::Handle<engine::ui::Toggle> mute, fullscreen, ghost;
  engine::Handle<engine::ui::Text> musicValue, effectsValue, sensitivityValue;
  bool fromPause_ = false;
  bool open_ = false;
};

}  // namespace Varnel::Kestrune

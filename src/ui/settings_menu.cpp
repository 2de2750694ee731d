/*
 * Keeps the settings controls in step with engine::UserSettings and brings the screen in and out
 * by one of two routes. A moved control writes its value to the settings, then refresh reads every
 * choice back, so the settings and not the controls hold the truth. Open notes whether the game
 * was paused and Close returns by the route that note selects. The open_ flag makes a repeated
 * Open or Close do nothing.
 */
#include "ui/settings_menu.h"

#include <fmt/format.h>

#include <cmath>

#include "facade/game_facade.h"
#include "platform/config/user_settings.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/platform_info.h"
#include "platform/core/scene.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "sound/sound_manager.h"
#include "ui/component_at.h"
#include "ui/menu_system.h"

namespace Varnel::Kestrune {

void SettingsMenu::Awake() {
  MenuScreen::Awake();
  music = componentAt<engine::ui::Slider>(node(), "Panel/MusicSlider");
  effects = componentAt<engine::ui::Slider>(node(), "Panel/EffectsSlider");
  sensitivity = componentAt<engine::ui::Slider>(node(), "Panel/SensitivitySlider");
  mute = componentAt<engine::ui::Toggle>(node(), "Panel/MuteToggle");
  fullscreen = componentAt<engine::ui::Toggle>(node(), "Panel/FullscreenToggle");
  ghost = componentAt<engine::ui::Toggle>(node(), "Panel/GhostToggle");
  musicValue = componentAt<engine::ui::Text>(node(), "Panel/MusicValue");
  effectsValue = componentAt<engine::ui::Text>(node(), "Panel/EffectsValue");
  sensitivityValue = componentAt<engine::ui::Text>(node(), "Panel/SensitivityValue");

  engine::Handle<SettingsMenu> self(this);
  // Wraps a setter as a listener. A music slider at 70.4 calls setMusic(70), and refresh then
  // places the slider on whatever value the settings kept. Without the settings service nothing is
  // stored and the controls fall back to the default choices.
  auto with = [self](auto apply) {
    return [self, apply](auto value) {
      if (!self) return;
      if (engine::UserSettings* s = self->settings()) apply(*s, value);
      self->refresh();
    };
  };
  if (music) music->addValueListener(with([](engine::UserSettings& s, float v) { s.setMusic(static_cast<int>(std::lround(v))); }));
  if (effects)
    effects->addValueListener(with([](engine::UserSettings& s, float v) { s.setEffects(static_cast<int>(std::lround(v))); }));
  if (sensitivity) sensitivity->addValueListener(with([](engine::UserSettings& s, float v) { s.setSensitivity(v); }));
  if (mute) mute->addValueListener(with([](engine::UserSettings& s, bool on) { s.setMute(on); }));
  if (fullscreen) fullscreen->addValueListener(with([](engine::UserSettings& s, bool on) { s.setFullscreen(on); }));
  if (ghost) ghost->addValueListener(with([](engine::UserSettings& s, bool on) { s.setGhost(on); }));
}

engine::UserSettings* SettingsMenu::settings() const { return scene().service<engine::UserSettings>(); }

// The controls are set without notifying: a notification would run the listeners from Awake, which
// call refresh again and would recurse.
void SettingsMenu::refresh() {
  engine::UserSettings* s = settings();
  const engine::PlayerChoices c = s ? s->choices() : engine::PlayerChoices{};
  if (music) music->setValueWithoutNotify(static_cast<float>(c.music));
  if (effects) effects->setValueWithoutNotify(static_cast<float>(c.effects));
  if (sensitivity) sensitivity->setValueWithoutNotify(c.sensitivity);
  if (mute) mute->setIsOnWithoutNotify(c.mute);
  if (fullscreen) fullscreen->setIsOnWithoutNotify(c.fullscreen);
  if (ghost) ghost->setIsOnWithoutNotify(c.ghost);
  if (musicValue) musicValue->setText(fmt::format("{}", c.music));
  if (effectsValue) effectsValue->setText(fmt::format("{}", c.effects));
  if (sensitivityValue) sensitivityValue->setText(fmt::format("{:.1f}×", c.sensitivity));
}

void SettingsMenu::Show(float fade, TransitionDirection direction, Callback callback) {
  // A phone has no window to make fullscreen.
  if (fullscreen) fullscreen->node().setActive(!engine::platform().mobile);
  // The choices may have changed while the screen was hidden, so the controls are brought up to
  // date before it appears.
  refresh();
  MenuScreen::Show(fade, direction, std::move(callback));
}

MenuScreen* SettingsMenu::pauseScreen() const {
  engine::Node* n = scene().findNode("PauseMenu");
  return n ? n->getComponent<MenuScreen>() : nullptr;
}

void SettingsMenu::Open() {
  if (open_) return;
  SoundManager::PlaySfx("ButtonPress");
  // Set before any fade starts, so a second press during the fade is ignored.
  open_ = true;
  // Remembered for Close, which must undo this route even if the game state has changed by then.
  fromPause_ = GameFacade::CurrentState() == GameState::Paused;
  if (fromPause_) {
    MenuScreen* pause = pauseScreen();
    engine::Handle<SettingsMenu> self(this);
    if (!pause) {
      Show(kFade, TransitionDirection::Forward, nullptr);
      return;
    }
    // This screen waits for the pause screen's hide to call back, so it takes that screen's place
    // instead of fading in over it. The menu history is not involved on this route.
    pause->Hide(kFade, TransitionDirection::Forward, [self] {
      if (self) self->Show(kFade, TransitionDirection::Forward, nullptr);
    });
    return;
  }
  if (Kestrune::MenuSystem* menus = GameFacade::MenuSystem()) menus->ShowScreen(this, 0.5f, nullptr);
  else Show(0.5f, TransitionDirection::Forward, nullptr);
}

void SettingsMenu::Close() {
  if (!open_) return;
  SoundManager::PlaySfx("ButtonPress");
  open_ = false;
  // Written before the fade, so saving does not depend on the hide running to its end.
  if (engine::UserSettings* s = settings()) s->flush();
  if (fromPause_) {
    // The handle is empty if there is no pause screen or it goes away during the fade; this screen
    // then just hides.
    engine::Handle<MenuScreen> pause(pauseScreen());
    Hide(kFade, TransitionDirection::Back, [pause] {
      if (pause) pause->Show(kFade, TransitionDirection::Back, nullptr);
    });
    return;
  }
  Kestrune::MenuSystem* menus = GameFacade::MenuSystem();
  // Going back is right only while this screen is the current one; otherwise the step would leave
  // some other screen, so this one is hidden directly.
  if (menus && menus->CurrentScreen() == this) menus->GoBack(0.5f, nullptr);
  else Hide(0.5f, TransitionDirection::Back, nullptr);
}

// Makes Open and Close callable by name along with the base screen's methods. Renaming a string
// here breaks whatever looks it up by the old name.
const engine::MethodTable& SettingsMenu::methods() const {
  static const engine::MethodTable table = engine::MethodTable::of<SettingsMenu>(
      {{"Open", &SettingsMenu::Open}, {"Close", &SettingsMenu::Close}}, &MenuScreen::methods());
  return table;
}

}  // namespace Varnel::Kestrune

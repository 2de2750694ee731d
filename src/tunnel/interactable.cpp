/*
 * Runs the effect of a collected object and then removes its component. For a gate, Awake halts
 * tunnel generation during play, and Apply resumes it, raises the player's speed and shows a text
 * chosen for the platform and input mode.
 */
#include "tunnel/interactable.h"

#include "facade/game_facade.h"
#include "platform/core/platform_info.h"
#include "platform/core/scene.h"
#include "sound/sound_manager.h"
#include "tunnel/level_manager.h"
#include "tunnel/player_control.h"

namespace Varnel::Kestrune {

void Interactable::OnCollected() {
  if (!alive()) return;
  Apply();
  scene().destroy(this);
}

void SectionBreak::Awake() {
  // Breaks made behind the menus or prepared as templates let the tunnel run through.
  if (GameFacade::CurrentState() == GameState::Playing) LevelManager::EnableGeneration(false);
}

void SectionBreak::Apply() {
  LevelManager::EnableGeneration(true);
  SoundManager::PlaySfx("SpeedUp");
  // The factor compounds from gate to gate: two gates of 1.5 take a multiplier of 1 to 2.25.
  if (PlayerControl* player = GameFacade::Player())
    player->SpeedMultiplier(player->SpeedMultiplier() * increaseFactor);
  if (const std::string& text = MessageForInput(); !text.empty()) GameFacade::ShowInfo(text);
}

const SectionBreak::Messages& SectionBreak::messages() const {
  // Static because a reference is returned, which must outlive the call when no texts were set.
  static const Messages none;
  return messages_ ? *messages_ : none;
}

const std::string& SectionBreak::MessageForInput() const {
  const Messages& m = messages();
  if (!engine::platform().mobile) return m.message;
  const PlayerControl* player = GameFacade::Player();
  // With no player to ask, a phone gets the tilt text.
  const bool tilt = player ? player->inputMode == MobileInputMode::Accelerometer : true;
  const std::string& text = tilt ? m.messageTilt : m.messageTouch;
  return text.empty() ? m.message : text;
}

}  // namespace Varnel::Kestrune

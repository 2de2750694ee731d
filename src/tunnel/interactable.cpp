#include "tunnel/interactable.h"

#include "game/game_manager.h"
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
  if (GameManager::CurrentState() == GameState::Playing) LevelManager::EnableGeneration(false);
}

void SectionBreak::Apply() {
  LevelManager::EnableGeneration(true);
  SoundManager::PlaySfx("SpeedUp");
  if (PlayerControl* player = GameManager::Player())
    player->SpeedMultiplier(player->SpeedMultiplier() * increaseFactor);
  if (!message.empty()) GameManager::ShowInfo(message);
}

}  // namespace Varnel::Kestrune

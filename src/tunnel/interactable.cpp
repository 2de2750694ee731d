#include "tunnel/interactable.h"

#include "facade/game_facade.h"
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
  if (PlayerControl* player = GameFacade::Player())
    player->SpeedMultiplier(player->SpeedMultiplier() * increaseFactor);
  if (!message.empty()) GameFacade::ShowInfo(message);
}

}  // namespace Varnel::Kestrune

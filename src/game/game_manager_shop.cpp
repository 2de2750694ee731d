// The game manager's shop command: cover the screen, show the shop behind the cover, uncover.
#include "game/game_manager.h"

#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "ui/menu_system.h"

namespace Varnel::Kestrune {

void GameManager::OnGoShop() {
  if (state_ == GameState::InMenus) CoverThen(&GameManager::onGoingShoping);
}

void GameManager::onGoingShoping() {
  if (!shopShownCallback_) {
    engine::Handle<GameManager> self(this);
    // By name: the shop builds on the game flow, not the other way round.
    shopShownCallback_ = [self] {
      if (self && !self->scene().sendMessage("ShopMenu", "refreshUI"))
        engine::log::warn("GameManager: no \"ShopMenu\" object takes refreshUI; the shop shows stale counts");
    };
  }
  if (menuSystem) menuSystem->ShowScreen(shopMenu.get(), 0.5f, shopShownCallback_);
  ScreenFaderFadeOut(0.4f);
}

}  // namespace Varnel::Kestrune

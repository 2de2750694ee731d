// Leaving: the desktop's exit with its confirm, and the pause screen's way back to the menu.
#include "game/game_manager.h"

#include <stdexcept>

#include "host/billing.h"
#include "platform/config/user_settings.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/platform_info.h"
#include "platform/core/scene.h"
#include "platform/window/app_events.h"
#include "sound/sound_manager.h"
#include "tunnel/level_manager.h"
#include "ui/hud.h"
#include "ui/menu_screen.h"
#include "ui/menu_system.h"

namespace Varnel::Kestrune {

void GameManager::QuitToDesktop() {
  // A phone closes the game through its host, as the exit button does there.
  if (engine::platform().os != engine::Os::Other) {
    ExitGame();
    return;
  }
  SoundManager::PlaySfx("ButtonPress");
  // The store commits every write as it happens; the settings wait for a flush.
  if (auto* settings = scene().service<engine::UserSettings>()) settings->flush();
  if (auto* events = scene().service<engine::AppEvents>()) events->requestQuit();
  else engine::log::warn("QuitToDesktop: nothing owns the application loop here; the game goes on");
}

void GameManager::OnAskQuit() {
  if (!menuSystem) return;
  MenuScreen* confirm = nullptr;
  try {
    confirm = menuSystem->GetScreen("QuitConfirm");
  } catch (const std::out_of_range&) {
    engine::log::error("GameManager: the menu system has no screen \"QuitConfirm\"");
    return;
  }
  if (menuSystem->CurrentScreen() == confirm) return;
  SoundManager::PlaySfx("ButtonPress");
  menuSystem->ShowScreen(confirm, 0.3f, nullptr);
}

void GameManager::OnCloseQuitConfirm() {
  if (!menuSystem || !menuSystem->CurrentScreen() || menuSystem->CurrentScreen()->node().name() != "QuitConfirm") return;
  SoundManager::PlaySfx("ButtonPress");
  menuSystem->GoBack(0.3f, nullptr);
}

void GameManager::OnPauseToMainMenu() {
  if (state_ != GameState::Paused) return;
  scene().setTimeScale(1.0f);
  if (pauseMenu) pauseMenu->Hide(0.3f, TransitionDirection::Back, nullptr);
  // As giving up: the record saved before anything else, the HUD away, the music faded.
  if (levelManager && levelManager->zOffset > RecordDistance()) RecordDistance(levelManager->zOffset);
  state_ = GameState::Dead;
  if (HUD* h = hud()) h->Hide();
  SoundManager::PauseMusic(0.2f);
  ShowAdvert();  // counts the finished run
  if (engine::platform().os == engine::Os::Android) BillingAndroid::Instance().IsTimeout();
  OnShowMainMenu();
}

}  // namespace Varnel::Kestrune

// Leaving: the desktop's exit with its confirm, and the pause screen's way back to the menu.
#include "game/game_manager.h"

#include <stdexcept>

#include "platform/config/user_settings.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/platform_info.h"
#include "platform/core/scene.h"
#include "platform/window/app_events.h"
#include "sound/sound_manager.h"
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
  // Over at once, as behind the run-over screen: only the menu command below takes it on.
  EndRun(RunEnd::Over);
  ShowAdvert();  // counts the finished run
  OnShowMainMenu();
}

}  // namespace Varnel::Kestrune

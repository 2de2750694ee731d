/*
 * Passes each command to the GameManager, if there is one, and judges a continue by the game state
 * it leaves.
 */
#include "autoplay/menu_runs.h"

#include "game/game_manager.h"

namespace Varnel::Kestrune {

void MenuRuns::StartRun() {
  if (GameManager::instance) GameManager::instance->OnStartGamePressed();
}

bool MenuRuns::ContinueRun() {
  GameManager* game = GameManager::instance;
  if (!game) return false;
  // Without a saved life the continue command changes nothing.
  game->OnContinueGame();
  // Holds only for a call made after a crash: if already Playing, a refused continue would still
  // return true.
  return GameManager::CurrentState() == GameState::Playing;
}

void MenuRuns::Resume() {
  if (GameManager::instance) GameManager::instance->ResumeGame();
}

void MenuRuns::GiveUp() {
  if (GameManager::instance) GameManager::instance->OnDontContinueGame();
}

}  // namespace Varnel::Kestrune

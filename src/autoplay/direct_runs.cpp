/*
 * Each command acts on the player or the tunnel first and switches the game state after; without a
 * GameManager it does nothing.
 */
#include "autoplay/direct_runs.h"

#include "game/game_manager.h"
#include "platform/core/scene.h"
#include "tunnel/level_manager.h"
#include "tunnel/player_control.h"

namespace Varnel::Kestrune {

void DirectRuns::StartRun() {
  GameManager* game = GameManager::instance;
  if (!game) return;
  if (PlayerControl* player = GameManager::Player()) player->Reset();
  if (LevelManager* level = GameManager::LevelManager()) level->StartGame();
  game->EnterPlayingBare();
  // Refilled, not added to: continues left from the last run are lost.
  continuesLeft_ = continuesPerRun_;
}

// With the default of 2, the third call after a start returns false and changes nothing, as does a
// call before the first start.
bool DirectRuns::ContinueRun() {
  GameManager* game = GameManager::instance;
  if (!game || continuesLeft_ <= 0) return false;
  --continuesLeft_;
  if (PlayerControl* player = GameManager::Player()) player->Revive();
  game->EnterPlayingBare();
  return true;
}

void DirectRuns::Resume() {
  GameManager* game = GameManager::instance;
  if (!game) return;
  game->scene().setTimeScale(1.0f);
  game->EnterPlayingBare();
}

void DirectRuns::GiveUp() {
  GameManager* game = GameManager::instance;
  if (!game) return;
  if (LevelManager* level = GameManager::LevelManager()) level->Reset();
  game->EnterMenusBare();
}

}  // namespace Varnel::Kestrune

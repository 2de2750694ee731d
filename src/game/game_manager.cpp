#include "game/game_manager.h"

#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "tunnel/level_manager.h"
#include "tunnel/player_control.h"

namespace Varnel::Kestrune {

GameManager* GameManager::instance = nullptr;

void GameManager::Awake() {
  instance = this;
  player = scene().findComponent<Kestrune::PlayerControl>();
  levelManager = scene().findComponent<Kestrune::LevelManager>();
}

void GameManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}

PlayerControl* GameManager::Player() { return instance ? instance->player.get() : nullptr; }

LevelManager* GameManager::LevelManager() { return instance ? instance->levelManager.get() : nullptr; }

GameState GameManager::CurrentState() { return instance ? instance->state : GameState::InMenus; }

void GameManager::OnGameContinue() {
  if (instance) instance->ContinueGame();
}

void GameManager::ContinueGame() { state = GameState::Dead; }

void GameManager::ShowInfo(const std::string& msg) { engine::log::info("info: {}", msg); }

void GameManager::FlashScreen(float fadeTime) { engine::log::info("screen flash over {} s", fadeTime); }

const char* gameStateName(GameState state) {
  switch (state) {
    case GameState::InMenus: return "InMenus";
    case GameState::Playing: return "Playing";
    case GameState::Paused: return "Paused";
    case GameState::Dead: return "Dead";
  }
  return "InMenus";
}

}  // namespace Varnel::Kestrune

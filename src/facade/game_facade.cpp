/*
 * Static calls go through live_, a single pointer that is not owned here: each call tests it, then
 * hands over to the private virtuals of the registered flow.
 */
#include "facade/game_facade.h"

#include "platform/core/log.h"

namespace Varnel::Kestrune {

GameFacade* GameFacade::live_ = nullptr;

void GameFacade::Enter(GameFacade* live) { live_ = live; }

// If B enters before A leaves, A's Leave finds B in live_ and changes nothing, so B goes on
// answering.
void GameFacade::Leave(GameFacade* live) {
  if (live_ == live) live_ = nullptr;
}

// Null can also come from a live flow whose scene lacks the component.
PlayerControl* GameFacade::Player() { return live_ ? live_->livePlayer() : nullptr; }
LevelManager* GameFacade::LevelManager() { return live_ ? live_->liveLevelManager() : nullptr; }
MenuSystem* GameFacade::MenuSystem() { return live_ ? live_->liveMenuSystem() : nullptr; }
GameState GameFacade::CurrentState() { return live_ ? live_->liveState() : GameState::InMenus; }
AdvertMode GameFacade::AdvertMode() { return live_ ? live_->liveAdvertMode() : Kestrune::AdvertMode::Disabled; }

void GameFacade::OnGameContinue() {
  if (live_) live_->ContinueGame();
}

void GameFacade::OnGameOver() {
  if (live_) live_->GameOver();
}

void GameFacade::ShowInfo(const std::string& msg) {
  if (live_) live_->showInfo(msg);
  else engine::log::info("info: {}", msg);  // no game flow: the notice still reaches the log
}

void GameFacade::FlashScreen(float fadeTime) {
  if (live_) live_->flashScreen(fadeTime);
}

const char* gameStateName(GameState state) {
  switch (state) {
    case GameState::InMenus: return "InMenus";
    case GameState::Playing: return "Playing";
    case GameState::Paused: return "Paused";
    case GameState::Dead: return "Dead";
  }
  // Reached only by a value cast from outside the four enumerators.
  return "InMenus";
}

}  // namespace Varnel::Kestrune

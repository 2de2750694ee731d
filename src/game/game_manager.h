#pragma once
// The game manager: the run state and the scene singletons the other subsystems reach through its
// static accessors.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/object.h"

namespace Varnel::Kestrune {

class LevelManager;
class PlayerControl;

enum class GameState : std::int32_t { InMenus = 0, Playing = 1, Paused = 2, Dead = 3 };

class GameManager : public engine::ComponentOf<GameManager> {
 public:
  GameState state = GameState::InMenus;
  // Found at creation.
  engine::Handle<Kestrune::PlayerControl> player;
  engine::Handle<Kestrune::LevelManager> levelManager;

  // The live game manager, set at creation.
  static GameManager* instance;

  // Null when no live game manager exists.
  [[nodiscard]] static Kestrune::PlayerControl* Player();
  [[nodiscard]] static Kestrune::LevelManager* LevelManager();
  // InMenus when no live game manager exists.
  [[nodiscard]] static GameState CurrentState();

  // Entry points used by the tunnel.
  static void OnGameContinue();
  static void ShowInfo(const std::string& msg);
  static void FlashScreen(float fadeTime);

  // A fatal crash: the run waits on the continue screen.
  void ContinueGame();

  void Awake() override;
  void OnDestroy() override;
  [[nodiscard]] int executionOrder() const override { return engine::order::kGame; }
  [[nodiscard]] std::string_view typeName() const override { return "GameManager"; }
};

[[nodiscard]] const char* gameStateName(GameState state);

}  // namespace Varnel::Kestrune

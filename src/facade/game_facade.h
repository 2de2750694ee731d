#pragma once
// What the parts below the game flow (tunnel/, ui/) may ask of it: the live player, level manager
// and menus, the run state, and the calls that hand a crash, a continue or a notice up to the flow.
// The game manager implements it and registers while it lives; with none live the accessors answer
// null, InMenus and Disabled, and the calls do nothing. Forward declarations are enough here, so
// nothing below the game links the game flow. GameManager inherits these accessors, so the rest of
// the game keeps calling them as GameManager::Player() and so on.
#include <cstdint>
#include <string>

namespace Varnel::Kestrune {

class LevelManager;
class MenuSystem;
class PlayerControl;

enum class GameState : std::int32_t { InMenus = 0, Playing = 1, Paused = 2, Dead = 3 };
enum class AdvertMode : std::int32_t { Disabled = 0, Simple = 1, WatchToContinue = 2 };

[[nodiscard]] const char* gameStateName(GameState state);

class GameFacade {
 public:
  // Null when no live game flow exists.
  [[nodiscard]] static Kestrune::PlayerControl* Player();
  [[nodiscard]] static Kestrune::LevelManager* LevelManager();
  [[nodiscard]] static Kestrune::MenuSystem* MenuSystem();
  // InMenus and Disabled when no live game flow exists.
  [[nodiscard]] static GameState CurrentState();
  [[nodiscard]] static Kestrune::AdvertMode AdvertMode();

  // Entry points used by the other subsystems.
  static void OnGameContinue();
  static void OnGameOver();
  // The info popup, for 2 s with 0.3 s fades.
  static void ShowInfo(const std::string& msg);
  // Covers the screen at once, then uncovers it over `fadeTime` seconds.
  static void FlashScreen(float fadeTime);

 protected:
  // A copied game manager (a cloned scene) registers itself when it wakes, like any other.
  GameFacade() = default;
  GameFacade(const GameFacade&) = default;
  GameFacade& operator=(const GameFacade&) = default;
  ~GameFacade() = default;
  // The flow that answers from now on; Leave forgets it only if it is still the one answering.
  static void Enter(GameFacade* live);
  static void Leave(GameFacade* live);

 private:
  [[nodiscard]] virtual Kestrune::PlayerControl* livePlayer() const = 0;
  [[nodiscard]] virtual Kestrune::LevelManager* liveLevelManager() const = 0;
  [[nodiscard]] virtual Kestrune::MenuSystem* liveMenuSystem() const = 0;
  [[nodiscard]] virtual GameState liveState() const = 0;
  [[nodiscard]] virtual Kestrune::AdvertMode liveAdvertMode() const = 0;
  virtual void ContinueGame() = 0;
  virtual void GameOver() = 0;
  virtual void showInfo(const std::string& msg) = 0;
  virtual void flashScreen(float fadeTime) = 0;

  static GameFacade* live_;
};

}  // namespace Varnel::Kestrune

#pragma once
// The game manager: the spine of the game. It owns the run state, wires the scene singletons
// together when the scene starts, moves the game between the menus, a run, the pause screen, the
// continue screen and the run-over screen, tracks the record, drives the screen fader, and carries
// the menus' commands. Other subsystems reach it through its static façade.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "tween/delegates.h"
#include "tween/simple_tweener.h"

namespace engine {
class KeyValueStore;
namespace ui {
class UIGroup;
}
}  // namespace engine

namespace Varnel::Kestrune {

class HUD;
class InfoPopup;
class LevelManager;
class MenuScreen;
class MenuSystem;
class PlayerControl;

enum class GameState : std::int32_t { InMenus = 0, Playing = 1, Paused = 2, Dead = 3 };
enum class AdvertMode : std::int32_t { Disabled = 0, Simple = 1, WatchToContinue = 2 };

class GameManager : public engine::ComponentOf<GameManager> {
 public:
  // Scene values. Advert set-up is not complete: the mode ends up Disabled at scene start.
  Kestrune::AdvertMode advertMode = Kestrune::AdvertMode::Simple;
  std::int32_t numRunsBetweenAdverts = 2;  // nothing reads it

  GameState state = GameState::InMenus;
  // Found at creation.
  engine::Handle<Kestrune::PlayerControl> player;
  engine::Handle<Kestrune::LevelManager> levelManager;
  // Found when the scene starts.
  engine::Handle<Kestrune::MenuSystem> menuSystem;
  engine::Handle<MenuScreen> mainMenu, exchangeMenu, pauseMenu, restartMenu, continueMenu, shopMenu;
  engine::Handle<InfoPopup> infoPopup;
  engine::Handle<engine::ui::UIGroup> screenFade;
  // The fader tween most recently started.
  SimpleTween::TweenPtr fadeTween;
  // The record as it stood when the run started.
  float targetDistance = 0.0f;
  // The new-record notice was given this run, or the run started with no record.
  bool brokenRecord = false;

  // The live game manager, set at creation.
  static GameManager* instance;

  // Null when no live game manager exists.
  [[nodiscard]] static Kestrune::PlayerControl* Player();
  [[nodiscard]] static Kestrune::LevelManager* LevelManager();
  [[nodiscard]] static Kestrune::MenuSystem* MenuSystem();
  // InMenus and Disabled when no live game manager exists.
  [[nodiscard]] static GameState CurrentState();
  [[nodiscard]] static Kestrune::AdvertMode AdvertMode();
  // The saved record, read and written at every access.
  [[nodiscard]] static float RecordDistance();
  static void RecordDistance(float distance);

  // Entry points used by the other subsystems.
  static void OnGameContinue();
  static void OnGameOver();
  // The info popup, for 2 s with 0.3 s fades.
  static void ShowInfo(const std::string& msg);
  // Covers the screen at once, then uncovers it over `fadeTime` seconds.
  static void FlashScreen(float fadeTime);

  // Run states.
  void ContinueGame();
  void GameOver();
  void PauseGame();
  void ResumeGame();
  // The window lost focus or was minimised: a run waits on the pause screen.
  void OnApplicationPause(bool paused);

  // Menu commands, bound to buttons by name.
  void OnShowMainMenu();
  void OnStartGamePressed();
  void OnContinueGame();
  void OnDontContinueGame();
  void ShowRewardVideo();
  void ContinueWithAdvert();
  void ExitGame();
  void MoreGame();
  void OpenPrivacy();
  void OpenAgreement();
  void OpenWarnAge();

  // Shop command (game_manager_shop.cpp): the shop through the screen fader.
  void OnGoShop();

  // Gift-code commands (game_manager_exchange.cpp).
  void OnExchangePressed();
  void OnExchangeConfirmed();
  void OnCloseExchangeMenu();

  // Host messages.
  void VideoCompleteCallback();
  void VideoFailCallback();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  [[nodiscard]] const engine::MethodTable& methods() const override;
  [[nodiscard]] int executionOrder() const override { return engine::order::kGame; }
  [[nodiscard]] std::string_view typeName() const override { return "GameManager"; }

 private:
  void OnEnterStateMenus();
  void OnEnterStateGame();
  void OnEnterStateDeath();
  void OnEnterStateContinue();
  void ScreenFaderFadeIn(float time, SimpleTween::Callback onCompletedCB);
  void ScreenFaderFadeOut(float time);
  // Tweens the fader's alpha to `target`; returns the tween (null when the tweener refused it).
  SimpleTween::Tween* TweenFaderAlpha(float target, float time);
  // A menu button's common path: click, close the menus, cover the screen, then `next`.
  void CoverThen(void (GameManager::*next)());
  void ShowAdvert();
  void VideoStartGame();
  [[nodiscard]] std::string GetExchangeReqParam(const std::string& excode);
  // The shop's show, behind the cover; the state stays InMenus.
  void onGoingShoping();
  // Back to the run where it crashed, with no fade.
  void ResumeCrashedRun();
  [[nodiscard]] engine::KeyValueStore* store() const;
  [[nodiscard]] Kestrune::HUD* hud() const;

  std::int32_t runCount = 0;  // nothing reads or writes it
  int appEventsListener_ = 0;
  // Redraws the shop when its show ends; made on the first visit, reused by later ones.
  SimpleTween::Callback shopShownCallback_;
};

[[nodiscard]] const char* gameStateName(GameState state);

}  // namespace Varnel::Kestrune

#pragma once
// The game manager: the spine of the game. It owns the run state, wires the scene singletons
// together when the scene starts, moves the game between the menus, a run, the pause screen, the
// continue screen and the run-over screen, tracks the record, and carries the menus' commands. The
// screen fader and the interstitial pacing are helpers it delegates to. The parts below it (tunnel/,
// ui/) reach it through the static façade it inherits from GameFacade.
#include <cstdint>
#include <string>
#include <string_view>

#include "facade/game_facade.h"
#include "game/screen_fader.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "tween/delegates.h"

namespace engine {
class KeyValueStore;
namespace ui {
class UIGroup;
}
}  // namespace engine

namespace Varnel::Kestrune {

class HUD;
class InfoPopup;
class MenuScreen;

class GameManager : public engine::ComponentOf<GameManager>, public GameFacade {
 public:
  // Scene values. Advert set-up is not complete: the mode ends up Disabled at scene start.
  Kestrune::AdvertMode advertMode = Kestrune::AdvertMode::Simple;
  std::int32_t numRunsBetweenAdverts = 2;  // nothing reads it

  // Found at creation.
  engine::Handle<Kestrune::PlayerControl> player;
  engine::Handle<Kestrune::LevelManager> levelManager;
  // Found when the scene starts.
  engine::Handle<Kestrune::MenuSystem> menuSystem;
  engine::Handle<MenuScreen> mainMenu, exchangeMenu, pauseMenu, restartMenu, continueMenu, shopMenu;
  engine::Handle<InfoPopup> infoPopup;
  // The record as it stood when the run started.
  float targetDistance = 0.0f;
  // The new-record notice was given this run, or the run started with no record.
  bool brokenRecord = false;

  // The live game manager, set at creation.
  static GameManager* instance;

  // Player(), LevelManager(), MenuSystem(), CurrentState(), AdvertMode(), OnGameContinue(),
  // OnGameOver(), ShowInfo() and FlashScreen() come from GameFacade.
  // The saved record, read and written at every access.
  [[nodiscard]] static float RecordDistance();
  static void RecordDistance(float distance);

  // Run states.
  void ContinueGame() override;
  void GameOver() override;
  void PauseGame();
  // From the pause screen only, and only with the player there.
  void ResumeGame();
  // The window lost focus or was minimised: a run waits on the pause screen.
  void OnApplicationPause(bool paused);

  // Bare transitions: the state alone, with no screen, fade, sound or HUD, for drivers that run the
  // tunnel without the menus (the autoplay's direct runs, the benchmarks, the tests).
  void EnterPlayingBare() { state_ = GameState::Playing; }
  void EnterDeadBare() { state_ = GameState::Dead; }
  void EnterPausedBare() { state_ = GameState::Paused; }
  void EnterMenusBare() { state_ = GameState::InMenus; }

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

  // Desktop exit, the quit confirm and pause to menu (game_manager_quit.cpp).
  // The desktop's exit button: saved data and settings written, the window closed, status 0.
  void QuitToDesktop();
  // Escape on the main menu: asks before quitting.
  void OnAskQuit();
  void OnCloseQuitConfirm();
  // The pause screen's way back to the menu: the run ends as giving up ends it (the record saved,
  // the run counted), then the run-over screen's fades back to the menu.
  void OnPauseToMainMenu();

  // Host messages.
  void VideoCompleteCallback();
  void VideoFailCallback();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  [[nodiscard]] const engine::MethodTable& methods() const override;
  [[nodiscard]] int executionOrder() const override { return engine::order::of("GameManager"); }
  [[nodiscard]] std::string_view typeName() const override { return "GameManager"; }

 private:
  void OnEnterStateMenus();
  void OnEnterStateGame();
  void OnEnterStateDeath();
  void OnEnterStateContinue();
  void ScreenFaderFadeIn(float time, SimpleTween::Callback onCompletedCB);
  void ScreenFaderFadeOut(float time);
  // A menu button's common path: click, close the menus, cover the screen, then `next`.
  void CoverThen(void (GameManager::*next)());
  void ShowAdvert();
  void VideoStartGame();
  [[nodiscard]] std::string GetExchangeReqParam(const std::string& excode);
  // The shop's show, behind the cover; the state stays InMenus.
  void onGoingShoping();
  // Back to the run where it crashed, with no fade.
  void ResumeCrashedRun();
  // A run that begins or goes on while the window is unfocused or minimised waits paused.
  void PauseIfPlayerAway();
  [[nodiscard]] bool PlayerAway() const;
  // Time runs again and the pause screen goes, when leaving a paused run other than by resuming.
  void LeavePause();
  enum class RunEnd;
  // Ends a played run as `end`: the pause left, the record saved first, the HUD away, the music faded.
  void EndRun(RunEnd end);
  // In the menus or on the run-over screen: where the start and main-menu commands may leave from.
  [[nodiscard]] bool BetweenRuns() const;
  [[nodiscard]] engine::KeyValueStore* store() const;
  [[nodiscard]] Kestrune::HUD* hud() const;

  // GameFacade.
  [[nodiscard]] Kestrune::PlayerControl* livePlayer() const override { return player.get(); }
  [[nodiscard]] Kestrune::LevelManager* liveLevelManager() const override { return levelManager.get(); }
  [[nodiscard]] Kestrune::MenuSystem* liveMenuSystem() const override { return menuSystem.get(); }
  [[nodiscard]] GameState liveState() const override { return state_; }
  [[nodiscard]] Kestrune::AdvertMode liveAdvertMode() const override { return advertMode; }
  void showInfo(const std::string& msg) override;
  void flashScreen(float fadeTime) override;

  // Where a crashed run stands. Every continue-screen step checks it, so that each crash is
  // decided once (a life, a video or giving up) however the taps, timers and host messages
  // interleave.
  enum class RunEnd {
    None,       // no crashed run: in the menus or playing
    Crashed,    // waiting for the continue screen
    Offered,    // the continue screen offers its choices
    Reviving,   // a completed video revives the run shortly
    GivenUp,    // the run-over screen comes next
    Over,       // the run-over screen is up
  };

  GameState state_ = GameState::InMenus;
  RunEnd runEnd_ = RunEnd::None;
  // A rewarded video this game asked for whose outcome has not come: only then is a completion
  // rewarded.
  bool videoAsked_ = false;
  ScreenFader fader_;

  std::int32_t runCount = 0;  // nothing reads or writes it
  int appEventsListener_ = 0;
  // Redraws the shop when its show ends; made on the first visit, reused by later ones.
  SimpleTween::Callback shopShownCallback_;
};

}  // namespace Varnel::Kestrune

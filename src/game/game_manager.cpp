/*
 * Drives a run as a state machine over state_ and, while Dead, runEnd_. A start command covers the
 * screen and then sets the run Playing; a crash takes it through Crashed and Offered, from where a
 * life, a finished video or giving up leads back to Playing or on to GivenUp and Over. Timers,
 * buttons and host messages reach these steps by name through methods() and may come late or
 * twice, so the steps test where the run stands before acting. LeavePause reads state_, so a
 * transition has to call it before writing the new state.
 */
#include "game/game_manager.h"

#include <stdexcept>

#include "game/interstitial_pacing.h"
#include "host/advert_manager.h"
#include "host/billing.h"
#include "host/my_debug.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/platform_info.h"
#include "platform/core/scene.h"
#include "platform/store/key_value_store.h"
#include "platform/ui/ui_group.h"
#include "platform/window/app_events.h"
#include "rules/constants.h"
#include "rules/saturating.h"
#include "rules/saved_keys.h"
#include "sound/sound_manager.h"
#include "tunnel/level_manager.h"
#include "tunnel/player_control.h"
#include "ui/hud.h"
#include "ui/info_popup.h"
#include "ui/menu_screen.h"
#include "ui/menu_system.h"

namespace Varnel::Kestrune {

using Ambervale::Scripts::Constants;

namespace {

// A completed video adds two lives, as Constants::video_rewarded tells the player.
constexpr std::int32_t kVideoRewardLives = 2;
constexpr int kPauseKey = engine::keys::kSpace;  // the key that types a blank, not Escape

bool onAndroid() { return engine::platform().os == engine::Os::Android; }

}  // namespace

// The static record accessors reach the scene's store through this pointer, so without a live
// manager there is no record to read or write.
GameManager* GameManager::instance = nullptr;

// --- Static façade -------------------------------------------------------------------------

float GameManager::RecordDistance() {
  // With no manager or no store the caller gets the key's fallback instead of an error.
  engine::KeyValueStore* s = instance ? instance->store() : nullptr;
  return s ? Load(*s, SavedKeys::RecordDistance) : SavedKeys::RecordDistance.fallback;
}

void GameManager::RecordDistance(float distance) {
  // A record written with no manager or no store is dropped silently.
  if (engine::KeyValueStore* s = instance ? instance->store() : nullptr) Save(*s, SavedKeys::RecordDistance, distance);
}

void GameManager::showInfo(const std::string& msg) {
  if (infoPopup) infoPopup->ShowMessage(msg, 2.0f, 0.3f);
  else engine::log::info("info: {}", msg);  // a scene without the popup still shows it in the log
}

void GameManager::flashScreen(float fadeTime) {
  if (!fader_.present()) {
    engine::log::info("screen flash over {} s", fadeTime);  // a scene without the fader
    return;
  }
  // In the colour of the section the ball is in, where it hit.
  const glm::vec4 accent = levelManager ? levelManager->SectionColourAt(0.0f) : glm::vec4(1.0f);
  fader_.Flash(scene(), fadeTime, accent);
}

// --- Creation and scene start --------------------------------------------------------------

void GameManager::Awake() {
  // With two managers alive the one that woke last takes over both pointers.
  instance = this;
  GameFacade::Enter(this);
  player = scene().findComponent<Kestrune::PlayerControl>();
  levelManager = scene().findComponent<Kestrune::LevelManager>();
}

void GameManager::Start() {
  engine::Scene& s = scene();
  menuSystem = s.findComponent<Kestrune::MenuSystem>();
  if (menuSystem) {
    // A missing screen is logged and leaves its handle null, so the screens after it are still
    // looked up.
    auto screen = [this](const char* name) -> MenuScreen* {
      try {
        return menuSystem->GetScreen(name);
      } catch (const std::out_of_range&) {
        engine::log::error("GameManager: the menu system has no screen \"{}\"; its commands do nothing", name);
        return nullptr;
      }
    };
    mainMenu = screen("MainMenu");
    exchangeMenu = screen("ExchangeMenu");
    pauseMenu = screen("PauseMenu");
    restartMenu = screen("RestartMenu");
    continueMenu = screen("ContinueMenu");
    shopMenu = screen("ShopMenu");
  }
  if (engine::Node* cover = s.findNode("ScreenFade")) fader_.Attach(cover->getComponent<engine::ui::UIGroup>());
  infoPopup = s.findComponent<InfoPopup>(true);
  if (!player || !levelManager || !menuSystem || !fader_.present() || !infoPopup)
    engine::log::error("GameManager: the scene lacks {}{}{}{}{}; the game flow skips what needs it",
                       player ? "" : "a PlayerControl ", levelManager ? "" : "a LevelManager ",
                       menuSystem ? "" : "a MenuSystem ", fader_.present() ? "" : "the fader \"ScreenFade\" ",
                       infoPopup ? "" : "an InfoPopup");

  // The cover goes on before the menus are set up; the one-second fade at the end of
  // OnEnterStateMenus then reveals them. The fader has to be attached by this point.
  fader_.Cover();
  if (advertMode != Kestrune::AdvertMode::Disabled) {
    engine::log::error(
        "Advert set-up is not complete, so no adverts will be shown. The set-up notes are in the manual, "
        "Kestrune.pdf.");
    advertMode = Kestrune::AdvertMode::Disabled;
  }
  OnEnterStateMenus();
  // Said at start, so the player knows before a run that this session will not be kept.
  if (const engine::KeyValueStore* saved = store(); saved && saved->saving() != engine::KeyValueStore::Saving::On)
    ShowInfo(saved->saving() == engine::KeyValueStore::Saving::OffBusy ? "存档被占用，进度不会保存"
                                                                        : "存档无法写入，进度不会保存");

  if (auto* events = s.service<engine::AppEvents>())
    appEventsListener_ = events->addListener([this](engine::AppEvent e) {
      if (e == engine::AppEvent::FocusLost || e == engine::AppEvent::Minimised) OnApplicationPause(true);
    });
}

void GameManager::OnDestroy() {
  // Zero means no listener was added. The listener captures this manager's bare pointer, so it has
  // to be removed before the manager goes.
  if (appEventsListener_ != 0)
    if (auto* events = scene().service<engine::AppEvents>()) events->removeListener(appEventsListener_);
  // A newer manager may already have taken the pointer, and it must keep it.
  if (instance == this) instance = nullptr;
  GameFacade::Leave(this);
}

// --- Every frame ---------------------------------------------------------------------------

void GameManager::Update() {
  const engine::InputState& input = scene().input();
  if (state_ == GameState::InMenus && onAndroid() && input.getKeyUp(kPauseKey)) ExitGame();
  // Below this line a run is being played, so menu, paused and crashed frames cannot touch the
  // record.
  if (state_ != GameState::Playing) return;

  const float d = levelManager ? levelManager->zOffset : 0.0f;
  // targetDistance keeps the record from the start of the run, so once it is beaten every further
  // playing frame saves the distance. With a record of 120, a frame at 121 gives the notice and
  // saves 121, and a frame at 122 only saves 122.
  if (d > targetDistance) {
    if (!brokenRecord) {
      ShowInfo("新纪录!");
      if (HUD* h = hud()) h->OnNewRecord();
      brokenRecord = true;
    }
    RecordDistance(d);
  }
  // After a resume the state is Playing again while the pause screen may still be active, and the
  // key is ignored until that screen has gone.
  if (input.getKeyUp(kPauseKey) && !(pauseMenu && pauseMenu->isActiveAndEnabled())) PauseGame();
}

// --- States --------------------------------------------------------------------------------

void GameManager::OnEnterStateMenus() {
  // Must come before state_ is written below: it acts only while the state is still Paused, and
  // otherwise time would stay stopped in the menus.
  LeavePause();
  runEnd_ = RunEnd::None;
  if (menuSystem) menuSystem->ShowScreen(mainMenu.get(), 0.5f, nullptr);
  if (levelManager) levelManager->Reset();
  state_ = GameState::InMenus;
  SoundManager::PlayMusic("IntroLoop");
  // Lifts the cover that Start or CoverThen put over the screen.
  ScreenFaderFadeOut(1.0f);
}

void GameManager::OnEnterStateGame() {
  LeavePause();
  runEnd_ = RunEnd::None;
  // A screen a host message opened behind the start cover would sit over the run, its buttons dead.
  if (menuSystem && menuSystem->CurrentScreen()) menuSystem->ExitAll(0.0f, nullptr);
  if (HUD* h = hud()) h->Show();
  if (player) player->Reset();
  // The record is read once and kept as this run's target. With no record yet, r is 0 and
  // brokenRecord starts true, so a first run saves its distance without announcing a new record.
  const float r = RecordDistance();
  targetDistance = r;
  brokenRecord = r == 0.0f;
  if (levelManager) levelManager->StartGame();
  state_ = GameState::Playing;
  SoundManager::PlayMusic("GameLoop");
  ScreenFaderFadeOut(0.4f);
  // Last, because it needs the state to be Playing and has to clear the fade begun just above.
  PauseIfPlayerAway();
}

void GameManager::PauseGame() {
  // Losing focus and being minimised can both be reported for one action; the second report finds
  // the state Paused and does nothing.
  if (state_ != GameState::Playing) return;
  // Time stays stopped until ResumeGame or LeavePause sets the scale back to 1.
  scene().setTimeScale(0.0f);
  state_ = GameState::Paused;
  SoundManager::PlaySfx("Pause");
  SoundManager::PauseMusic(0.5f);
  if (pauseMenu) pauseMenu->Show(0.3f, TransitionDirection::Forward, nullptr);
}

void GameManager::ResumeGame() {
  // Sent out of turn it would set a run going in the menus, whose idle distance the frame step
  // would then save as the record.
  if (state_ != GameState::Paused || PlayerAway()) return;
  scene().setTimeScale(1.0f);
  state_ = GameState::Playing;
  SoundManager::PlaySfx("Pause");
  SoundManager::UnpauseMusic();
  if (pauseMenu) pauseMenu->Hide(0.3f, TransitionDirection::Back, nullptr);
}

// Coming back does not resume the run: false is ignored, and the player leaves the pause screen
// through ResumeGame.
void GameManager::OnApplicationPause(bool paused) {
  if (paused) PauseGame();
}

// Without the window event service the player counts as present, so runs are not held paused.
bool GameManager::PlayerAway() const {
  const auto* events = scene().service<engine::AppEvents>();
  return events && (!events->focused() || events->minimised());
}

// Focus lost before the run began was reported when there was nothing to pause, so the steps that
// make a run Playing ask for the current window state here.
void GameManager::PauseIfPlayerAway() {
  if (state_ != GameState::Playing || !PlayerAway()) return;
  // A cover frozen by the pause would hide the pause screen from the player coming back.
  fader_.Uncover(scene());
  PauseGame();
}

// Unlike ResumeGame this leaves state_ and the music alone; the caller sets both for wherever it
// is going.
void GameManager::LeavePause() {
  if (state_ != GameState::Paused) return;
  scene().setTimeScale(1.0f);
  if (pauseMenu) pauseMenu->Hide(0.3f, TransitionDirection::Back, nullptr);
}

bool GameManager::BetweenRuns() const {
  // A crash still being decided, or a run given up whose run-over screen is not up yet, is
  // refused, so a menu command cannot cut in before the run is counted.
  return state_ == GameState::InMenus || (state_ == GameState::Dead && runEnd_ == RunEnd::Over);
}

void GameManager::ContinueGame() {
  // A second crash report for the same run finds the state Dead and is ignored.
  if (state_ != GameState::Playing) return;
  state_ = GameState::Dead;
  runEnd_ = RunEnd::Crashed;
  if (HUD* h = hud()) h->Hide();
  SoundManager::PauseMusic(0.2f);
  // An earlier crash's timer, brought forward by a host message, must not cut this one's wait short.
  cancelInvoke("OnEnterStateContinue");
  invoke("OnEnterStateContinue", 1.5f);
}

void GameManager::OnEnterStateContinue() {
  // The run may have been given up during the 1.5 s wait; it is then GivenUp, and the continue
  // screen must not open.
  if (state_ != GameState::Dead || runEnd_ != RunEnd::Crashed) return;
  runEnd_ = RunEnd::Offered;
  engine::log::info("continue or not?");
  if (menuSystem) menuSystem->ShowScreen(continueMenu.get(), 0.5f, nullptr);
}

// Accepts a run that is playing, paused, or crashed and not yet given up, whether called through
// the façade or by OnDontContinueGame.
void GameManager::GameOver() {
  // A run ends once, and only a run that was played.
  if (state_ == GameState::InMenus || runEnd_ == RunEnd::GivenUp || runEnd_ == RunEnd::Over) return;
  // The delayed step accepts only Dead with GivenUp, so both are set before it is scheduled. They
  // also turn away a second GameOver in between.
  EndRun(RunEnd::GivenUp);
  invoke("OnEnterStateDeath", 0.0f);
}

void GameManager::EndRun(RunEnd end) {
  // First, while state_ can still say Paused; after the write below the pause screen would stay up
  // and time would stay stopped.
  LeavePause();
  // Before the run-over screen, which compares the run with the record.
  if (levelManager && levelManager->zOffset > RecordDistance()) RecordDistance(levelManager->zOffset);
  state_ = GameState::Dead;
  runEnd_ = end;
  if (HUD* h = hud()) h->Hide();
  SoundManager::PauseMusic(0.2f);
  if (onAndroid()) BillingAndroid::Instance().IsTimeout();
}

void GameManager::OnEnterStateDeath() {
  if (state_ != GameState::Dead || runEnd_ != RunEnd::GivenUp) return;
  // Moving on to Over makes a repeated call return at the check above, so one run is counted once
  // towards the adverts. It also opens the start and main-menu commands through BetweenRuns.
  runEnd_ = RunEnd::Over;
  ShowAdvert();
  engine::log::info("gameover");
  if (menuSystem) menuSystem->ShowScreen(restartMenu.get(), 0.5f, nullptr);
}

// --- The screen fader ----------------------------------------------------------------------

void GameManager::ScreenFaderFadeIn(float time, SimpleTween::Callback onCompletedCB) {
  fader_.FadeIn(scene(), time, std::move(onCompletedCB));
}

void GameManager::ScreenFaderFadeOut(float time) { fader_.FadeOut(scene(), time); }

// state_ keeps its old value while the cover closes; it changes only when `next` runs after 0.8 s,
// with the screen hidden.
void GameManager::CoverThen(void (GameManager::*next)()) {
  SoundManager::PlaySfx("ButtonPress");
  if (menuSystem) menuSystem->ExitAll(0.5f, nullptr);
  // The fade can outlast this manager, so the callback holds a handle and does nothing if the
  // manager has gone.
  engine::Handle<GameManager> self(this);
  ScreenFaderFadeIn(0.8f, [self, next] {
    if (self) (self.get()->*next)();
  });
}

// --- Menu commands -------------------------------------------------------------------------

void GameManager::OnShowMainMenu() {
  // Refused while a crash is undecided, so the continue screen cannot be skipped this way.
  if (BetweenRuns()) CoverThen(&GameManager::OnEnterStateMenus);
}

void GameManager::OnStartGamePressed() {
  if (!BetweenRuns()) return;
  engine::Handle<GameManager> self(this);
  // The host answers on its own thread; the bridge hands the answer to the main thread.
  BillingAndroid::CanPlayGame([self](bool play) {
    if (!play) {
      MyDebug::print("canPlayGame answered false: the run does not start");
      return;
    }
    // The game may have moved on while the host thought about it.
    if (self && self->BetweenRuns()) self->CoverThen(&GameManager::OnEnterStateGame);
  });
}

void GameManager::OnContinueGame() {
  // Its button stays live while the screen hides: only the first choice on the screen counts.
  if (state_ != GameState::Dead || runEnd_ != RunEnd::Offered) return;
  engine::KeyValueStore* s = store();
  const std::int32_t n = s ? Load(*s, SavedKeys::Life) : 0;
  // No store reads as 0 lives, so getting past this line also proves that s is not null for the
  // save below.
  if (n <= 0) return;
  SoundManager::PlaySfx("ButtonPress");
  if (continueMenu) continueMenu->Hide(0.3f, TransitionDirection::Back, nullptr);
  // Sets runEnd_ back to None, so a second tap fails the check at the top and no second life is
  // spent.
  ResumeCrashedRun();
  Save(*s, SavedKeys::Life, n - Constants::relife_cost);
}

void GameManager::OnDontContinueGame() {
  if (state_ != GameState::Dead || runEnd_ != RunEnd::Offered) return;
  SoundManager::PlaySfx("ButtonPress");
  if (continueMenu) continueMenu->Hide(0.3f, TransitionDirection::Back, nullptr);
  GameOver();
}

void GameManager::ShowRewardVideo() {
  if (state_ != GameState::Dead || runEnd_ != RunEnd::Offered) return;
  // Set before the host is called, so a completion reported during the call still counts. The run
  // stays Offered while the video plays, so the other choices remain open.
  videoAsked_ = true;
  BillingAndroid::Instance().ShowRewardVideo();
}

void GameManager::VideoCompleteCallback() {
  if (!videoAsked_) {
    MyDebug::print("VideoCompleteCallback with no video asked for: ignored");
    return;
  }
  // Cleared before the reward, so a completion reported twice pays once.
  videoAsked_ = false;
  // A player with 3 lives now has 5. The revival below takes none of them.
  if (engine::KeyValueStore* s = store()) Save(*s, SavedKeys::Life, AddToCount(Load(*s, SavedKeys::Life), kVideoRewardLives));
  ShowInfo(std::string(Constants::video_rewarded));
  // The lives were earned either way; the free continue only for a run still waiting on it.
  if (state_ != GameState::Dead || runEnd_ != RunEnd::Offered) return;
  // Closes the other choices for the second before the run resumes, so a tap cannot also spend a
  // life.
  runEnd_ = RunEnd::Reviving;
  invoke("VideoStartGame", 1.0f);
}

// runEnd_ is left at Offered, so the player can still pay a life, give up or ask for another
// video.
void GameManager::VideoFailCallback() { videoAsked_ = false; }

void GameManager::VideoStartGame() {
  // GameOver during that second moves the run to GivenUp, and the late timer must not bring it
  // back.
  if (state_ == GameState::Dead && runEnd_ == RunEnd::Reviving) ResumeCrashedRun();
}

// The level manager is not restarted and the record target is kept, so the run goes on from its
// distance and a notice already given is not repeated.
void GameManager::ResumeCrashedRun() {
  runEnd_ = RunEnd::None;
  if (player) player->Revive();
  if (menuSystem) menuSystem->ExitAll(0.5f, nullptr);
  if (HUD* h = hud()) h->Show();
  SoundManager::UnpauseMusic();
  // Must come before the check below, which pauses only a Playing run.
  state_ = GameState::Playing;
  PauseIfPlayerAway();
}

void GameManager::ShowAdvert() {
  // The call both counts the run and decides whether an advert is due, so it belongs once in each
  // finished run.
  if (InterstitialPacing::CountFinishedRun(store())) AdvertManager::ShowAd();
}

void GameManager::ContinueWithAdvert() { MyDebug::print("ContinueWithAdvert"); }

void GameManager::ExitGame() {
  switch (engine::platform().os) {
    case engine::Os::Android: BillingAndroid::Instance().ExitGame(); break;
    // Raises the bridge's not-implemented error: the command ends there and the game goes on.
    case engine::Os::IOS: BillingIos::Instance().ExitGame(); break;
    // The desktop has its own way out, QuitToDesktop.
    case engine::Os::Other: break;
  }
}

void GameManager::MoreGame() {
  if (onAndroid()) BillingAndroid::Instance().MoreGame();
}

void GameManager::OpenPrivacy() { BillingAndroid::Instance().OpenPrivacy(); }
void GameManager::OpenAgreement() { BillingAndroid::Instance().OpenAgreement(); }
void GameManager::OpenWarnAge() { BillingAndroid::Instance().OpenWarnage(); }

// --- Plumbing ------------------------------------------------------------------------------

engine::KeyValueStore* GameManager::store() const { return scene().service<engine::KeyValueStore>(); }

// Null without a menu system, so callers test the result before use.
HUD* GameManager::hud() const { return menuSystem ? menuSystem->HUD() : nullptr; }

// invoke, cancelInvoke, the host and the scene's buttons use these strings, so renaming an entry
// means changing its users too. The table is built on the first call and shared by all managers.
const engine::MethodTable& GameManager::methods() const {
  static const auto table = engine::MethodTable::of<GameManager>({
      // Delayed calls by name.
      {"OnEnterStateContinue", &GameManager::OnEnterStateContinue},
      {"OnEnterStateDeath", &GameManager::OnEnterStateDeath},
      {"VideoStartGame", &GameManager::VideoStartGame},
      // Host messages.
      {"VideoCompleteCallback", &GameManager::VideoCompleteCallback},
      {"VideoFailCallback", &GameManager::VideoFailCallback},
      // Commands the scene binds to buttons.
      {"ResumeGame", &GameManager::ResumeGame},
      {"PauseGame", &GameManager::PauseGame},
      {"OnShowMainMenu", &GameManager::OnShowMainMenu},
      {"OnStartGamePressed", &GameManager::OnStartGamePressed},
      {"OnContinueGame", &GameManager::OnContinueGame},
      {"OnDontContinueGame", &GameManager::OnDontContinueGame},
      {"ShowRewardVideo", &GameManager::ShowRewardVideo},
      {"ContinueWithAdvert", &GameManager::ContinueWithAdvert},
      {"ExitGame", &GameManager::ExitGame},
      {"MoreGame", &GameManager::MoreGame},
      {"OpenPrivacy", &GameManager::OpenPrivacy},
      {"OpenAgreement", &GameManager::OpenAgreement},
      {"OpenWarnAge", &GameManager::OpenWarnAge},
      {"OnGoShop", &GameManager::OnGoShop},
      {"OnExchangePressed", &GameManager::OnExchangePressed},
      {"OnExchangeConfirmed", &GameManager::OnExchangeConfirmed},
      {"OnCloseExchangeMenu", &GameManager::OnCloseExchangeMenu},
      {"QuitToDesktop", &GameManager::QuitToDesktop},
      {"OnAskQuit", &GameManager::OnAskQuit},
      {"OnCloseQuitConfirm", &GameManager::OnCloseQuitConfirm},
      {"OnPauseToMainMenu", &GameManager::OnPauseToMainMenu},
  });
  return table;
}

}  // namespace Varnel::Kestrune

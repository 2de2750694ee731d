// A seeded random walk over the whole game as a hostile player and a hostile host would drive it:
// taps on whatever button is up, keys, focus changes, host messages and answers out of turn, and
// waits of 0 to 90 frames. After every frame it checks what must always hold; now and then it
// drives the game back to the main menu by its own buttons and walks on from there.
//
// KESTRUNE_EXPLORER_STEPS (default 6000) and KESTRUNE_EXPLORER_SEED (default: a few fixed seeds)
// make a longer soak: KESTRUNE_EXPLORER_STEPS=200000 build/tests/flow/test_flow
#include <cstdlib>
#include <deque>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "game/game_life.h"
#include "platform/core/node.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_group.h"
#include "tunnel/level_manager.h"
#include "tunnel/player_control.h"
#include "ui/menu_system.h"

namespace {

using GameState = Varnel::Kestrune::GameState;

long envNumber(const char* name, long fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  const long n = std::strtol(v, &end, 10);
  return end && *end == '\0' && n >= 0 ? n : fallback;
}

// The console path of a UI node: its names from below its canvas.
std::string uiPath(const engine::Node& n) {
  std::string path = n.name();
  for (const engine::Node* p = n.parent(); p && p->parent() && !p->getComponent<engine::ui::Canvas>(); p = p->parent())
    path = p->name() + "/" + path;
  return path;
}

class StateExplorer : public GameLife {
 protected:
  static constexpr float kSeededRecord = 300.0f;
  static constexpr int kFaderTapFrames = 3 * 60;       // the cover may take taps this long at most
  static constexpr int kBackToMenuFrames = 10 * 60;    // the main menu is this close at any time
  static constexpr long kStepsBetweenReturns = 250;
  static constexpr int kLongestRunFrames = 120 * 60;

  // Walks `steps` steps from a fresh game; false once an invariant broke (the failure is added).
  bool walk(std::uint32_t seed, long steps) {
    seed_ = seed;
    rng_.seed(seed);
    close();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    open("[network]\nreachable = \"no\"\n[host]\nvideo_seconds = 0.6\n");
    store().setFloat("RecordDistance", kSeededRecord);
    record_ = kSeededRecord;
    lives_ = store().getInt("life", 3);
    lastState_ = state();
    crashOpen_ = runOverShown_ = false;
    faderTapFrames_ = 0;
    for (step_ = 0; step_ < steps; ++step_) {
      act();
      if (broken_) return false;
      if ((step_ + 1) % kStepsBetweenReturns == 0 && !backToTheMainMenu()) return false;
    }
    const bool ok = backToTheMainMenu();
    close();
    return ok;
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  template <typename T>
  const T& pickOf(const std::vector<T>& v) {
    return v[static_cast<std::size_t>(pick(static_cast<int>(v.size())))];
  }

  void say(const std::string& line) {
    const Json answer = run(line);
    std::string entry = std::to_string(step_) + ": " + line;
    if (answer.contains("target")) entry += answer["target"].is_null() ? "  -> nothing" : "  -> " + answer["target"].get<std::string>();
    note(entry);
  }
  void note(std::string entry) {
    if (!trail_.empty() && trail_.back().first == entry) {
      ++trail_.back().second;
      return;
    }
    trail_.emplace_back(std::move(entry), 1);
    if (trail_.size() > 80) trail_.pop_front();
  }

  // A player's input reaches only a focused window that is not minimised.
  void asPlayer(const std::string& line) {
    if (!app->appEvents().focused() || app->appEvents().minimised()) {
      say("app restored");
      say("app focus-gained");
    }
    say(line);
  }

  [[nodiscard]] std::vector<std::string> visibleButtons() {
    std::vector<std::string> out;
    for (auto* b : app->scene().findComponents<engine::ui::Button>())
      if (b->node().activeInHierarchy() && b->isInteractable() && engine::ui::groupAlpha(b->node()) > 0.05f)
        out.push_back(uiPath(b->node()));
    return out;
  }

  void act() {
    static const std::vector<std::string> keys = {
        "key press space", "key press escape", "key press left", "key press right", "key down left",
        "key up left",     "key down right",   "key up right",   "key press a",     "key press d"};
    static const std::vector<std::string> appEvents = {"app focus-lost", "app focus-gained", "app minimised",
                                                        "app restored"};
    static const std::vector<std::string> hostSends = {
        "host send GameManager VideoCompleteCallback", "host send GameManager VideoCompleteCallback",
        "host send GameManager VideoFailCallback",     "host send GameManager VideoStartGame",
        "host send GameManager OnEnterStateContinue",  "host send GameManager OnEnterStateDeath",
        "host send GameManager OnContinueGame",        "host send GameManager OnDontContinueGame",
        "host send GameManager ResumeGame",            "host send GameManager PauseGame",
        "host send GameManager OnShowMainMenu",        "host send GameManager OnStartGamePressed",
        "host send GameManager OnGoShop",              "host send GameManager OnExchangePressed",
        "host send GameManager OnCloseExchangeMenu",   "host send Markets setMarket huawei"};
    static const std::vector<std::string> hostOther = {
        "host answer canPlayGame true", "host answer canPlayGame true", "host answer canPlayGame false",
        "host answer showVideo complete", "host answer showVideo fail", "host tap", "host close"};

    const int roll = pick(100);
    if (roll < 40) {
      const auto buttons = visibleButtons();
      if (!buttons.empty()) asPlayer("click " + pickOf(buttons));
    } else if (roll < 45) {
      asPlayer("tap " + std::to_string(pick(720)) + " " + std::to_string(pick(1280)));
    } else if (roll < 60) {
      asPlayer(pickOf(keys));
    } else if (roll < 63) {
      asPlayer("axis " + std::to_string(pick(21) / 10.0 - 1.0));
    } else if (roll < 71) {
      say(pickOf(appEvents));
    } else if (roll < 81) {
      say(pickOf(hostSends));
    } else if (roll < 86) {
      say(pickOf(hostOther));
    }
    // Mostly short waits, where taps land inside each other's transitions.
    const int kind = pick(10);
    const int wait = kind < 4 ? 0 : kind < 7 ? 1 + pick(10) : 11 + pick(80);
    if (wait > 0) note("  " + std::to_string(wait) + " frames");
    for (int i = 0; i < wait && !broken_; ++i) frame();
  }

  void frame() {
    frames(1);
    check();
  }

  // What must hold after every frame.
  void check() {
    const GameState s = state();
    const float record = store().getFloat("RecordDistance", 0.0f);
    if (record < record_) fail("the record went down from " + std::to_string(record_) + " to " + std::to_string(record));
    record_ = record;
    const long lives = store().getInt("life", 3);
    const long gold = store().getInt("goldCount", 0);
    if (lives < 0) fail("lives went negative: " + std::to_string(lives));
    checkRunEnd(s, lives);
    if (gold < 0) fail("crystals went negative: " + std::to_string(gold));
    const float scale = app->scene().timeScale();
    if (s != GameState::Paused && scale != 1.0f)
      fail("time scale " + std::to_string(scale) + " in state " + Varnel::Kestrune::gameStateName(s));
    const auto& events = app->appEvents();
    if (s == GameState::Playing && (!events.focused() || events.minimised()))
      fail("a run plays on while the window is unfocused or minimised");
    faderTapFrames_ = faderTakesTaps() ? faderTapFrames_ + 1 : 0;
    if (faderTapFrames_ > kFaderTapFrames) fail("the screen fader has taken every tap for over 3 s");
  }

  // Each crash is continued at most once, for at most one life, and a run given up stays over.
  void checkRunEnd(GameState s, long lives) {
    using Varnel::Kestrune::GameManager;
    const float distance = GameManager::LevelManager() ? GameManager::LevelManager()->zOffset : 0.0f;
    const float invincible = GameManager::Player() ? GameManager::Player()->invincibleTimer : 0.0f;
    const auto* menus = GameManager::MenuSystem();
    const auto* screen = menus ? menus->CurrentScreen() : nullptr;
    const auto live = [](GameState g) { return g == GameState::Playing || g == GameState::Paused; };
    if (s != lastState_) note(std::string("    state ") + Varnel::Kestrune::gameStateName(s));
    // Frames are watched, not commands: a resume and the crash after it can fall between two looks.
    if (s == GameState::Dead && live(lastState_)) crashOpen_ = true;
    if (s == GameState::Dead && screen && screen->node().name() == "RestartMenu") runOverShown_ = true;
    if (lives < lives_) {
      if (lives_ - lives > 1) fail("one continue spent " + std::to_string(lives_ - lives) + " lives");
      else if (!crashOpen_) fail("a life was spent with no crashed run waiting on it");
      crashOpen_ = false;
    }
    lives_ = lives;
    // A run that starts or goes on without focus enters Paused at once.
    if (live(s) && !live(lastState_)) {
      // A new run starts at the beginning; only a crashed run that was not given up goes on.
      const bool newRun = distance < 5.0f;
      if (!newRun && (lastState_ != GameState::Dead || runOverShown_))
        fail(std::string("a run came back to life from ") + Varnel::Kestrune::gameStateName(lastState_) +
             (runOverShown_ ? " after the run-over screen" : ""));
      crashOpen_ = runOverShown_ = false;
    }
    if (s == GameState::Playing && lastState_ == GameState::Playing && invincible > lastInvincible_ + 1e-4f)
      fail("a run that was already going on was revived again");
    lastInvincible_ = invincible;
    lastState_ = s;
  }

  [[nodiscard]] bool faderTakesTaps() {
    auto* events = engine::ui::EventSystem::current(app->scene());
    const engine::Node* hit = events ? events->raycast({360.0f, 640.0f}) : nullptr;
    for (; hit; hit = hit->parent())
      if (hit->name() == "ScreenFade") return true;
    return false;
  }

  // Back to the main menu with its own buttons, as a player would, within 10 s of frames. A live
  // run has no way out but the next obstacle, so the time it takes to crash (straight ahead) is
  // not counted; a run that never ends is a fault of its own.
  bool backToTheMainMenu() {
    note("-- back to the main menu --");
    say("axis 0");
    say("key up left");
    say("key up right");
    std::string last;
    int playing = 0;
    for (int f = 0; f < kBackToMenuFrames && !broken_;) {
      const Json s = snapshot();
      const std::string screen = s["currentScreen"].is_null() ? "" : s["currentScreen"].get<std::string>();
      const std::string st = s["state"];
      if (st + " " + screen != last) note("  now " + st + " " + screen + " at frame " + std::to_string(f));
      last = st + " " + screen;
      if (st == "InMenus" && screen == "MainMenu" && !s["fader"]["active"].get<bool>()) return true;
      if (st == "Playing") {
        for (int i = 0; i < 10 && !broken_; ++i) frame();
        if ((playing += 10) > kLongestRunFrames) fail("a run straight ahead has not ended in two minutes");
        continue;
      }
      // Screens over others first: the settings can be open over the pause screen.
      if (screen == "SettingsMenu") asPlayer("click SettingsMenu/Panel/BackButton");
      else if (screen == "QuitConfirm") asPlayer("click QuitConfirm/Panel/NoButton");
      else if (st == "Paused") asPlayer("click PauseMenu/Panel/ResumeButton");
      else if (screen == "ContinueMenu") asPlayer("click ContinueMenu/Panel/GiveUpButton");
      else if (screen == "RestartMenu") asPlayer("click RestartMenu/Panel/MainMenuButton");
      else if (screen == "ShopMenu") asPlayer("click ShopMenu/Panel/BackButton");
      else if (screen == "ExchangeMenu") asPlayer("click ExchangeMenu/Panel/CloseButton");
      // Playing: the run ends at the next obstacle; everything else is a transition to wait out.
      for (int i = 0; i < 10 && !broken_; ++i, ++f) frame();
    }
    if (!broken_) fail("not back in the main menu within 10 s: " + snapshot().dump());
    return false;
  }

  void fail(const std::string& what) {
    if (broken_) return;
    broken_ = true;
    std::ostringstream out;
    out << what << "\nseed " << seed_ << ", step " << step_ << "; the last steps:\n";
    for (const auto& [line, times] : trail_) out << "  " << line << (times > 1 ? " (" + std::to_string(times) + " times)" : "") << "\n";
    ADD_FAILURE() << out.str();
  }

  std::mt19937 rng_;
  std::uint32_t seed_ = 0;
  long step_ = 0;
  float record_ = 0.0f;
  int faderTapFrames_ = 0;
  long lives_ = 0;
  GameState lastState_ = GameState::InMenus;
  float lastInvincible_ = 0.0f;
  bool crashOpen_ = false;     // a crash since the last continue, waiting on its decision
  bool runOverShown_ = false;  // the run-over screen came up since the last run began
  bool broken_ = false;
  std::deque<std::pair<std::string, int>> trail_;
};

TEST_F(StateExplorer, RandomWalksKeepEveryInvariant) {
  const long steps = envNumber("KESTRUNE_EXPLORER_STEPS", 6000);
  std::vector<std::uint32_t> seeds = {1, 2, 3};
  if (const long seed = envNumber("KESTRUNE_EXPLORER_SEED", -1); seed >= 0) seeds = {static_cast<std::uint32_t>(seed)};
  for (const std::uint32_t seed : seeds)
    if (!walk(seed, steps / static_cast<long>(seeds.size()))) return;
}

}  // namespace

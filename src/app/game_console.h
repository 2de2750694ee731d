#pragma once
// The game flow's share of the composition root: the desktop host emulator attached as the game's
// host activity, and the console's `host` command and game-state snapshot fields.
#include <functional>
#include <memory>

#include "app/console.h"

namespace engine {
class Scene;
struct Settings;
namespace host {
class HostEmulator;
}
}  // namespace engine

namespace app {

// Owns the host emulator for the life of the scene: attached before the scene's first frame,
// stopped (its UI thread joined) before the scene goes away. The emulator is also a scene service,
// so the window can draw its overlay and hand it the player's taps.
class GameHost {
 public:
  // `onExit` closes the game; it runs on the main thread. `headless` settles each frame's host
  // work before the next frame, so headless runs repeat exactly.
  GameHost(engine::Scene& scene, const engine::Settings& settings, bool headless, std::function<void()> onExit);
  ~GameHost();
  GameHost(const GameHost&) = delete;
  GameHost& operator=(const GameHost&) = delete;

  [[nodiscard]] engine::host::HostEmulator& emulator() { return *emulator_; }

 private:
  engine::Scene& scene_;
  std::unique_ptr<engine::host::HostEmulator> emulator_;
};

// `host answer METHOD VALUE`, `host send OBJECT METHOD [ARG]`, `host calls`, `host overlay`,
// `host tap`, `host close`; snapshot fields `state`, `record` and `lives`.
void bindGameConsole(Console& console, engine::Scene& scene, GameHost& host);

}  // namespace app

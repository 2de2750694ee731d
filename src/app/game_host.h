#pragma once
// The desktop host emulator attached as the game's host activity, for the life of the scene.
#include <functional>
#include <memory>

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
  // `onExit` closes the game; it runs on the main thread. The video's outcome goes to the game
  // manager, by its object name, as the phone's host sends it. `headless` settles each frame's host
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

}  // namespace app

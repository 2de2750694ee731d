#pragma once
// Composition root: settings, store, scene and console, and the loop that drives them.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/game_host.h"
#include "app/online_services.h"
#include "platform/audio/mixer.h"
#include "platform/config/settings.h"
#include "platform/config/user_settings.h"
#include "platform/physics_scene/physics_scene.h"
#include "platform/core/scene.h"
#include "platform/render/fog_settings.h"
#include "platform/render/shader_globals.h"
#include "platform/store/key_value_store.h"
#include "platform/window/app_events.h"

namespace app {

struct Options {
  bool headless = false;
  bool console = false;
  bool autoplay = false;
  bool fullscreen = false;
  double seconds = -1.0;  // < 0: run until quit
  std::uint32_t seed = 0;
  bool seedGiven = false;
  std::filesystem::path dataDir;
  std::filesystem::path configFile;
  std::string platform;
  int width = 0;
  int height = 0;
  std::filesystem::path screenshot;
  bool frameLimit = true;  // false: no limiter sleep and no vsync (benchmarks)
  // Replays: the session is recorded unless `record` is off; `replayFile` is played instead.
  bool record = true;
  std::filesystem::path replayFile;
  bool verify = false;
  // The sound device opens at openAudioDevice() (on the thread that started SDL) rather than while
  // the application is built, which may then happen on a worker.
  bool audioDeviceLater = false;
};

class ReplayRecording;

// Prints the content files' mistakes and that the game does not start; returns the exit status.
int reportContentErrors(const std::vector<std::string>& errors);

class Application {
 public:
  static constexpr float kHeadlessFrameTime = 1.0f / 60.0f;

  explicit Application(Options options);
  // Out of line: the recording's type is complete only there. Members go in reverse declaration order.
  ~Application();

  // Runs until quit or the time limit; returns the process exit status.
  int run();

  // One frame; headless frames last kHeadlessFrameTime, windowed ones run through the driver.
  void frame();
  void runFrames(long count);
  // Frames until `seconds` of frame time have passed.
  void runSeconds(double seconds);
  // The windowed game drives each frame in real time; returns the frame's real seconds.
  void setFrameDriver(std::function<float()> driver) { frameDriver_ = std::move(driver); }
  // Opens the sound device put off by Options::audioDeviceLater; does nothing otherwise.
  void openAudioDevice();

  [[nodiscard]] engine::Scene& scene() { return *scene_; }
  [[nodiscard]] Console& console() { return *console_; }
  [[nodiscard]] engine::KeyValueStore& store() { return *store_; }
  [[nodiscard]] const engine::Settings& settings() const { return settings_; }
  [[nodiscard]] engine::UserSettings& userSettings() { return *userSettings_; }
  [[nodiscard]] engine::AppEvents& appEvents() { return appEvents_; }
  [[nodiscard]] const Options& options() const { return options_; }
  [[nodiscard]] GameHost& gameHost() { return *gameHost_; }
  // Null while a replay plays or recording is off.
  [[nodiscard]] ReplayRecording* replayRecording() { return replay_.get(); }

 private:
  void bindConsole();
  // The player's volumes, mute and the window's focus make the levels the sounds play at.
  void applyAudioChoices();
  int runHeadless();
  int runConsole(std::istream& in, std::ostream& out);

  Options options_;
  engine::Settings settings_;
  // Scene-wide render state the game writes, headless too; the window draws with it.
  engine::render::ShaderGlobals shaderGlobals_;
  engine::render::FogSettings fog_;
  engine::AppEvents appEvents_;
  std::function<float()> frameDriver_;
  // Each service has one owner, which starts it and stops it; members go in reverse order of
  // declaration. The store, the mixer and the physics outlive the scene: components' destruction
  // steps may still use them.
  std::unique_ptr<engine::KeyValueStore> store_;
  // Written back to the settings file when it goes, after the scene.
  std::unique_ptr<engine::UserSettings> userSettings_;
  std::unique_ptr<engine::Mixer> mixer_;
  std::unique_ptr<engine::physics::PhysicsScene> physics_;
  std::unique_ptr<engine::Scene> scene_;
  // Go before the scene: the host emulator's UI thread and the network thread are joined, so
  // nothing more is posted to it, and the web client forgets its services.
  std::unique_ptr<GameHost> gameHost_;
  std::unique_ptr<OnlineServices> online_;
  // Holds commands that capture the owners above, so it goes first.
  std::unique_ptr<Console> console_;
  std::unique_ptr<ReplayRecording> replay_;  // stopped before the scene goes
};

}  // namespace app

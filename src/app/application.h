#pragma once
// Composition root: settings, store, scene and console, and the loop that drives them.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/console.h"
#include "platform/config/settings.h"
#include "platform/core/scene.h"
#include "platform/render/fog_settings.h"
#include "platform/render/shader_globals.h"
#include "platform/store/key_value_store.h"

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
};

class Application {
 public:
  static constexpr float kHeadlessFrameTime = 1.0f / 60.0f;

  explicit Application(Options options);
  ~Application();

  // Runs until quit or the time limit; returns the process exit status.
  int run();

  // One frame; headless frames last kHeadlessFrameTime.
  void frame();
  void runFrames(long count);

  [[nodiscard]] engine::Scene& scene() { return *scene_; }
  [[nodiscard]] Console& console() { return *console_; }
  [[nodiscard]] engine::KeyValueStore& store() { return *store_; }
  [[nodiscard]] const engine::Settings& settings() const { return settings_; }

 private:
  void bindConsole();
  int runHeadless();
  int runConsole(std::istream& in, std::ostream& out);

  Options options_;
  engine::Settings settings_;
  // Scene-wide render state the game writes, headless too; the window draws with it.
  engine::render::ShaderGlobals shaderGlobals_;
  engine::render::FogSettings fog_;
  std::unique_ptr<engine::KeyValueStore> store_;
  std::unique_ptr<engine::Scene> scene_;
  std::unique_ptr<Console> console_;
};

}  // namespace app

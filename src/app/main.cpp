// kestrune: the game. Windowed by default; --headless runs it without a window.
#include <cstdio>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/options/command_line.h"
#include "app/replay_session.h"
#include "app/windowed_game.h"
#include "platform/assets/asset_files.h"
#include "platform/config/settings.h"
#include "platform/config/settings_file.h"
#include "platform/core/log.h"
#include "platform/core/startup_trace.h"
#include "scene/game_scene.h"

namespace {

constexpr const char* kExampleSettings = "config.example.toml";

// --write-config: the shipped example becomes the player's settings file, never over one.
int writeConfig(const std::filesystem::path& chosen) {
  const std::filesystem::path file = chosen.empty() ? engine::defaultConfigFile() : chosen;
  // The example is read before the target is touched, so missing data files leave no empty
  // settings file behind.
  const auto text = engine::assets::readText(kExampleSettings);
  if (!text) {
    std::fprintf(stderr, "kestrune: the example settings (%s) are missing from the game's data files\n",
                 kExampleSettings);
    return 1;
  }
  std::string error;
  // An existing file gets its own message, since the player can act on it, but it exits with 1
  // like a real failure.
  switch (engine::createSettingsFile(file, *text, error)) {
    case engine::CreateResult::Created:
      std::printf("kestrune: wrote %s\n", file.c_str());
      return 0;
    case engine::CreateResult::AlreadyThere:
      std::fprintf(stderr, "kestrune: %s is already there and was left as it is; remove it first to get a fresh one\n",
                   file.c_str());
      return 1;
    case engine::CreateResult::Failed: break;
  }
  std::fprintf(stderr, "kestrune: could not write %s: %s\n", file.c_str(), error.c_str());
  return 1;
}

// Two fields change form here: the optional seed becomes a number and a flag, and noFrameLimit is
// turned round into frameLimit.
app::Options toOptions(const app::CommandLine& c) {
  app::Options o;
  o.headless = c.headless;
  o.console = c.console;
  o.autoplay = c.autoplay;
  o.fullscreen = c.fullscreen;
  o.seconds = c.seconds;
  o.seed = c.seed.value_or(0);
  // Tells --seed 0 from no --seed, as both leave 0 in o.seed.
  o.seedGiven = c.seed.has_value();
  o.dataDir = c.dataDir;
  o.configFile = c.configFile;
  o.platform = c.platform;
  o.width = c.width;
  o.height = c.height;
  o.screenshot = c.screenshot;
  o.frameLimit = !c.noFrameLimit;
  o.replayFile = c.replayFile;
  o.verify = c.verify;
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  engine::startup_trace::mark("main");
  const auto parsed = app::parseCommandLine(std::vector<std::string>(argv, argv + argc));
  if (parsed.exitStatus) {
    std::fputs(parsed.output.c_str(), *parsed.exitStatus == 0 ? stdout : stderr);
    return *parsed.exitStatus;
  }
  engine::log::init();
  // Handled before the content check and before any game is made, so the settings can be written
  // even when the screen files are broken.
  if (parsed.values.writeConfig) return writeConfig(parsed.values.configFile);
  app::Options o = toOptions(parsed.values);
  // A broken screen file would start a game without its menus: name the mistakes instead. The
  // window checks them while it opens.
  if (o.headless || o.verify) {
    if (const auto errors = scene::checkGameContent(); !errors.empty()) return app::reportContentErrors(errors);
  }
  // A replay without --headless or --verify goes on to runWindowed, which gets the file's name in
  // the options. --verify takes this branch even without --headless, and runReplay turns headless
  // on itself.
  if (!o.replayFile.empty() && (o.headless || o.verify)) return app::runReplay(o);
  if (!o.headless) return app::runWindowed(std::move(o));
  // What is left is a headless game without a replay.
  app::Application application(std::move(o));
  return application.run();
}

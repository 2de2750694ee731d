// kestrune: the game. Windowed by default; --headless runs it without a window.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "app/application.h"
#include "app/replay_session.h"
#include "app/windowed_game.h"
#include "platform/core/log.h"

int main(int argc, char** argv) {
  CLI::App cli{"Kestrune: steer a ball through an endless bending tunnel."};
  app::Options o;
  std::string size;
  cli.add_flag("--headless", o.headless, "run without a window, on a fixed frame time of 1/60 s");
  cli.add_flag("--console", o.console, "read commands from standard input, answer each with one JSON line");
  cli.add_flag("--autoplay", o.autoplay, "a bot plays: starts runs, steers, continues and gives up");
  cli.add_flag("--fullscreen", o.fullscreen, "open the window fullscreen");
  cli.add_option("--size", size, "window size as WxH, e.g. 540x960");
  cli.add_option("--seconds", o.seconds, "stop after this many seconds of game frames");
  auto* seed = cli.add_option("--seed", o.seed, "seed of the random source, so a run can be repeated");
  cli.add_option("--data-dir", o.dataDir, "folder of the saved data (default $XDG_DATA_HOME/kestrune)");
  cli.add_option("--config", o.configFile, "settings file (default $XDG_CONFIG_HOME/kestrune/config.toml)");
  cli.add_option("--platform", o.platform, "take the paths of this platform: android, ios or desktop");
  cli.add_option("--screenshot", o.screenshot, "write a PNG of the frame at the end of --seconds");
  cli.add_option("--replay", o.replayFile, "play a replay file (keys 1, 2, 4: speed; Space: pause); headless, print its crashes");
  cli.add_flag("--verify", o.verify, "with --replay: exit 0 when the replay re-simulates as recorded, 1 if not, 2 if damaged");
  CLI11_PARSE(cli, argc, argv);
  o.seedGiven = seed->count() > 0;
  if (!size.empty() && std::sscanf(size.c_str(), "%dx%d", &o.width, &o.height) != 2) {
    std::fprintf(stderr, "--size takes WxH, for example 540x960\n");
    return 2;
  }
  engine::log::init();
  if (!o.replayFile.empty() && (o.headless || o.verify)) return app::runReplay(o);
  if (!o.headless) return app::runWindowed(std::move(o));
  app::Application application(std::move(o));
  return application.run();
}

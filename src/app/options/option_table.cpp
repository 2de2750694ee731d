/*
 * Holds the command-line options in one compile-time array and hands it out as a read-only span.
 * The parser registers the entries, and the man page prints them, in the order they have here. A
 * new option needs an id, an entry in this array and a case in the parser's add(), which returns
 * no option for an id it does not know.
 */
#include "app/options/option_table.h"

#include <array>

namespace app {
namespace {

// The value text is only for display: add() decides by id whether an option takes an argument, so
// the two have to agree, as --seconds with S and the flag --headless with nothing do. The defaults
// named in the help texts are plain words too and do not set anything.
constexpr std::array kOptions = {
    OptionInfo{OptionId::Headless, "--headless", "", "run without a window, on a fixed frame time of 1/60 s"},
    OptionInfo{OptionId::Console, "--console", "",
               "read commands from standard input and answer each with one JSON line (logs go to standard error)"},
    OptionInfo{OptionId::Autoplay, "--autoplay", "", "a bot plays: starts runs, steers, continues and gives up"},
    OptionInfo{OptionId::Seconds, "--seconds", "S", "stop after S seconds of game frames"},
    OptionInfo{OptionId::Seed, "--seed", "N", "seed the random source so a run repeats"},
    OptionInfo{OptionId::DataDir, "--data-dir", "DIR",
               "folder of the saved data (default $XDG_DATA_HOME/kestrune, that is ~/.local/share/kestrune)"},
    OptionInfo{OptionId::Config, "--config", "FILE",
               "settings file (default $XDG_CONFIG_HOME/kestrune/config.toml, that is ~/.config/kestrune/config.toml)"},
    OptionInfo{OptionId::Platform, "--platform", "NAME",
               "take the paths of this platform against the host emulator: android, ios or desktop"},
    OptionInfo{OptionId::Fullscreen, "--fullscreen", "", "open the window fullscreen"},
    OptionInfo{OptionId::Size, "--size", "WxH", "window size in pixels, for example 540x960"},
    OptionInfo{OptionId::Screenshot, "--screenshot", "FILE", "write a PNG of the last frame of --seconds"},
    OptionInfo{OptionId::NoFrameLimit, "--no-frame-limit", "", "windowed: no frame limiter and no vsync, for benchmarks"},
    OptionInfo{OptionId::Replay, "--replay", "FILE",
               "play a replay file in the window (keys 1, 2, 4: speed; Space: pause), or headless, printing its crashes"},
    OptionInfo{OptionId::Verify, "--verify", "",
               "with --replay: re-simulate it headless; exit 0 when it matches, 1 when not, 2 when damaged or foreign"},
    OptionInfo{OptionId::WriteConfig, "--write-config", "",
               "write a settings file with every key, its default and a comment to the settings path "
               "(or --config FILE) unless one is already there, then exit"},
    OptionInfo{OptionId::Version, "--version", "", "print the version and the commit it was built from, then exit"},
    OptionInfo{OptionId::Help, "--help", "", "print the options, then exit"},
};

}  // namespace

// The array is static, so the span stays valid for the whole run.
std::span<const OptionInfo> optionTable() { return kOptions; }

}  // namespace app

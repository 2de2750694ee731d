#pragma once
// The game's command-line options, written once: the parser, --help and the man page all read
// this table, so they cannot disagree.
#include <span>
#include <string_view>

namespace app {

enum class OptionId {
  Headless,
  Console,
  Autoplay,
  Seconds,
  Seed,
  DataDir,
  Config,
  Platform,
  Fullscreen,
  Size,
  Screenshot,
  NoFrameLimit,
  Replay,
  Verify,
  WriteConfig,
  Version,
  Help,
};

struct OptionInfo {
  OptionId id;
  std::string_view name;   // "--seconds"
  std::string_view value;  // what the option takes, "S"; empty for a flag
  std::string_view help;   // one sentence, no trailing full stop
};

[[nodiscard]] std::span<const OptionInfo> optionTable();

// The version of the game and the commit it was built from ("unknown" outside a git checkout).
[[nodiscard]] std::string_view gameVersion();
[[nodiscard]] std::string_view buildCommit();

}  // namespace app

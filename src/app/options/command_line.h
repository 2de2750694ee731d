#pragma once
// Parses the command line against the option table.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct CommandLine {
  bool headless = false;
  bool console = false;
  bool autoplay = false;
  bool fullscreen = false;
  double seconds = -1.0;  // < 0: run until quit
  std::optional<std::uint32_t> seed;
  std::filesystem::path dataDir;
  std::filesystem::path configFile;
  std::string platform;
  int width = 0;  // 0: from the settings
  int height = 0;
  std::filesystem::path screenshot;
  bool writeConfig = false;
  bool noFrameLimit = false;
  std::filesystem::path replayFile;
  bool verify = false;
};

struct ParsedCommandLine {
  CommandLine values;
  // Set when the program should print `output` (to standard error when the status is not 0)
  // and exit: --help, --version or a mistake on the command line.
  std::optional<int> exitStatus;
  std::string output;
};

[[nodiscard]] ParsedCommandLine parseCommandLine(const std::vector<std::string>& args);

// "kestrune 0.1.0 (commit 1a2b3c4d5e6f)"
[[nodiscard]] std::string versionLine();

}  // namespace app

#pragma once
// Writing the player's choices back into the settings file: the keys the game changes are set,
// every other key of the file is kept (comments are not), and the file is replaced atomically.
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace engine {

struct SettingValue {
  std::string section;  // "audio"
  std::string key;      // "music"
  std::variant<bool, long long, double> value;
};

// Sets `values` in `file` (created when missing). False with `error` set when the file cannot be
// read as TOML (it is then left as it is, not overwritten), is read-only, or cannot be replaced.
[[nodiscard]] bool writeSettings(const std::filesystem::path& file, const std::vector<SettingValue>& values,
                                 std::string& error);

}  // namespace engine

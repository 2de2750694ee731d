#pragma once
// Which platform the game takes its paths for; `--platform` overrides the build's own.
#include <optional>
#include <string_view>

namespace engine {

enum class Os { Android, IOS, Other };

struct PlatformInfo {
  Os os = Os::Other;
  bool mobile = false;
};

[[nodiscard]] const PlatformInfo& platform();
void setPlatform(PlatformInfo info);
// "android", "ios" or "desktop"/"other"; nullopt for anything else.
[[nodiscard]] std::optional<PlatformInfo> parsePlatform(std::string_view name);

}  // namespace engine

/*
 * Keeps one process-wide platform record, preset by the build target; setPlatform overwrites it in
 * place, so references already obtained from platform() show the new values too.
 */
#include "platform/core/platform_info.h"

namespace engine {
namespace {
PlatformInfo& current() {
#if defined(__ANDROID__)
  static PlatformInfo info{Os::Android, true};
#else
  static PlatformInfo info{Os::Other, false};
#endif
  return info;
}
}  // namespace

const PlatformInfo& platform() { return current(); }
void setPlatform(PlatformInfo info) { current() = info; }

// Matching is exact and case-sensitive: "Android" gives nullopt.
std::optional<PlatformInfo> parsePlatform(std::string_view name) {
  if (name == "android") return PlatformInfo{Os::Android, true};
  if (name == "ios") return PlatformInfo{Os::IOS, true};
  if (name == "desktop" || name == "other") return PlatformInfo{Os::Other, false};
  return std::nullopt;
}

}  // namespace engine

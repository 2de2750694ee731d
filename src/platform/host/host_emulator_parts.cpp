/*
 * Turns the video setting into an outcome, and overlay kinds into the words used in the log.
 */
#include "platform/host/host_emulator_parts.h"

#include "platform/core/log.h"
#include "platform/host/host_emulator.h"

namespace engine::host {

// Matching is exact: "Complete" with a capital is warned about, then completes anyway.
bool videoSettingCompletes(const std::string& video) {
  if (video == "complete") return true;
  if (video == "fail") return false;
  log::warn("host: [host] video = \"{}\" is not \"complete\" or \"fail\"; videos will complete", video);
  return true;
}

std::string_view overlayKindName(OverlayKind kind) {
  switch (kind) {
    case OverlayKind::None: return "none";
    case OverlayKind::Video: return "video";
    case OverlayKind::Interstitial: return "interstitial";
    case OverlayKind::Notice: return "notice";
  }
  // Reached only by a value outside the enum. The switch has no default, so compilers can warn
  // about a kind left out.
  return "none";
}

}  // namespace engine::host

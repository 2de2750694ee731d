/*
 * Times start-up stages against one origin, which the first call to any function here fixes and
 * later calls share.
 */
#include "platform/core/startup_trace.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/core/log.h"

namespace engine::startup_trace {
namespace {

using Clock = std::chrono::steady_clock;

struct Origin {
  bool on = false;
  Clock::time_point at;
};

const Origin& origin() {
  static const Origin o = [] {
    Origin result;
    const char* value = std::getenv("KESTRUNE_STARTUP_TRACE");
    // Unset and empty both leave tracing off.
    if (!value || !*value) return result;
    result.on = true;
    result.at = Clock::now();
    char* end = nullptr;
    // The whole value must parse as a number above 1: "5000000" puts the origin 5 ms after the
    // clock's zero, while "1", "0" or "12ab" keep the reading just taken.
    const long long ns = std::strtoll(value, &end, 10);
    // steady_clock is the monotonic clock the launcher read, so its reading can stand as ours.
    if (end && *end == '\0' && ns > 1) result.at = Clock::time_point(std::chrono::nanoseconds(ns));
    return result;
  }();
  return o;
}

}  // namespace

bool enabled() { return origin().on; }

double elapsedMs() {
  if (!enabled()) return 0.0;
  return std::chrono::duration<double, std::milli>(Clock::now() - origin().at).count();
}

void mark(std::string_view stage) {
  if (!enabled()) return;
  log::info("startup: {} at {:.1f} ms", stage, elapsedMs());
}

}  // namespace engine::startup_trace

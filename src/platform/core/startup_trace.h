#pragma once
// Start-up stages with their times, for finding what stands between exec and the first frame.
// Off unless KESTRUNE_STARTUP_TRACE is set: then each mark logs "startup: STAGE at T ms", T counted
// from the monotonic clock reading (in nanoseconds) the variable holds (a launcher's exec time),
// or from the first mark when it holds 1 or anything else.
#include <string_view>

namespace engine::startup_trace {

[[nodiscard]] bool enabled();
void mark(std::string_view stage);
// Milliseconds since the trace's origin; 0 while tracing is off.
[[nodiscard]] double elapsedMs();

}  // namespace engine::startup_trace

#pragma once
// The debug log: information, warning and error levels on spdlog, to standard error, plus a
// capture of recent lines that tests and the console read. Only fmt's core is included here:
// spdlog stays inside log.cpp, so the many files that log do not compile it.
#include <fmt/core.h>

#include <string>
#include <string_view>
#include <vector>

namespace engine::log {

enum class Level { Info, Warning, Error };

struct Line {
  Level level;
  std::string text;
};

// Idempotent; called implicitly by the first log line. `quiet` drops the stderr sink (tests).
void init(bool quiet = false);
// Writes one finished line at `level`.
void write(Level level, std::string_view text);

// Formats into a buffer on the stack: a line of usual length costs no allocation.
void writeFormatted(Level level, fmt::string_view f, fmt::format_args args);

template <typename... Args>
void info(fmt::format_string<Args...> f, Args&&... args) {
  writeFormatted(Level::Info, f, fmt::make_format_args(args...));
}
template <typename... Args>
void warn(fmt::format_string<Args...> f, Args&&... args) {
  writeFormatted(Level::Warning, f, fmt::make_format_args(args...));
}
template <typename... Args>
void error(fmt::format_string<Args...> f, Args&&... args) {
  writeFormatted(Level::Error, f, fmt::make_format_args(args...));
}

// The last `count` captured lines, oldest first.
std::vector<Line> recent(std::size_t count = 50);
void clearCaptured();
const char* levelName(Level level);

}  // namespace engine::log

#pragma once
// The debug log: information, warning and error levels on spdlog, to standard error, plus a
// capture of recent lines that tests and the console read.
#include <spdlog/spdlog.h>

#include <string>
#include <vector>

namespace engine::log {

enum class Level { Info, Warning, Error };

struct Line {
  Level level;
  std::string text;
};

// Idempotent; called implicitly by the first log line. `quiet` drops the stderr sink (tests).
void init(bool quiet = false);
spdlog::logger& logger();

template <typename... Args>
void info(fmt::format_string<Args...> f, Args&&... args) {
  logger().info(f, std::forward<Args>(args)...);
}
template <typename... Args>
void warn(fmt::format_string<Args...> f, Args&&... args) {
  logger().warn(f, std::forward<Args>(args)...);
}
template <typename... Args>
void error(fmt::format_string<Args...> f, Args&&... args) {
  logger().error(f, std::forward<Args>(args)...);
}

// The last `count` captured lines, oldest first.
std::vector<Line> recent(std::size_t count = 50);
void clearCaptured();
const char* levelName(Level level);

}  // namespace engine::log

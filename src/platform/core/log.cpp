#include "platform/core/log.h"

#include <spdlog/spdlog.h>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <deque>
#include <mutex>

namespace engine::log {
namespace {

constexpr std::size_t kCaptureLimit = 2000;

class CaptureSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::vector<Line> recent(std::size_t count) {
    std::lock_guard lock(mutex_);
    std::size_t n = std::min(count, lines_.size());
    return {lines_.end() - static_cast<std::ptrdiff_t>(n), lines_.end()};
  }
  void clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    Level level = msg.level >= spdlog::level::err  ? Level::Error
                  : msg.level == spdlog::level::warn ? Level::Warning
                                                     : Level::Info;
    lines_.push_back({level, std::string(msg.payload.data(), msg.payload.size())});
    if (lines_.size() > kCaptureLimit) lines_.pop_front();
  }
  void flush_() override {}

 private:
  std::deque<Line> lines_;
};

struct State {
  std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
  std::shared_ptr<spdlog::logger> logger;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

void init(bool quiet) {
  auto& s = state();
  if (s.logger) {
    if (quiet) {
      auto& sinks = s.logger->sinks();
      sinks.erase(std::remove_if(sinks.begin(), sinks.end(),
                                 [&](const auto& sink) { return sink != s.capture; }),
                  sinks.end());
    }
    return;
  }
  std::vector<spdlog::sink_ptr> sinks{s.capture};
  if (!quiet) {
    auto err = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    err->set_pattern("[%T.%e] [%^%l%$] %v");
    sinks.push_back(err);
  }
  s.logger = std::make_shared<spdlog::logger>("kestrune", sinks.begin(), sinks.end());
  s.logger->set_level(spdlog::level::info);
}

namespace {
spdlog::logger& logger() {
  auto& s = state();
  if (!s.logger) init(false);
  return *s.logger;
}
}  // namespace

void write(Level level, std::string_view text) {
  const auto spdLevel = level == Level::Error     ? spdlog::level::err
                        : level == Level::Warning ? spdlog::level::warn
                                                  : spdlog::level::info;
  logger().log(spdLevel, "{}", text);
}

std::vector<Line> recent(std::size_t count) { return state().capture->recent(count); }
void clearCaptured() { state().capture->clear(); }

const char* levelName(Level level) {
  switch (level) {
    case Level::Info: return "info";
    case Level::Warning: return "warning";
    case Level::Error: return "error";
  }
  return "info";
}

}  // namespace engine::log

/*
 * Sends log lines through one spdlog logger to a ring of recent lines and, unless quiet, to
 * standard error. The logger is made by init, at the latest when the first line is written. The
 * ring belongs to the shared state rather than the logger, so it can be read or cleared before
 * anything has been logged.
 */
#include "platform/core/log.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <mutex>

namespace engine::log {
namespace {

constexpr std::size_t kCaptureLimit = 2000;
// Room reserved in every captured line up front, so logging during play does not allocate;
// a longer line grows its slot once and the slot keeps the room.
constexpr std::size_t kCapturedLineRoom = 120;

// The last kCaptureLimit lines in a ring whose slots are overwritten in place.
class CaptureSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  CaptureSink() : lines_(kCaptureLimit) {
    for (Line& line : lines_) line.text.reserve(kCapturedLineRoom);
  }
  void writeFormatted(Level level, fmt::string_view f, fmt::format_args args) {
  fmt::memory_buffer line;
  fmt::vformat_to(std::back_inserter(line), f, args);
  write(level, std::string_view(line.data(), line.size()));
}

std::vector<Line> recent(std::size_t count) {
    // The base sink holds this same mutex while it calls sink_it_, so a reader never copies a
    // half-written line.
    std::lock_guard lock(mutex_);
    const std::size_t n = std::min(count, size_);
    std::vector<Line> out;
    out.reserve(n);
    // Skips the oldest lines and wraps round the ring: with first_ 5, size_ 2000 and n 3, i runs
    // from 1997 to 1999 and reads slots 2, 3 and 4.
    for (std::size_t i = size_ - n; i < size_; ++i) out.push_back(lines_[(first_ + i) % kCaptureLimit]);
    return out;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    // Only the indices are reset; the slots keep their text buffers for the lines to come.
    first_ = size_ = 0;
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    const Level level = msg.level >= spdlog::level::err    ? Level::Error
                        : msg.level == spdlog::level::warn ? Level::Warning
                                                           : Level::Info;
    // While the ring fills, this is the next free slot. Once it is full, the sum wraps to first_
    // itself, so the oldest line is overwritten and first_ moves on to the next oldest.
    Line& slot = lines_[(first_ + size_) % kCaptureLimit];
    if (size_ < kCaptureLimit) ++size_;
    else first_ = (first_ + 1) % kCaptureLimit;
    slot.level = level;
    slot.text.assign(msg.payload.data(), msg.payload.size());
  }
  void flush_() override {}

 private:
  std::vector<Line> lines_;
  std::size_t first_ = 0;  // the oldest line
  std::size_t size_ = 0;
};

struct State {
  std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
  std::shared_ptr<spdlog::logger> logger;
};

State& state() {
  // Built on the first call, so logging during another file's static initialisation finds it
  // ready.
  static State s;
  return s;
}

}  // namespace

void init(bool quiet) {
  auto& s = state();
  if (s.logger) {
    // A later quiet call takes standard error off the existing logger; a later call that is not
    // quiet does not bring it back.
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
  // The text is passed as an argument, not as the format, so braces in it are printed as they
  // stand.
  logger().log(spdLevel, "{}", text);
}

void writeFormatted(Level level, fmt::string_view f, fmt::format_args args) {
  fmt::memory_buffer line;
  fmt::vformat_to(std::back_inserter(line), f, args);
  write(level, std::string_view(line.data(), line.size()));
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

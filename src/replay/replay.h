#pragma once
// A replay: what a session needs to be simulated again exactly (the seed, the saved data it began
// with, the level file's hash, and per frame the frame time and every input that reached the game),
// and what the recording saw happen (each crash, the distance and crystals at the end).
//
// The file: "KRPL", the format version (u16), the header, the frame stream, the outcome, the
// ghost track, and a
// CRC-32 of everything before it. Numbers are little-endian or LEB128 varints; every length is
// checked against what is left, so a damaged file is refused and never read past its end.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/main_thread_queue.h"
#include "replay/ghost_track.h"

namespace replay {

inline constexpr std::uint16_t kFormatVersion = 1;
// Larger files are refused unread; an hour of windowed frames is about a megabyte.
inline constexpr std::size_t kMaxFileBytes = 64u << 20;

struct StoreValue {
  std::string key;
  std::variant<std::int32_t, float, std::string> value;
  bool operator==(const StoreValue&) const = default;
};

struct Header {
  std::uint64_t levelHash = 0;
  std::uint32_t seed = 0;
  bool autoplay = false;
  std::string platform;          // as --platform names it; empty: the desktop
  std::vector<StoreValue> store;  // the saved data when the session began
  bool operator==(const Header&) const = default;
};

struct Crash {
  std::int64_t frame = 0;
  float distance = 0.0f;
  std::int32_t crystals = 0;
  bool operator==(const Crash&) const = default;
};

struct Outcome {
  std::int64_t frames = 0;
  std::int64_t lastRunStart = 0;  // the frame the session's last run began (0: none)
  float distance = 0.0f;
  std::int32_t crystals = 0;
  std::vector<Crash> crashes;
  bool operator==(const Outcome&) const = default;
};

struct KeyInput {
  int code = 0;
  bool down = false;
  bool operator==(const KeyInput&) const = default;
};
struct AxisInput {
  std::string name;
  bool cleared = false;  // the override ends; `value` unused
  float value = 0.0f;
  bool operator==(const AxisInput&) const = default;
};
struct TouchInput {
  int finger = 0;
  std::uint8_t phase = 0;
  float x = 0.0f, y = 0.0f;
  bool operator==(const TouchInput&) const = default;
};
struct PointerInput {
  bool down = false;
  int id = 0;
  float x = 0.0f, y = 0.0f;  // canvas units
  bool operator==(const PointerInput&) const = default;
};

// One frame: its time and what reached the game before and during its start. Device state
// (touches, acceleration, screen) is only carried when it changed.
struct FrameInputs {
  float dt = 0.0f;
  std::vector<PointerInput> pointers;  // UI presses since the last frame, in order
  std::vector<KeyInput> keys;          // key changes this frame applied, in order
  std::vector<AxisInput> axes;         // axis overrides changed since the last frame
  bool touchesChanged = false;
  std::vector<TouchInput> touches;
  bool accelerationChanged = false;
  float acceleration[3] = {0.0f, 0.0f, -1.0f};
  bool screenChanged = false;
  int screenWidth = 0, screenHeight = 0;
  bool hasAccelerometer = false;
  std::vector<engine::HostInput> host;  // host messages and answers drained this frame
  std::vector<std::uint8_t> appEvents;  // focus and minimise changes since the last frame (engine::AppEvent)

  // Empties it, keeping the capacity (no allocation per frame).
  void clear();
  [[nodiscard]] bool empty() const;
};

// Appends frames to the stream: runs of input-free frames at an unchanged frame time cost a few
// bytes per run; a frame time of whole microseconds (the window's) is coded as a delta.
class FrameEncoder {
 public:
  explicit FrameEncoder(std::size_t reserveBytes = 0) { bytes_.reserve(reserveBytes); }
  void append(const FrameInputs& frame);
  // The stream with its pending run and end mark; the encoder may go on appending after.
  [[nodiscard]] std::vector<std::uint8_t> stream() const;
  // The same into `out`, whose storage is kept when it has room.
  void streamInto(std::vector<std::uint8_t>& out) const;
  [[nodiscard]] std::int64_t frames() const { return frames_; }
  // Bytes so far, the pending run's included.
  [[nodiscard]] std::size_t size() const { return bytes_.size() + (pendingRun_ > 0 ? 4 : 0); }

 private:
  void flushRun(std::vector<std::uint8_t>& out, std::int64_t run) const;
  std::vector<std::uint8_t> bytes_;
  std::int64_t frames_ = 0;
  std::int64_t pendingRun_ = 0;
  std::uint32_t dtBits_ = 0;
  std::int64_t dtMicros_ = -1;  // < 0: the current time is not whole microseconds
};

// Reads frames back; every count and length is bounded by what is left of the stream.
class FrameDecoder {
 public:
  explicit FrameDecoder(std::span<const std::uint8_t> stream) : data_(stream) {}
  // The next frame; false at the end (error empty) or on a damaged stream (error says why).
  bool next(FrameInputs& out, std::string& error);

 private:
  std::span<const std::uint8_t> data_;
  std::size_t at_ = 0;
  std::int64_t runLeft_ = 0;
  std::uint32_t dtBits_ = 0;
  std::int64_t dtMicros_ = 0;
  bool ended_ = false;
};

struct ReplayFile {
  Header header;
  std::vector<std::uint8_t> stream;
  Outcome outcome;
  GhostTrack ghost;  // the last run's, for racing it later
};

[[nodiscard]] std::vector<std::uint8_t> encodeFile(const Header& header, std::span<const std::uint8_t> stream,
                                                   const Outcome& outcome, const GhostTrack& ghost = {});

// Why a file was refused: damaged (cut short, altered, not a replay) or foreign (another format
// version or another level file; the caller checks the level hash).
enum class Refusal { Damaged, Foreign };
struct ReadError {
  Refusal kind = Refusal::Damaged;
  std::string message;
};

// Parses and checks a whole file, its frame stream decoded once through.
[[nodiscard]] std::variant<ReplayFile, ReadError> decodeFile(std::span<const std::uint8_t> bytes);

// The level file's identity as a replay records it (FNV-1a, 64 bits).
[[nodiscard]] std::uint64_t hashText(std::span<const char> text);

}  // namespace replay

#pragma once
// Real-time frame pacing: measures each frame's real duration, clamps it after stalls, and sleeps
// to a target rate where vsync does not pace the swaps.
#include <cstdint>

#include "platform/core/time.h"

namespace engine::window {

class FramePacer {
 public:
  // `targetFps` applies when the limiter is on.
  explicit FramePacer(float targetFps = 60.0f, bool limit = true);

  // Call once per frame before simulating: the real seconds since the previous call, clamped to
  // [0, maxDelta]. The first call returns one target frame.
  [[nodiscard]] float beginFrame();
  // Call after the swap: sleeps out the rest of the frame when limiting. Watches for swaps that
  // return at once although vsync was promised, and starts limiting then.
  void endFrame();

  void setLimit(bool on) { limit_ = on; }
  [[nodiscard]] bool limiting() const { return limit_; }
  // After a long stall (minimised, debugger) drop the time instead of replaying it.
  void resetClock();
  // While nothing is shown: sleeps `seconds` so the loop stays alive without spinning a core, and
  // drops the time slept.
  void idle(float seconds);

  static constexpr float kMaxDelta = Time::kMaximumDeltaTime;

 private:
  [[nodiscard]] double now() const;

  double frameLength_;
  bool limit_;
  double frequency_;
  std::uint64_t origin_;
  double frameStart_ = -1.0;
  double last_ = -1.0;
  int fastFrames_ = 0;
};

}  // namespace engine::window

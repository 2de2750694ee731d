#include "platform/window/frame_pacer.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace engine::window {
namespace {

// The browser paces frames itself (one per animation frame, none in a hidden tab), and a sleep on
// its only thread would stall the page: there frames are measured, never waited for.
void sleepFor(double seconds) {
#ifdef __EMSCRIPTEN__
  (void)seconds;
#else
  // Sleep only (no spinning): a millisecond of jitter is cheaper than a busy core on a phone.
  if (seconds > 0.001) SDL_Delay(static_cast<std::uint32_t>(seconds * 1000.0));
#endif
}

}  // namespace

FramePacer::FramePacer(float targetFps, bool limit)
    : frameLength_(1.0 / std::max(targetFps, 1.0f)), limit_(limit),
      frequency_(static_cast<double>(SDL_GetPerformanceFrequency())), origin_(SDL_GetPerformanceCounter()) {}

double FramePacer::now() const { return static_cast<double>(SDL_GetPerformanceCounter() - origin_) / frequency_; }

float FramePacer::beginFrame() {
  const double t = now();
  frameStart_ = t;
  if (last_ < 0.0) {
    last_ = t;
    return static_cast<float>(frameLength_);
  }
  const double dt = t - last_;
  last_ = t;
  return static_cast<float>(std::clamp(dt, 0.0, static_cast<double>(kMaxDelta)));
}

void FramePacer::endFrame() {
  const double spent = now() - frameStart_;
  if (!limit_) {
    // Vsync holds a swap to the display rate; a run of far faster frames means it does not.
    fastFrames_ = spent < frameLength_ * 0.25 ? fastFrames_ + 1 : 0;
    if (fastFrames_ > 30) limit_ = true;
    return;
  }
  sleepFor(frameLength_ - spent);
}

void FramePacer::resetClock() { last_ = -1.0; }

void FramePacer::idle(float seconds) {
  sleepFor(seconds);
  resetClock();
}

}  // namespace engine::window

#include "platform/window/frame_pacer.h"

#include <SDL2/SDL.h>

#include <algorithm>

// The browser paces frames itself (one per animation frame, none in a hidden tab), and a sleep on
// its only thread would stall the page: frames are measured here, never waited for.
namespace engine::window {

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

void FramePacer::endFrame() { fastFrames_ = 0; }

void FramePacer::resetClock() { last_ = -1.0; }

void FramePacer::idle(float) { resetClock(); }

}  // namespace engine::window

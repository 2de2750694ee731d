#pragma once
// The engine's clocks. One float type for seconds throughout.

namespace engine {

struct Time {
  static constexpr float kFixedDeltaTime = 0.02f;
  // A stall or a resume from the background never replays more than this much time at once.
  static constexpr float kMaximumDeltaTime = 0.1f;

  float deltaTime = 0.0f;          // scaled, clamped
  float requestedDeltaTime = 0.0f; // the real seconds handed to this frame, before clamping
  float unscaledDeltaTime = 0.0f;  // real, clamped
  float time = 0.0f;               // game clock (scaled)
  float unscaledTime = 0.0f;       // real time the frames have covered: the sum of unscaledDeltaTime,
                                   // so clamped like it (a stall counts kMaximumDeltaTime at most)
  float realtimeSinceStartup = 0.0f;
  float fixedDeltaTime = kFixedDeltaTime;
  float timeScale = 1.0f;
  float fixedAccumulator = 0.0f;
  long frameCount = 0;
  bool inFixedStep = false;
};

}  // namespace engine

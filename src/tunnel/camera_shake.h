#pragma once
// Shakes the camera about its rest place (its parent's origin) after a hit, dying away by itself.
// Once the ball has crashed it also keeps the camera out of the obstacles (a windmill still turning,
// a wall beside it), so the ball and what it hit stay in view.
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/random.h"

namespace Varnel::Kestrune {

class CameraShake : public engine::ComponentOf<CameraShake> {
 public:
  // A new shake replaces the current one.
  void Shake(float amount) { shakeAmount = amount; }
  [[nodiscard]] float ShakeAmount() const { return shakeAmount; }

  // Clearance kept between the camera and an obstacle, metres: more than the near clip plane.
  static constexpr float kClearance = 0.4f;

  void Start() override;
  void LateUpdate() override;
  // After the look-ahead, which reads the camera's place before the offset.
  [[nodiscard]] int executionOrder() const override { return engine::order::of("CameraShake"); }
  [[nodiscard]] std::string_view typeName() const override { return "CameraShake"; }

 private:
  float shakeAmount = 0.0f;  // metres
  float shakeDecay = 2.0f;   // per second
  // Its own stream, so shaking never changes the tunnel's random sequence.
  engine::Random random_{0x5EEDu};

  // Moves the camera towards the ball until nothing stands between them.
  void keepClearOfObstacles();
  int interactableLayer_ = -1;
};

}  // namespace Varnel::Kestrune

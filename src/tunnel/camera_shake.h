#pragma once
// Shakes the camera about its rest place (its parent's origin) after a hit, dying away by itself.
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/random.h"

namespace Varnel::Kestrune {

class CameraShake : public engine::ComponentOf<CameraShake> {
 public:
  // A new shake replaces the current one.
  void Shake(float amount) { shakeAmount = amount; }
  [[nodiscard]] float ShakeAmount() const { return shakeAmount; }

  void LateUpdate() override;
  // After the look-ahead, which reads the camera's place before the offset.
  [[nodiscard]] int executionOrder() const override { return engine::order::of("CameraShake"); }
  [[nodiscard]] std::string_view typeName() const override { return "CameraShake"; }

 private:
  float shakeAmount = 0.0f;  // metres
  float shakeDecay = 2.0f;   // per second
  // Its own stream, so shaking never changes the tunnel's random sequence.
  engine::Random random_{0x5EEDu};
};

}  // namespace Varnel::Kestrune

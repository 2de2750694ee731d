#include "tunnel/camera_shake.h"

#include <algorithm>

#include "platform/core/node.h"
#include "platform/core/time.h"

namespace Varnel::Kestrune {

void CameraShake::LateUpdate() {
  const float dt = time().deltaTime;
  if (dt <= 0.0f) return;
  const glm::vec3 offset = shakeAmount > 0.0f ? random_.insideUnitSphere() * shakeAmount : glm::vec3(0.0f);
  node().setLocalPosition(offset);
  shakeAmount = shakeAmount + (0.0f - shakeAmount) * std::min(1.0f, shakeDecay * dt);
}

}  // namespace Varnel::Kestrune

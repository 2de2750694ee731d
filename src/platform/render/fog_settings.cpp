#include "platform/render/fog_settings.h"

#include <algorithm>
#include <cmath>

namespace engine::render {

glm::vec3 FogSettings::glowColour(const glm::vec3& c) const {
  if (glow.a > 0.0f) return glm::vec3(glow);
  // A brighter, more saturated shade of the fog, so a dark fog still shows where the tunnel goes.
  const float peak = std::max({c.r, c.g, c.b, 1e-3f});
  return glm::min(c / peak * 0.45f + c * 2.0f, glm::vec3(1.0f));
}

float FogSettings::visibility(float distance) const {
  if (!enabled) return 1.0f;
  switch (mode) {
    case FogMode::Linear:
      if (end <= start) return distance < start ? 1.0f : 0.0f;
      return std::clamp((end - distance) / (end - start), 0.0f, 1.0f);
    case FogMode::Exponential:
      return std::clamp(std::exp(-density * distance), 0.0f, 1.0f);
    case FogMode::ExponentialSquared: {
      const float d = density * distance;
      return std::clamp(std::exp(-d * d), 0.0f, 1.0f);
    }
  }
  return 1.0f;
}

}  // namespace engine::render

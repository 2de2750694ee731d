#include "platform/render/fog_settings.h"

#include <algorithm>
#include <cmath>

namespace engine::render {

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

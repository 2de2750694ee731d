#include "shop/crystal_layout.h"

#include <algorithm>
#include <cmath>

#include "platform/core/random.h"

namespace shop {

glm::vec3 crystalPoint(float degrees, float radius, float z) {
  const float a = glm::radians(degrees);
  return {radius * std::sin(a), -radius * std::cos(a), z};
}

bool isClear(const glm::vec3& p, float clearance, const BlockObstacles& obstacles) {
  for (const BlockedBand& band : obstacles.bands)
    if (p.z + clearance > band.z0 && p.z - clearance < band.z1) return false;
  const float limit = clearance * clearance;
  for (const BlockedBox& box : obstacles.boxes) {
    const glm::vec3 nearest = glm::clamp(p, box.min, box.max);
    const glm::vec3 d = p - nearest;
    if (glm::dot(d, d) < limit) return false;
  }
  return true;
}

void layoutCrystals(float blockLength, const BlockObstacles& obstacles, const CrystalLayoutSettings& settings,
                    engine::Random& random, std::vector<glm::vec3>& out) {
  if (settings.trailLength <= 0 || !(settings.trailEvery > 0.0f) || !(blockLength > 0.0f)) return;
  if (random.value() >= blockLength / settings.trailEvery) return;

  // A block too short for the whole trail carries as much of it as fits.
  const float room = blockLength - 2.0f * settings.endMargin;
  if (room < 0.0f) return;
  const int fit = settings.spacing > 0.0f ? static_cast<int>(room / settings.spacing) + 1 : 1;
  const int count = std::min(settings.trailLength, fit);
  const float span = settings.spacing * static_cast<float>(count - 1);

  const std::size_t first = out.size();
  for (int attempt = 0; attempt < settings.attempts; ++attempt) {
    const float lane = random.range(0.0f, 360.0f);
    const float drift = random.range(-settings.maxDrift, settings.maxDrift);
    const float z0 = settings.endMargin + random.range(0.0f, room - span);
    bool clear = true;
    for (int i = 0; i < count && clear; ++i) {
      const glm::vec3 p = crystalPoint(lane + drift * static_cast<float>(i), settings.radius,
                                       z0 + settings.spacing * static_cast<float>(i));
      clear = isClear(p, settings.clearance, obstacles);
      if (clear) out.push_back(p);
    }
    if (clear) return;
    out.resize(first);
  }
}

}  // namespace shop

#include "platform/render/gl/sky_window.h"

#include <algorithm>
#include <cmath>

namespace engine::render::gl {
namespace {

constexpr int kMarginPixels = 2;  // rasterisation of the tube's edge may reach a pixel beyond its projection

}  // namespace

std::optional<ScreenRect> skyWindow(const BentTube& tube, const glm::vec3& cameraPos, float nearClip,
                                    const glm::mat4& viewProjection, glm::ivec2 viewport) {
  // The near plane's corners lie within about twice its distance of the camera: closer to the wall
  // or an end than that, the plane may cut through it and let the sky in anywhere.
  const float margin = 2.0f * nearClip + 0.1f;
  const float alongLow = std::min(tube.nearCentre.z, tube.farCentre.z), alongHigh = std::max(tube.nearCentre.z, tube.farCentre.z);
  if (!(cameraPos.z > alongLow + margin && cameraPos.z < alongHigh - margin)) return std::nullopt;
  if (!(glm::length(glm::vec2(cameraPos) - glm::vec2(tube.axisAtCamera)) < tube.innerRadius - margin)) return std::nullopt;

  glm::vec2 low(INFINITY), high(-INFINITY);
  for (const glm::vec3& centre : {tube.nearCentre, tube.farCentre}) {
    // The end lies in its plane of constant z within the square about its centre.
    int ahead = 0;
    glm::vec2 endLow(INFINITY), endHigh(-INFINITY);
    for (const glm::vec2 corner : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)}) {
      const glm::vec4 clip = viewProjection * glm::vec4(centre + glm::vec3(corner * tube.radius, 0.0f), 1.0f);
      if (clip.w <= 1e-4f) continue;
      ++ahead;
      const glm::vec2 ndc = glm::vec2(clip) / clip.w;
      endLow = glm::min(endLow, ndc);
      endHigh = glm::max(endHigh, ndc);
    }
    if (ahead == 0) continue;        // wholly behind the camera: out of sight
    if (ahead < 4) return std::nullopt;  // across the camera's plane: its picture has no bound
    low = glm::min(low, endLow);
    high = glm::max(high, endHigh);
  }
  if (!(low.x <= high.x && low.y <= high.y)) return ScreenRect{};
  const glm::vec2 size(viewport);
  const auto toPixels = [&](glm::vec2 ndc) { return (ndc * 0.5f + 0.5f) * size; };
  const glm::vec2 from = toPixels(low), to = toPixels(high);
  const int x0 = std::clamp(static_cast<int>(std::floor(from.x)) - kMarginPixels, 0, viewport.x);
  const int y0 = std::clamp(static_cast<int>(std::floor(from.y)) - kMarginPixels, 0, viewport.y);
  const int x1 = std::clamp(static_cast<int>(std::ceil(to.x)) + kMarginPixels, 0, viewport.x);
  const int y1 = std::clamp(static_cast<int>(std::ceil(to.y)) + kMarginPixels, 0, viewport.y);
  return ScreenRect{x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

}  // namespace engine::render::gl

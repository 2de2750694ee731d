#include "platform/render/gl/draw_order.h"

#include <algorithm>
#include <cmath>

namespace engine::render::gl {

std::uint64_t opaqueDrawKey(int renderQueue, float distance, int shader, std::uint64_t materialId, std::uint64_t meshId) {
  const auto queue = static_cast<std::uint64_t>(std::clamp(renderQueue + 128, 0, 255));
  // NaN and negative distances sort first, beyond 32 km all in the last band.
  const float band = std::isnan(distance) ? 0.0f : std::clamp(distance / kDepthBand, 0.0f, 4095.0f);
  return queue << 56 | static_cast<std::uint64_t>(band) << 44 | (static_cast<std::uint64_t>(shader) & 0xF) << 40 |
         (materialId & 0xFFFFFF) << 16 | (meshId & 0xFFFF);
}

}  // namespace engine::render::gl

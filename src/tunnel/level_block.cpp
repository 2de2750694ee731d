/*
 * Measures how far a block's meshes reach along z, which the level manager uses to place the next
 * block and to drop passed ones. The result is the extent between the outermost corners, not the
 * distance from the block's origin.
 */
#include "tunnel/level_block.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/render/mesh_renderer.h"

namespace Varnel::Kestrune {

void LevelBlock::CalcBounds() {
  float zmin = std::numeric_limits<float>::max();
  float zmax = -std::numeric_limits<float>::max();
  std::vector<engine::render::MeshRenderer*> parts;
  node().getComponentsInChildren(parts, true);
  for (const engine::render::MeshRenderer* part : parts) {
    if (!part->sharedMesh()) continue;
    const engine::render::Bounds& b = part->sharedMesh()->bounds();
    // Only these two corners, as the tunnel's blocks are boxes along z.
    const float z1 = part->node().transformPoint(b.min()).z;
    const float z2 = part->node().transformPoint(b.max()).z;
    // A turned part can swap its corners' order, so both feed both limits: 52 and 2 still give 50.
    zmin = std::min(zmin, std::min(z1, z2));
    zmax = std::max(zmax, std::max(z1, z2));
  }
  length = zmax - zmin;
  // With no mesh the untouched limits give a negative length; the negated test also catches NaN.
  if (!(length > 0.0f))
    engine::log::error("block '{}' has no mesh parts to measure; give it tunnel geometry", node().name());
}

}  // namespace Varnel::Kestrune

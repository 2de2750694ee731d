#pragma once
// The order solids are drawn in: near to far, so the depth test turns away what a nearer surface
// already covers before it is shaded (the tunnel's hidden bends, the wall behind an obstacle);
// within a band of distance, grouped by shader, material and mesh to spare state changes.
#include <cstdint>

namespace engine::render::gl {

// Metres of distance drawn as one band: wide enough that neighbouring solids of one material
// still batch, narrow against a tunnel block.
inline constexpr float kDepthBand = 8.0f;

// Sorting key of an opaque draw: render queue, distance band, shader, material, mesh (ids are
// truncated: a clash only costs a state change, the draw loop compares the real objects).
[[nodiscard]] std::uint64_t opaqueDrawKey(int renderQueue, float distance, int shader, std::uint64_t materialId,
                                          std::uint64_t meshId);

}  // namespace engine::render::gl

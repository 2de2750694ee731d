#pragma once
// Ready-made meshes for scene content. All wind their front faces counter-clockwise as seen from
// the side their normals point to (see Mesh).
#include <memory>

#include "platform/render/mesh.h"

namespace engine::render {

// A UV sphere centred on the origin.
[[nodiscard]] std::shared_ptr<Mesh> makeSphere(float radius, int slices = 24, int stacks = 16);
// A box centred on the origin.
[[nodiscard]] std::shared_ptr<Mesh> makeBox(const glm::vec3& size);
// A quad in the xy plane facing −z (towards a viewer looking along +z), centred on the origin.
[[nodiscard]] std::shared_ptr<Mesh> makeQuad(const glm::vec2& size);
// An open tube around the z axis from z = 0 to z = length; `inward` faces it to a viewer inside.
// uv.x runs once around (× uRepeat), uv.y along the length (× vRepeat).
[[nodiscard]] std::shared_ptr<Mesh> makeTube(float radius, float length, int sides, int rings, bool inward,
                                             float uRepeat = 1.0f, float vRepeat = 1.0f);

}  // namespace engine::render

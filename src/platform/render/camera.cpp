/*
 * Turns a camera node's pose and lens fields into view and projection matrices, and tests boxes
 * against the planes taken from such a matrix.
 */
#include "platform/render/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/node.h"
#include "platform/core/scene.h"

namespace engine::render {

Frustum::Frustum(const glm::mat4& m) {
  // GLM indexes columns, so the transpose makes t[i] row i; row 3 plus row 0 then encodes the clip
  // test x >= -w.
  const glm::mat4 t = glm::transpose(m);
  planes_ = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
  for (glm::vec4& p : planes_) p /= glm::length(glm::vec3(p));
}

bool Frustum::intersects(const Bounds& box) const {
  for (const glm::vec4& p : planes_) {
    const glm::vec3 n(p);
    // With n = (0.6, 0.8, 0) and extents (1, 1, 1) reach is 1.4: only a centre more than 1.4
    // behind the plane rejects the box.
    const float reach = glm::dot(glm::abs(n), box.extents);
    if (glm::dot(n, box.center) + p.w < -reach) return false;
  }
  return true;
}

glm::mat4 Camera::viewMatrix() const {
  // The scene is left-handed (x right, y up, z forward); GL's view space looks down −z.
  const glm::mat4 flipZ = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f));
  const Node& n = node();
  const glm::mat4 world = glm::translate(glm::mat4(1.0f), n.position()) * glm::mat4_cast(n.rotation());
  return flipZ * glm::inverse(world);
}

glm::mat4 Camera::projectionMatrix(float aspect) const {
  return glm::perspective(glm::radians(fieldOfView), aspect > 0.0f ? aspect : 1.0f, nearClip, farClip);
}

glm::vec3 Camera::position() const { return node().position(); }

Camera* Camera::main(const Scene& scene) {
  Camera* best = nullptr;
  scene.forEachComponent<Camera>([&](Camera& c) {
    // Strict comparison: on equal depth the first one visited stays.
    if (!best || c.depth < best->depth) best = &c;
  });
  return best;
}

}  // namespace engine::render

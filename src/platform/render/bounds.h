#pragma once
// Axis-aligned bounding boxes, stored as centre and half extents.
#include <glm/glm.hpp>

namespace engine::render {

struct Bounds {
  glm::vec3 center{0.0f};
  glm::vec3 extents{0.0f};  // half the size

  [[nodiscard]] static Bounds fromMinMax(const glm::vec3& min, const glm::vec3& max) {
    return {(min + max) * 0.5f, (max - min) * 0.5f};
  }
  [[nodiscard]] glm::vec3 min() const { return center - extents; }
  [[nodiscard]] glm::vec3 max() const { return center + extents; }
  [[nodiscard]] glm::vec3 size() const { return extents * 2.0f; }
  // Grows the size by `amount` in every dimension (half of it on each side).
  void expand(float amount) { extents += glm::vec3(amount * 0.5f); }
  void expand(const glm::vec3& amount) { extents += amount * 0.5f; }
  // Grows the box to hold `point`.
  void encapsulate(const glm::vec3& point) { *this = fromMinMax(glm::min(min(), point), glm::max(max(), point)); }
  [[nodiscard]] bool contains(const glm::vec3& p) const {
    return glm::all(glm::lessThanEqual(glm::abs(p - center), extents));
  }
  // The box that holds this box after `m` (an affine transform) is applied.
  [[nodiscard]] Bounds transformed(const glm::mat4& m) const {
    const glm::vec3 c = glm::vec3(m * glm::vec4(center, 1.0f));
    const glm::mat3 a = glm::mat3(m);
    glm::vec3 e{0.0f};
    for (int i = 0; i < 3; ++i) e += glm::abs(a[i]) * extents[i];
    return {c, e};
  }
};

}  // namespace engine::render

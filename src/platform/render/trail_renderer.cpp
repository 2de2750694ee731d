#include "platform/render/trail_renderer.h"

#include <algorithm>

#include "platform/core/node.h"
#include "platform/core/time.h"

namespace engine::render {

void TrailRenderer::shift(const glm::vec3& offset) {
  for (int i = 0; i < count_; ++i) points_[static_cast<std::size_t>(i)].position += offset;
}

float TrailRenderer::fadeAt(int i) const {
  const auto k = static_cast<std::size_t>(i);
  const float byAge = lifetime > 0.0f ? points_[k].age / lifetime : 1.0f;
  const float byLength = maxLength > 0.0f ? along_[k] / maxLength : 0.0f;
  return std::clamp(std::max(byAge, byLength), 0.0f, 1.0f);
}

void TrailRenderer::LateUpdate() {
  const float dt = time().deltaTime;
  for (int i = 0; i < count_; ++i) points_[static_cast<std::size_t>(i)].age += dt;
  const glm::vec3 head = node().position();
  if (count_ == 0 || glm::distance(head, points_[0].position) >= minVertexDistance) {
    // The oldest point falls off the end when the list is full.
    const int kept = std::min(count_, kMaxPoints - 1);
    std::copy_backward(points_.begin(), points_.begin() + kept, points_.begin() + kept + 1);
    points_[0] = {head, 0.0f};
    count_ = kept + 1;
  }
  // Distances along the strip from the node's place, and the cut where it has faded out: the
  // first point past the end stays so the strip reaches all the way to nothing.
  float along = glm::distance(head, points_[0].position);
  along_[0] = along;
  int keep = count_;
  for (int i = 0; i < count_; ++i) {
    if (i > 0) {
      along += glm::distance(points_[static_cast<std::size_t>(i - 1)].position, points_[static_cast<std::size_t>(i)].position);
      along_[static_cast<std::size_t>(i)] = along;
    }
    if (fadeAt(i) >= 1.0f) {
      keep = i + 1;
      break;
    }
  }
  count_ = keep;
}

}  // namespace engine::render

/*
 * Fits the reference resolution into the window and derives from that one scale the canvas size,
 * the pixel conversions and the camera. setScreenSize() and prepareRect() both go through
 * applySize(), which also passes the size on to the node's rectangle.
 */
#include "platform/ui/canvas.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

#include "platform/core/node.h"

namespace engine::ui {
namespace {

// Half the height over the tangent of half the angle: 640 / tan 20° is about 1758 for a height of
// 1280.
float cameraDistance(glm::vec2 size) {
  return size.y * 0.5f / std::tan(glm::radians(Canvas::kFieldOfViewDegrees) * 0.5f);
}

}  // namespace

void Canvas::prepareRect() {
  auto* rt = node().getComponent<RectTransform>();
  if (!rt) rt = node().addComponent<RectTransform>();
  rt->anchorMin_ = rt->anchorMax_ = rt->pivot_ = glm::vec2(0.0f);
  applySize();
}

void Canvas::setScreenSize(glm::ivec2 pixels) {
  // At least one pixel each way, so the scale never becomes zero and the divisions by it hold.
  pixels = glm::max(pixels, glm::ivec2(1));
  if (pixels == screen_) return;
  screen_ = pixels;
  applySize();
}

void Canvas::applySize() {
  const glm::vec2 px(screen_);
  // The smaller ratio wins: a 1440 × 1280 window gives min(2, 1) = 1 and a canvas of 1440 × 1280
  // units.
  scale_ = std::min(px.x / kReferenceResolution.x, px.y / kReferenceResolution.y);
  size_ = px / scale_;
  if (auto* rt = node().getComponent<RectTransform>()) rt->setDrivenSize(size_);
}

glm::vec2 Canvas::screenToCanvas(glm::vec2 pixel) const {
  return {pixel.x / scale_, (static_cast<float>(screen_.y) - pixel.y) / scale_};
}

glm::vec2 Canvas::canvasToScreen(glm::vec2 p) const {
  return {p.x * scale_, static_cast<float>(screen_.y) - p.y * scale_};
}

glm::vec3 Canvas::eye() const { return {size_.x * 0.5f, size_.y * 0.5f, cameraDistance(size_)}; }

glm::mat4 Canvas::viewMatrix() const {
  const glm::vec3 e = eye();
  return glm::lookAt(e, glm::vec3(e.x, e.y, 0.0f), glm::vec3(0.0f, 1.0f, 0.0f));
}

glm::mat4 Canvas::projectionMatrix() const {
  const float d = cameraDistance(size_);
  return glm::perspective(glm::radians(kFieldOfViewDegrees), size_.x / size_.y, d * 0.05f, d * 4.0f);
}

glm::vec2 Canvas::projectToPlane(glm::vec3 p) const {
  const glm::vec3 e = eye();
  const float depth = e.z - p.z;
  if (depth <= 1e-3f) return glm::vec2(p);  // at or behind the eye: no sensible projection
  // A point halfway to the eye gets t = 2, so its offset from the centre doubles.
  const float t = e.z / depth;
  return glm::vec2(e) + (glm::vec2(p) - glm::vec2(e)) * t;
}

glm::mat4 Canvas::nodeToCanvas(const Node& n) const {
  glm::mat4 m(1.0f);
  // Parents multiply from the left; the canvas node's own matrix stays out.
  for (const Node* cur = &n; cur && cur != &node(); cur = cur->parent()) m = cur->localMatrix() * m;
  return m;
}

Canvas* addCanvas(Node& n) {
  auto* c = n.getComponent<Canvas>();
  if (!c) c = n.addComponent<Canvas>();
  c->prepareRect();
  return c;
}

Canvas* canvasOf(const Node& n) {
  for (const Node* cur = &n; cur; cur = cur->parent())
    if (auto* c = cur->getComponent<Canvas>()) return c;
  return nullptr;
}

}  // namespace engine::ui

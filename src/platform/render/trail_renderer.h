#pragma once
// A fading ribbon behind a moving node. Its late frame step samples the node's world position into
// a short list of points (newest first) that age out after `lifetime` seconds or beyond `maxLength`
// metres; the GL side draws the node's place and those points as a camera-facing strip, `width`
// wide at the head narrowing to `endWidth`, its colour fading out towards the tail. Fixed storage:
// sampling never allocates.
#include <glm/glm.hpp>

#include <array>
#include <memory>
#include <string_view>

#include "platform/core/component.h"
#include "platform/render/material.h"

namespace engine::render {

class TrailRenderer : public ComponentOf<TrailRenderer> {
 public:
  static constexpr int kMaxPoints = 24;

  struct Point {
    glm::vec3 position{0.0f};  // world
    float age = 0.0f;          // seconds
  };

  // Scene values.
  float lifetime = 0.25f;           // seconds a point lasts
  float maxLength = 3.0f;           // metres of trail behind the head (0: only the lifetime cuts it)
  float minVertexDistance = 0.2f;   // metres the node moves before a new point is kept
  float width = 1.0f;               // metres, at the head
  float endWidth = 0.0f;            // metres, at the tail
  glm::vec4 colour{1.0f};           // at the head (above 1 burns to white); the alpha fades to 0 along it
  std::shared_ptr<Material> material;  // blend and bend (a Particle material); null: plain additive

  // Moves every kept point by `offset`: what a trail needs when the world slides past its node.
  void shift(const glm::vec3& offset);
  void clear() { count_ = 0; }

  [[nodiscard]] int pointCount() const { return count_; }
  // 0 is the newest kept point.
  [[nodiscard]] const Point& point(int i) const { return points_[static_cast<std::size_t>(i)]; }
  // Share of the trail spent at kept point i, 0 at the head to 1 where it has faded out, from its
  // age and its distance along the trail.
  [[nodiscard]] float fadeAt(int i) const;
  // Width and colour at a share `t` of the trail.
  [[nodiscard]] float widthAt(float t) const { return width + (endWidth - width) * t; }
  [[nodiscard]] glm::vec4 colourAt(float t) const { return {glm::vec3(colour), colour.a * (1.0f - t * t)}; }

  void LateUpdate() override;
  void OnEnable() override { clear(); }
  [[nodiscard]] std::string_view typeName() const override { return "TrailRenderer"; }

 private:
  std::array<Point, kMaxPoints> points_{};
  std::array<float, kMaxPoints> along_{};  // metres from the head, as of the last step
  int count_ = 0;
};

}  // namespace engine::render

#pragma once
// The camera: a perspective view from its node, looking along the node's forward (+z) with the
// node's up (+y) at the top of the picture.
#include <glm/glm.hpp>

#include <array>
#include <string_view>

#include "platform/core/component.h"
#include "platform/render/bounds.h"

namespace engine::render {

// The six planes of a view volume, for culling boxes.
class Frustum {
 public:
  explicit Frustum(const glm::mat4& viewProjection);
  // False only when the box lies wholly outside one plane.
  [[nodiscard]] bool intersects(const Bounds& box) const;

 private:
  std::array<glm::vec4, 6> planes_{};
};

class Camera : public ComponentOf<Camera> {
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000.0f;
  glm::vec4 clearColour{0.0f, 0.0f, 0.0f, 1.0f};
  int depth = 0;  // cameras draw in increasing depth; the lowest enabled one is the main camera
  // With fog on, what no surface covers shows a sky in the fog's colours (its glow down the
  // tunnel, faint stars) instead of the clear colour.
  bool sky = true;
  // Set each frame by whatever knows that the camera sits in a closed tube (bent with the tunnel,
  // as the meshes that bend are), so the sky is drawn only across the tube's two open ends:
  // shading and even depth-testing a sky over the whole screen costs a software renderer as much
  // as the tunnel. Off, the sky is drawn wherever no solid covers the screen.
  struct TubeOpenings {
    bool known = false;
    float nearZ = 0.0f, farZ = 0.0f;  // the ends' z before the bend, about an axis through x = y = 0
    float radius = 0.0f;              // no part of the ends lies farther from the axis
    float innerRadius = 0.0f;         // no part of the wall lies nearer the axis
  };
  TubeOpenings tubeOpenings;

  // World to view space (right-handed view space looking down −z, as GL expects).
  [[nodiscard]] glm::mat4 viewMatrix() const;
  [[nodiscard]] glm::mat4 projectionMatrix(float aspect) const;
  [[nodiscard]] glm::vec3 position() const;

  // The enabled camera of lowest depth, or null.
  [[nodiscard]] static Camera* main(const Scene& scene);

  [[nodiscard]] std::string_view typeName() const override { return "Camera"; }
};

}  // namespace engine::render

#pragma once
// Lights. The renderer uses the first enabled directional light as the key light (with the scene's
// ambient colour) and the first enabled point light as the light that travels with the player.
#include <glm/glm.hpp>

#include <string_view>

#include "platform/core/component.h"

namespace engine::render {

class Light : public ComponentOf<Light> {
 public:
  enum class Kind { Directional, Point };
  Kind kind = Kind::Directional;
  glm::vec3 colour{1.0f};
  float intensity = 1.0f;
  float range = 30.0f;               // Point: distance at which it has faded to a fifth
  glm::vec3 ambient{0.15f};          // Directional: light reaching every surface
  [[nodiscard]] std::string_view typeName() const override { return "Light"; }
};

}  // namespace engine::render

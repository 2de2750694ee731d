#pragma once
// Spins its node at a constant rate about an axis of its own.
#include <glm/glm.hpp>

#include <string_view>

#include "platform/core/component.h"

namespace Varnel::Kestrune {

class Rotator : public engine::ComponentOf<Rotator> {
 public:
  float speed = 100.0f;  // degrees per second
  glm::vec3 axis{0.0f, 0.0f, 1.0f};

  void Update() override;
  [[nodiscard]] std::string_view typeName() const override { return "Rotator"; }
};

}  // namespace Varnel::Kestrune

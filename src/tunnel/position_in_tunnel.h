#pragma once
// Keeps an object on the bent tunnel as its block slides towards the player.
#include <glm/glm.hpp>

#include <string_view>

#include "platform/core/component.h"

namespace Varnel::Kestrune {

class PositionInTunnel : public engine::ComponentOf<PositionInTunnel> {
 public:
  // (x, y) of the node's local position at creation, used as world x, y about the tunnel axis.
  glm::vec3 startOffset{0.0f};

  void Awake() override;
  void Update() override;
  [[nodiscard]] int executionOrder() const override { return engine::order::of("PositionInTunnel"); }
  [[nodiscard]] std::string_view typeName() const override { return "PositionInTunnel"; }
};

}  // namespace Varnel::Kestrune

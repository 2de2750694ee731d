#pragma once
// Placed in a block: when the block is made, puts the player inside the tunnel or onto its outer
// surface and tells the camera which way is up.
#include <string_view>

#include "platform/core/component.h"

namespace Varnel::Kestrune {

class SwitchInsideOutside : public engine::ComponentOf<SwitchInsideOutside> {
 public:
  bool insideTunnel = true;
  float playerRadius = 8.0f;  // distance of the ball's centre from the tunnel axis

  void Awake() override;
  [[nodiscard]] std::string_view typeName() const override { return "SwitchInsideOutside"; }
};

}  // namespace Varnel::Kestrune

#pragma once
// Swings its node back and forth about the tunnel axis: a gate sliding round the tunnel. Its turn is
// a function of the game clock alone, so a run, a replay and a paused game all see it in one place.
#include <string_view>

#include "platform/core/component.h"

namespace Varnel::Kestrune {

class Slider : public engine::ComponentOf<Slider> {
 public:
  float amplitude = 30.0f;  // degrees either side of where it was built
  float period = 3.0f;      // seconds for one swing there and back
  float phase = 0.0f;       // fraction of a period it is ahead

  // Degrees off its rest at `seconds` on the game clock.
  [[nodiscard]] float angleAt(float seconds) const;
  // Puts the node where it is at `seconds`.
  void pose(float seconds);
  void Update() override;
  [[nodiscard]] std::string_view typeName() const override { return "Slider"; }
};

}  // namespace Varnel::Kestrune

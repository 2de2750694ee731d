#pragma once
// Sinks its node into the surface it stands on and raises it again: a ring that pulses. It scales the
// node across the tunnel axis, so a slab on the wall grows outwards into the wall and one on the
// pipe shrinks into the pipe. Like the slider, a function of the game clock alone.
#include <string_view>

#include "platform/core/component.h"

namespace Varnel::Kestrune {

class Pulser : public engine::ComponentOf<Pulser> {
 public:
  float lowScale = 1.3f;  // the scale across the axis when it is sunk deepest; 1 at full height
  float period = 2.0f;    // seconds from full height down and back
  float phase = 0.0f;     // fraction of a period it is ahead

  // The scale across the axis at `seconds` on the game clock.
  [[nodiscard]] float scaleAt(float seconds) const;
  void pose(float seconds);
  void Update() override;
  [[nodiscard]] std::string_view typeName() const override { return "Pulser"; }
};

}  // namespace Varnel::Kestrune

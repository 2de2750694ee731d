#pragma once
// A goal for the autoplay bot: steer onto the nearest crystal ahead that it can reach in time and
// whose way there the bot's own readings show clear well past it. The benchmarks use it to play as
// a player who wants crystals would; it never trades safety for a crystal.
#include <span>
#include <string_view>

#include "autoplay/autoplay.h"

namespace Varnel::Kestrune {

class CrystalSeeker : public AutoplayGoal {
 public:
  float lookAhead = 240.0f;  // metres ahead a crystal is considered; turning early reaches the far side
  float keepClear = 3.0f;   // metres the readings must stay clear beyond where the ball gets
  float turnMargin = 1.1f;  // how much more room than the quickest turn it allows itself

  void refine(SteeringPlanner::Plan& plan, std::span<const float> clear, float ballAngle,
              float metresPerDegree) override;
};

}  // namespace Varnel::Kestrune

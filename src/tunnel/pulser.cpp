/*
 * Scales the node's x and y by a raised cosine of game time, keeping z at 1.
 */
#include "tunnel/pulser.h"

#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>

#include <cmath>

#include "platform/core/node.h"
#include "platform/core/time.h"

namespace Varnel::Kestrune {

float Pulser::scaleAt(float seconds) const {
  if (!(period > 0.0f)) return 1.0f;
  const float cycle = seconds / period + phase;
  // With lowScale 1.3, cycle 0 gives scale 1, 0.25 gives 1.15 and 0.5 gives 1.3.
  const float down = 0.5f - 0.5f * std::cos(glm::two_pi<float>() * (cycle - std::floor(cycle)));
  return 1.0f + (lowScale - 1.0f) * down;
}

void Pulser::pose(float seconds) {
  const float s = scaleAt(seconds);
  node().setLocalScale(glm::vec3(s, s, 1.0f));
}

void Pulser::Update() { pose(time().time); }

}  // namespace Varnel::Kestrune

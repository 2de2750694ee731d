#include "tunnel/slider.h"

#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

#include "platform/core/node.h"
#include "platform/core/time.h"

namespace Varnel::Kestrune {

float Slider::angleAt(float seconds) const {
  if (!(period > 0.0f)) return 0.0f;
  // The fraction of the period alone goes into the sine, so a long run keeps its precision.
  const float cycle = seconds / period + phase;
  return amplitude * std::sin(glm::two_pi<float>() * (cycle - std::floor(cycle)));
}

void Slider::pose(float seconds) {
  node().setLocalRotation(glm::angleAxis(glm::radians(angleAt(seconds)), glm::vec3(0.0f, 0.0f, 1.0f)));
}

void Slider::Update() { pose(time().time); }

}  // namespace Varnel::Kestrune

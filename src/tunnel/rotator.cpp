#include "tunnel/rotator.h"

#include <glm/gtc/quaternion.hpp>

#include "platform/core/node.h"
#include "platform/core/time.h"

namespace Varnel::Kestrune {

void Rotator::Update() {
  // Euler angles in the node's own frame, applied about z, then x, then y.
  const glm::vec3 r = glm::radians(axis * speed * time().deltaTime);
  const glm::quat q = glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
                      glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  node().setLocalRotation(glm::normalize(node().localRotation() * q));
}

}  // namespace Varnel::Kestrune

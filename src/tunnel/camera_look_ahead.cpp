/*
 * Turns the camera each frame to face a point further along the bent tunnel. LateUpdate takes the
 * point lookatDist ahead on z, shifts it by the level manager's bend there, picks an up direction
 * from the camera's own position, and lookRotation makes the rotation. Without a level manager the
 * rotation stays as it was.
 */
#include "tunnel/camera_look_ahead.h"

#include <glm/gtc/quaternion.hpp>

#include "facade/game_facade.h"
#include "platform/core/node.h"
#include "tunnel/level_manager.h"

namespace Varnel::Kestrune {
namespace {

// The rotation that turns +z towards `forward` with +y as close to `up` as it can be.
glm::quat lookRotation(const glm::vec3& forward, const glm::vec3& up) {
  const glm::vec3 f = glm::normalize(forward);
  glm::vec3 r = glm::cross(up, f);
  // An up parallel to the view gives a zero cross product that cannot be normalised, so world y
  // and then plain x stand in.
  if (glm::dot(r, r) < 1e-12f) r = glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), f);
  if (glm::dot(r, r) < 1e-12f) r = glm::vec3(1.0f, 0.0f, 0.0f);
  r = glm::normalize(r);
  const glm::vec3 u = glm::cross(f, r);
  return glm::quat_cast(glm::mat3(r, u, f));
}

}  // namespace

void CameraLookAhead::LateUpdate() {
  const LevelManager* level = GameFacade::LevelManager();
  if (!level) return;
  const glm::vec3 p = node().position();
  glm::vec3 a = p + glm::vec3(0.0f, 0.0f, lookatDist);
  // Subtracting cameraOffset, the bend at z = 0, leaves only the bend relative to the player's
  // place.
  a = a + level->CalcOffset(a.z) - level->cameraOffset;
  const float length = glm::length(p);
  glm::vec3 up = length > 1e-6f ? p / length : glm::vec3(0.0f, -1.0f, 0.0f);
  if (insideTunnel) up = -up;
  if (glm::dot(a - p, a - p) < 1e-12f) return;
  node().setRotation(lookRotation(a - p, up));
}

}  // namespace Varnel::Kestrune

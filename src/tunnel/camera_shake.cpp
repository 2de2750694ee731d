#include "tunnel/camera_shake.h"

#include <algorithm>

#include "facade/game_facade.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/physics/physics_world.h"
#include "tunnel/player_control.h"

namespace Varnel::Kestrune {

void CameraShake::Start() {
  if (const auto* physics = scene().service<engine::physics::PhysicsWorld>())
    interactableLayer_ = physics->layers().find("Interactable").value_or(-1);
}

void CameraShake::LateUpdate() {
  const float dt = time().deltaTime;
  if (dt <= 0.0f) return;
  const glm::vec3 offset = shakeAmount > 0.0f ? random_.insideUnitSphere() * shakeAmount : glm::vec3(0.0f);
  node().setLocalPosition(offset);
  shakeAmount = shakeAmount + (0.0f - shakeAmount) * std::min(1.0f, shakeDecay * dt);
  keepClearOfObstacles();
}

void CameraShake::keepClearOfObstacles() {
  const PlayerControl* player = GameFacade::Player();
  // While the ball runs the camera keeps its place: pulling it in and out as obstacles pass would
  // jolt the view; the crash is where it must not end up inside one.
  if (!player || !player->crashed) return;
  const auto* physics = scene().service<engine::physics::PhysicsWorld>();
  if (!physics) return;
  const glm::vec3 ball = player->node().position();
  const glm::vec3 camera = node().position();
  const glm::vec3 towards = camera - ball;
  const float length = glm::length(towards);
  // The sweep starts a little off the ball, clear of the obstacle the ball touches: that one is in
  // front of it, and a camera pulled onto the ball would lose it from view.
  constexpr float kStart = 1.0f;
  if (length <= kStart + kClearance) return;
  const glm::vec3 dir = towards / length;
  engine::physics::LayerMask mask = engine::physics::LayerMask::defaultQueries();
  if (interactableLayer_ >= 0) mask = mask & ~engine::physics::LayerMask::of(interactableLayer_);
  const glm::vec3 origin = ball + dir * kStart;
  const auto hit = physics->sphereCast(origin, kClearance, dir, length - kStart, mask);
  if (!hit || hit->distance <= 0.0f) return;
  node().setPosition(origin + dir * hit->distance);
}

}  // namespace Varnel::Kestrune

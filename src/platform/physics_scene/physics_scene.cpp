/*
 * Keeps two lists of collider components and poses them from their nodes in sync: pending ones
 * once, moving ones on each call. Components enter through track and must leave through untrack
 * before they die, as the lists hold plain pointers.
 */
#include "platform/physics_scene/physics_scene.h"

#include <algorithm>

#include "platform/core/scene.h"
#include "platform/physics_scene/collider_component.h"

namespace engine::physics {

PhysicsScene::PhysicsScene(PhysicsSettings settings)
    : world_(std::move(settings)), nearestPlacement_(std::numeric_limits<float>::infinity()) {}

PhysicsScene::~PhysicsScene() = default;

void PhysicsScene::attach(Scene& scene) {
  scene.provide<PhysicsScene>(this);
  scene.provide<PhysicsWorld>(&world_);
  scene.addSystem(this);
}

void PhysicsScene::detach(Scene& scene) {
  scene.removeSystem(this);
  scene.provide<PhysicsScene>(nullptr);
  scene.provide<PhysicsWorld>(nullptr);
}

void PhysicsScene::track(ColliderComponent& collider) {
  markPending(collider);
  if (collider.moving) moving_.push_back(&collider);
}

void PhysicsScene::untrack(ColliderComponent& collider) {
  std::erase(pending_, &collider);
  std::erase(moving_, &collider);
}

void PhysicsScene::markPending(ColliderComponent& collider) {
  // Kept free of duplicates, since a component marks itself again for each collider it creates.
  if (std::find(pending_.begin(), pending_.end(), &collider) == pending_.end()) pending_.push_back(&collider);
}

float PhysicsScene::takeNearestPlacement() {
  const float z = nearestPlacement_;
  nearestPlacement_ = std::numeric_limits<float>::infinity();
  return z;
}

void PhysicsScene::sync() {
  // Moving components are pending too after track, but are skipped here and posed below, so they
  // never count as placements. The minimum builds up over several syncs until taken: 30, then 12,
  // gives 12.
  for (ColliderComponent* c : pending_)
    if (!c->moving) nearestPlacement_ = std::min(nearestPlacement_, c->syncPose());
  pending_.clear();
  for (ColliderComponent* c : moving_) c->syncPose();
}

}  // namespace engine::physics

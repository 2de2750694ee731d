#pragma once
// The scene's collision world: owns the PhysicsWorld, and before every physics step brings the
// collider components that asked for it up to their nodes' poses. Provided to the scene as a
// service (`scene.service<engine::physics::PhysicsScene>()`).
#include <limits>
#include <vector>

#include "platform/core/system.h"
#include "platform/physics/physics_world.h"

namespace engine::physics {

class ColliderComponent;

class PhysicsScene final : public System {
 public:
  explicit PhysicsScene(PhysicsSettings settings = {});
  ~PhysicsScene() override;
  PhysicsScene(const PhysicsScene&) = delete;
  PhysicsScene& operator=(const PhysicsScene&) = delete;

  // Provides this world to `scene` and steps it there; detach before the scene goes away if this
  // object dies first.
  void attach(Scene& scene);
  void detach(Scene& scene);

  [[nodiscard]] PhysicsWorld& world() { return world_; }
  [[nodiscard]] const PhysicsWorld& world() const { return world_; }

  // Brings pending and moving colliders to their nodes' poses (also run before each physics step).
  void sync();
  void beforeFixedStep(Scene&) override { sync(); }

  // Called by the collider components.
  void track(ColliderComponent& collider);
  void untrack(ColliderComponent& collider);
  void markPending(ColliderComponent& collider);

  // The nearest world z reached by static colliders placed since the last call (+inf if none): what
  // a reader who swept the world before must look at again. Moving colliders are not counted.
  [[nodiscard]] float takeNearestPlacement();

  [[nodiscard]] std::size_t pendingCount() const { return pending_.size(); }
  [[nodiscard]] std::size_t movingCount() const { return moving_.size(); }

 private:
  PhysicsWorld world_;
  std::vector<ColliderComponent*> pending_;
  std::vector<ColliderComponent*> moving_;
  float nearestPlacement_;
};

}  // namespace engine::physics

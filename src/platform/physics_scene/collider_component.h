#pragma once
// Colliders on scene nodes: a set of box and sphere shapes that sit where their node is. The shapes
// live while the component is enabled in an active node, on the node's layer.
#include <glm/gtc/quaternion.hpp>

#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/physics/collider.h"

namespace engine::physics {

class PhysicsScene;

class ColliderComponent : public ComponentOf<ColliderComponent>, public ColliderOwner {
 public:
  // One shape; `rotation` turns it (and its centre) relative to the node.
  struct Shape {
    ColliderShape shape = BoxShape{};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  };

  // Scene values.
  // Pooled: copies made with the tunnel's blocks reuse the lists of those destroyed.
  std::vector<Shape, engine::PoolAllocator<Shape>> shapes;
  // Tunnel colliders ride the tunnel's slide (PhysicsWorld::slideTunnel) at no cost per collider.
  ColliderFrame frame = ColliderFrame::World;
  // Follows its node every physics step; otherwise the pose is taken once after the collider comes
  // to life (the node may still be placed in the same frame) and after `refresh()`.
  bool moving = false;

  ColliderComponent() = default;
  // Copies the scene values; the copy makes its own colliders when it comes to life.
  ColliderComponent(const ColliderComponent& other);

  // Shapes added to a live component get their colliders at once.
  void addBox(const glm::vec3& halfExtents, const glm::vec3& center = glm::vec3(0.0f),
              const glm::quat& rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  void addSphere(float radius, const glm::vec3& center = glm::vec3(0.0f));

  // Takes the node's pose again at the next physics step.
  void refresh();
  // Pushes the node's current pose to the colliders now; returns the lowest world z they reach.
  float syncPose();

  [[nodiscard]] bool live() const { return !colliders_.empty(); }
  [[nodiscard]] const std::vector<Collider, engine::PoolAllocator<Collider>>& colliders() const { return colliders_; }

  // Makes its colliders in a copy before it is placed (when the world has room for them without
  // more memory): for a copy made ahead of need that is a quiet frame, and coming to life then
  // only hands them to the physics scene.
  void OnPreparedAhead() override;
  void OnEnable() override;
  void OnDisable() override;
  [[nodiscard]] std::string_view typeName() const override { return "ColliderComponent"; }

 private:
  [[nodiscard]] ColliderDesc describe(const Shape& shape);
  void createCollider(const Shape& shape);

  std::vector<Collider, engine::PoolAllocator<Collider>> colliders_;
  PhysicsScene* physics_ = nullptr;
  // The scene colliders_ were made ahead for, and on which layer; null once alive. Made ahead
  // they sit in the world frame, disabled, until they come to life.
  PhysicsScene* preparedFor_ = nullptr;
  int preparedLayer_ = 0;
};

}  // namespace engine::physics

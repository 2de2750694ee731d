#include "platform/physics_scene/collider_component.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/physics_scene/physics_scene.h"

namespace engine::physics {

ColliderComponent::ColliderComponent(const ColliderComponent& other)
    : ComponentOf<ColliderComponent>(other), ColliderOwner(), shapes(other.shapes), frame(other.frame),
      moving(other.moving) {
  // Copies are made ahead of need; their collider list then costs nothing when they come to life.
  colliders_.reserve(shapes.size());
}

void ColliderComponent::addBox(const glm::vec3& halfExtents, const glm::vec3& center, const glm::quat& rotation) {
  shapes.push_back({BoxShape{halfExtents, center}, rotation});
  if (physics_) createCollider(shapes.back());
}

void ColliderComponent::addSphere(float radius, const glm::vec3& center) {
  shapes.push_back({SphereShape{radius, center}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f)});
  if (physics_) createCollider(shapes.back());
}

ColliderDesc ColliderComponent::describe(const Shape& shape) {
  ColliderDesc desc;
  desc.shape = shape.shape;
  desc.layer = node().layer();
  desc.frame = frame;
  desc.owner = this;
  // Off until the first sync: the node may still be placed after it comes to life.
  desc.enabled = false;
  return desc;
}

void ColliderComponent::createCollider(const Shape& shape) {
  colliders_.push_back(physics_->world().createCollider(describe(shape)));
  physics_->markPending(*this);
}

void ColliderComponent::OnPreparedAhead() {
  PhysicsScene* physics = scene().service<PhysicsScene>();
  if (!physics || !enabled() || !colliders_.empty() || physics->world().spareColliders() < shapes.size()) return;
  for (const Node* n = &node(); n; n = n->parent())
    if (!n->activeSelf()) return;  // it will not come to life when placed
  for (const Shape& s : shapes) {
    ColliderDesc desc = describe(s);
    desc.frame = ColliderFrame::World;
    colliders_.push_back(physics->world().createCollider(desc));
  }
  preparedFor_ = physics;
  preparedLayer_ = node().layer();
}

void ColliderComponent::OnEnable() {
  physics_ = scene().service<PhysicsScene>();
  // Made ahead for this world, these shapes and this layer, they serve; otherwise made now.
  const bool ready = preparedFor_ && preparedFor_ == physics_ && colliders_.size() == shapes.size() &&
                     preparedLayer_ == node().layer();
  preparedFor_ = nullptr;
  if (!ready) colliders_.clear();
  if (!physics_) {
    log::warn("collider on '{}' has no physics world: provide an engine::physics::PhysicsScene to the scene",
              node().name());
    return;
  }
  colliders_.reserve(shapes.size());
  // Tracked first, as when they are made now: the pending list keeps the same order either way.
  physics_->track(*this);
  if (!ready) {
    for (const Shape& s : shapes) createCollider(s);
    return;
  }
  for (Collider& c : colliders_) c.setFrame(frame);
}

void ColliderComponent::OnDisable() {
  if (physics_) physics_->untrack(*this);
  colliders_.clear();
  physics_ = nullptr;
}

void ColliderComponent::refresh() {
  if (physics_) physics_->markPending(*this);
}

float ColliderComponent::syncPose() {
  float lowest = std::numeric_limits<float>::infinity();
  if (colliders_.empty()) return lowest;
  const glm::mat4 m = node().localToWorld();
  Pose pose;
  pose.position = glm::vec3(m[3]);
  pose.scale = node().lossyScale();
  const float scale = std::max({std::abs(pose.scale.x), std::abs(pose.scale.y), std::abs(pose.scale.z)});
  const glm::quat rotation = node().rotation();
  for (std::size_t i = 0; i < colliders_.size(); ++i) {
    pose.rotation = rotation * shapes[i].rotation;
    colliders_[i].setPose(pose);
    colliders_[i].setEnabled(true);
    // The shape's centre less its largest reach: a bound cheap enough to take for every shape.
    const auto [center, reach] = std::visit(
        [](const auto& s) -> std::pair<glm::vec3, float> {
          if constexpr (std::is_same_v<std::decay_t<decltype(s)>, BoxShape>) return {s.center, glm::length(s.halfExtents)};
          else return {s.center, s.radius};
        },
        shapes[i].shape);
    lowest = std::min(lowest, (pose.position + pose.rotation * (center * pose.scale)).z - reach * scale);
  }
  return lowest;
}

}  // namespace engine::physics

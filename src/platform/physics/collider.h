#pragma once
// Colliders: a box or sphere with a pose and a layer, owned through a move-only handle.
#include <cstdint>
#include <variant>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace engine::physics {

namespace detail {
struct ColliderSlot;
class WorldImpl;
}

// A placement in space; the scale stretches the shape about its node's origin.
struct Pose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
};

// Sizes and centres are in the node's local space, before its scale.
struct BoxShape {
  glm::vec3 halfExtents{0.5f};
  glm::vec3 center{0.0f};
};
// A scaled sphere stays a sphere: its radius grows with the largest scale component.
struct SphereShape {
  float radius = 0.5f;
  glm::vec3 center{0.0f};
};
using ColliderShape = std::variant<BoxShape, SphereShape>;

// World colliders sit where their pose says. Tunnel colliders ride the tunnel: once placed they
// slide with PhysicsWorld::slideTunnel at no per-collider cost.
enum class ColliderFrame { World, Tunnel };

// Whatever a collider stands for in the scene; queries hand it back with their hits.
class ColliderOwner {
 public:
  virtual ~ColliderOwner() = default;
};

// Unique for the life of a world; 0 is no collider.
using ColliderId = std::uint64_t;

struct ColliderDesc {
  ColliderShape shape = BoxShape{};
  Pose pose;  // world coordinates, also for tunnel colliders
  int layer = 0;
  ColliderFrame frame = ColliderFrame::World;
  bool enabled = true;
  ColliderOwner* owner = nullptr;
};

// Owns one collider of a PhysicsWorld; destroying or resetting the handle removes the collider.
// A handle that outlives its world becomes empty and its operations do nothing.
class Collider {
 public:
  Collider() = default;
  Collider(Collider&& other) noexcept;
  Collider& operator=(Collider&& other) noexcept;
  Collider(const Collider&) = delete;
  Collider& operator=(const Collider&) = delete;
  ~Collider();

  [[nodiscard]] explicit operator bool() const { return slot_ != nullptr; }
  [[nodiscard]] ColliderId id() const;

  // Moves the collider to a pose in world coordinates. A tunnel collider takes it relative to the
  // tunnel's current slide, so push it only when the node moved other than by sliding.
  void setPose(const Pose& worldPose);
  // The pose in world coordinates, the tunnel's slide included.
  [[nodiscard]] Pose pose() const;

  // Throws std::out_of_range for a layer outside 0..kMaxLayers-1.
  void setLayer(int layer);
  [[nodiscard]] int layer() const;

  // A disabled collider is left out of every query.
  void setEnabled(bool enabled);
  [[nodiscard]] bool enabled() const;

  void setOwner(ColliderOwner* owner);
  [[nodiscard]] ColliderOwner* owner() const;
  [[nodiscard]] ColliderFrame frame() const;
  // Moves the collider into `frame`, keeping its world pose. Only tunnel colliders count for
  // whether the tunnel frame can start over, so one made early in the world frame and moved when
  // it comes to life leaves the world's sums as if made then.
  void setFrame(ColliderFrame frame);

  void reset();

 private:
  friend class PhysicsWorld;
  friend class detail::WorldImpl;
  explicit Collider(detail::ColliderSlot* slot);

  detail::ColliderSlot* slot_ = nullptr;
};

}  // namespace engine::physics

#pragma once
// Collision queries for the game on a collision-only physics world (no dynamics): box and sphere
// colliders on named layers, and sphere casts. Colliders inside the tunnel live in a frame that
// slides with the tunnel, so a moving tunnel costs one number per step instead of a broadphase
// update per collider. Main thread only: even a const query reuses the world's scratch shapes.
#include <cstddef>
#include <memory>
#include <optional>

#include <glm/vec3.hpp>

#include "platform/physics/collider.h"
#include "platform/physics/collision_layers.h"

namespace engine::physics {

struct PhysicsSettings {
  // Once the tunnel has slid this far the tunnel frame is shifted back to the world's origin, so
  // coordinates stay small and float precision does not decay on long runs.
  float rebaseDistance = 1024.0f;
  LayerTable layers;
};

struct SphereHit {
  ColliderId collider = 0;
  ColliderOwner* owner = nullptr;
  int layer = 0;
  // How far the sphere's centre travelled from the origin before touching; 0 when it starts
  // overlapping the collider.
  float distance = 0.0f;
  glm::vec3 point{0.0f};   // contact point on the collider, world coordinates
  glm::vec3 normal{0.0f};  // collider surface normal at the contact, towards the sphere
};

// Whose collider a cast meets first and how far along, without where or how it touches.
struct SphereReach {
  ColliderOwner* owner = nullptr;
  int layer = 0;
  float distance = 0.0f;  // as SphereHit's
};

class PhysicsWorld {
 public:
  explicit PhysicsWorld(PhysicsSettings settings = {});
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;
  // Colliders still alive become empty handles.
  ~PhysicsWorld();

  [[nodiscard]] LayerTable& layers();
  [[nodiscard]] const LayerTable& layers() const;

  // Throws std::out_of_range for a layer outside 0..kMaxLayers-1.
  [[nodiscard]] Collider createCollider(const ColliderDesc& desc);
  [[nodiscard]] std::size_t colliderCount() const;
  // How many colliders can be made before the world needs more memory.
  [[nodiscard]] std::size_t spareColliders() const;

  // The tunnel moved by `distance` towards -z: every tunnel collider follows it.
  void slideTunnel(float distance);
  // How far the tunnel slid since its frame was last rebased.
  [[nodiscard]] double tunnelOffset() const;

  // The nearest collider a sphere of `radius` meets when swept from `origin` along `direction`
  // (need not be unit length) over `maxDistance`, among enabled colliders on layers in `mask`.
  // A collider the sphere already overlaps at the origin is hit at distance 0, whichever way the
  // sweep goes; so a zero-length cast (or a zero direction) is an overlap test. A radius <= 0
  // casts a thin sphere (1 mm), about a ray.
  [[nodiscard]] std::optional<SphereHit> sphereCast(glm::vec3 origin, float radius,
                                                    glm::vec3 direction, float maxDistance,
                                                    LayerMask mask = LayerMask::defaultQueries()) const;
  // The owner, layer and distance of sphereCast's hit, for callers that need no contact point or
  // normal: an overlap at the origin is settled from the shapes' geometry where it is clear-cut,
  // sparing Bullet's penetration solver (a sphere starting deep in an obstacle then costs little).
  [[nodiscard]] std::optional<SphereReach> sphereReach(glm::vec3 origin, float radius, glm::vec3 direction,
                                                       float maxDistance,
                                                       LayerMask mask = LayerMask::defaultQueries()) const;

 private:
  std::unique_ptr<detail::WorldImpl> impl_;
};

}  // namespace engine::physics

#pragma once
// Where a query sphere stands against a collider, from the shapes' own geometry: cheap enough to
// settle the clear-cut cases before Bullet's distance algorithms run. Bullet's answers are those of
// the same geometry to within a fraction of a millimetre, so a case counts as settled only beyond
// kSettledBand of the boundary; nearer than that, only Bullet's answer is Bullet's answer. Internal to
// the physics module; the shapes are the ones the world builds (boxes with a margin, and spheres).
#include <optional>

#include <btBulletCollisionCommon.h>

namespace engine::physics::detail {

// Far beyond Bullet's own error here (about 1e-4 m, with coordinates up to a few thousand metres).
inline constexpr double kSettledBand = 0.02;

// The gap between a sphere at `center` and the collider's shape: negative where they overlap, by how
// deep. Nothing for shapes this does not model.
[[nodiscard]] std::optional<double> signedGap(const btCollisionObject& object, const btVector3& center, double radius);

// The fraction of the sweep from `from` to `to` at which a sphere of `radius` first comes within
// Bullet's contact distance of the collider (and the band): Bullet's sweep reports no hit on it
// sooner. Infinite when it never does, so the sweep certainly misses; 0 for shapes not modelled.
[[nodiscard]] double earliestContact(const btCollisionObject& object, const btVector3& from, const btVector3& to,
                                     double radius);

}  // namespace engine::physics::detail

#include "platform/physics/shape_bounds.h"

#include <algorithm>
#include <cmath>

namespace engine::physics::detail {

namespace {

// Bullet's continuous sweep stops, reporting a hit, once its distance estimate drops below this
// (btContinuousConvexCollision's own constant, with no allowed penetration).
constexpr double kSweepContact = 0.001;

struct Vec {
  double x, y, z;
};
Vec vec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator*(double s, Vec a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(Vec a) { return std::sqrt(dot(a, a)); }

// A box as Bullet holds it: a core box rounded by its margin.
struct Box {
  Vec center;
  Vec axis[3];
  double core[3];
  double margin;
};
Box boxOf(const btBoxShape& shape, const btTransform& t) {
  Box b{};
  b.center = vec(t.getOrigin());
  const btVector3& half = shape.getHalfExtentsWithoutMargin();
  for (int i = 0; i < 3; ++i) {
    b.axis[i] = vec(t.getBasis().getColumn(i));
    b.core[i] = half[i];
  }
  b.margin = shape.getMargin();
  return b;
}

// Signed distance from a point to the rounded box's surface.
double boxDistance(const Box& b, Vec p) {
  const Vec d = p - b.center;
  double outside = 0.0, inside = -1e300;
  for (int i = 0; i < 3; ++i) {
    const double q = std::abs(dot(d, b.axis[i])) - b.core[i];
    if (q > 0.0) outside += q * q;
    inside = std::max(inside, q);
  }
  return (outside > 0.0 ? std::sqrt(outside) : std::min(inside, 0.0)) - b.margin;
}

// A lower bound on the gap between the capsule round segment p0-p1 and the box, from the
// separating axes of a segment and a box (the box's faces and the segment crossed with its edges):
// along any unit axis, the gap between the two shadows is no more than the true distance.
double capsuleBoxGapBound(const Box& b, Vec p0, Vec p1, double radius) {
  const double reach[3] = {b.core[0] + b.margin, b.core[1] + b.margin, b.core[2] + b.margin};
  auto gapAlong = [&](Vec axis) {
    const double a0 = dot(axis, p0), a1 = dot(axis, p1);
    const double c = dot(axis, b.center);
    double r = 0.0;
    for (int i = 0; i < 3; ++i) r += std::abs(dot(axis, b.axis[i])) * reach[i];
    return std::max(std::min(a0, a1) - (c + r), (c - r) - std::max(a0, a1)) - radius;
  };
  double best = -1e300;
  const Vec travel = p1 - p0;
  for (int i = 0; i < 3; ++i) {
    best = std::max(best, gapAlong(b.axis[i]));
    const Vec n = cross(travel, b.axis[i]);
    if (const double len = length(n); len > 1e-9) best = std::max(best, gapAlong((1.0 / len) * n));
  }
  return best;
}

double pointSegmentDistance(Vec p, Vec a, Vec b) {
  const Vec ab = b - a;
  const double len2 = dot(ab, ab);
  const double t = len2 > 0.0 ? std::clamp(dot(p - a, ab) / len2, 0.0, 1.0) : 0.0;
  return length(p - (a + t * ab));
}

}  // namespace

std::optional<double> signedGap(const btCollisionObject& object, const btVector3& center, double radius) {
  const btCollisionShape* shape = object.getCollisionShape();
  const btTransform& t = object.getWorldTransform();
  switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE:
      return boxDistance(boxOf(*static_cast<const btBoxShape*>(shape), t), vec(center)) - radius;
    case SPHERE_SHAPE_PROXYTYPE:
      return length(vec(center) - vec(t.getOrigin())) - static_cast<const btSphereShape*>(shape)->getRadius() -
             radius;
    default:
      return std::nullopt;
  }
}

bool sweepMisses(const btCollisionObject& object, const btVector3& from, const btVector3& to, double radius) {
  const btCollisionShape* shape = object.getCollisionShape();
  const btTransform& t = object.getWorldTransform();
  double gap = 0.0;
  switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE:
      gap = capsuleBoxGapBound(boxOf(*static_cast<const btBoxShape*>(shape), t), vec(from), vec(to), radius);
      break;
    case SPHERE_SHAPE_PROXYTYPE:
      gap = pointSegmentDistance(vec(t.getOrigin()), vec(from), vec(to)) -
            static_cast<const btSphereShape*>(shape)->getRadius() - radius;
      break;
    default:
      return false;
  }
  return gap > kSweepContact + kSettledBand;
}

double earliestContact(const btCollisionObject& object, const btVector3& from, const btVector3& to, double radius) {
  const Vec travel = vec(to) - vec(from);
  const double length = ::engine::physics::detail::length(travel);
  if (!(length > 0.0)) return 0.0;
  const Vec along = (1.0 / length) * travel;
  // The shape's nearest reach along the sweep: the sphere's centre must come within the contact
  // distance of it (plus the radii) before anything can be met.
  const btCollisionShape* shape = object.getCollisionShape();
  const btTransform& t = object.getWorldTransform();
  double nearest = 0.0;
  switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      const Box b = boxOf(*static_cast<const btBoxShape*>(shape), t);
      nearest = dot(along, b.center);
      for (int i = 0; i < 3; ++i) nearest -= std::abs(dot(along, b.axis[i])) * (b.core[i] + b.margin);
      break;
    }
    case SPHERE_SHAPE_PROXYTYPE:
      nearest = dot(along, vec(t.getOrigin())) - static_cast<const btSphereShape*>(shape)->getRadius();
      break;
    default:
      return 0.0;
  }
  const double ahead = nearest - dot(along, vec(from)) - radius - kSweepContact - kSettledBand;
  return std::max(ahead / length, 0.0);
}

}  // namespace engine::physics::detail

#include "platform/physics/shape_bounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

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
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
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

// The first t in [lo, hi] at which a*t^2 + 2*c*t + d drops to `limit` or below, given that it is
// above it at lo; or nothing.
std::optional<double> firstBelow(double a, double c, double d, double limit, double lo, double hi) {
  if (!(a > 0.0)) return std::nullopt;  // flat: it stays above
  const double disc = c * c - a * (d - limit);
  if (disc < 0.0) return std::nullopt;
  const double t = (-c - std::sqrt(disc)) / a;
  if (t < lo || t > hi) return std::nullopt;
  return t;
}

// The first t in [0, 1] at which the point p0 + t (p1 - p0) comes within `reach` of the core box.
// Along the segment the squared distance to it is one quadratic between the points where the
// segment crosses a face's plane, so each stretch is solved in turn.
double firstWithinBox(const Box& b, Vec p0, Vec p1, double reach) {
  double q0[3], dq[3];
  const Vec d0 = p0 - b.center, travel = p1 - p0;
  for (int i = 0; i < 3; ++i) {
    q0[i] = dot(d0, b.axis[i]);
    dq[i] = dot(travel, b.axis[i]);
  }
  std::array<double, 8> cuts{};
  int n = 0;
  cuts[static_cast<std::size_t>(n++)] = 0.0;
  for (int i = 0; i < 3; ++i) {
    if (dq[i] == 0.0) continue;
    for (const double face : {-b.core[i], b.core[i]}) {
      const double t = (face - q0[i]) / dq[i];
      if (t > 0.0 && t < 1.0) cuts[static_cast<std::size_t>(n++)] = t;
    }
  }
  cuts[static_cast<std::size_t>(n++)] = 1.0;
  // At most eight: an insertion sort.
  for (int k = 1; k < n; ++k)
    for (int j = k; j > 0 && cuts[static_cast<std::size_t>(j)] < cuts[static_cast<std::size_t>(j - 1)]; --j)
      std::swap(cuts[static_cast<std::size_t>(j)], cuts[static_cast<std::size_t>(j - 1)]);
  const double limit = reach * reach;
  for (int k = 0; k + 1 < n; ++k) {
    const double lo = cuts[static_cast<std::size_t>(k)], hi = cuts[static_cast<std::size_t>(k + 1)];
    // The quadratic of this stretch, from the faces its middle lies outside of.
    const double mid = 0.5 * (lo + hi);
    double a = 0.0, c = 0.0, d = 0.0;
    for (int i = 0; i < 3; ++i) {
      const double q = q0[i] + mid * dq[i];
      if (std::abs(q) <= b.core[i]) continue;
      const double offset = q0[i] - (q > 0.0 ? b.core[i] : -b.core[i]);
      a += dq[i] * dq[i];
      c += offset * dq[i];
      d += offset * offset;
    }
    if (a * lo * lo + 2.0 * c * lo + d <= limit) return lo;
    if (const auto t = firstBelow(a, c, d, limit, lo, hi)) return *t;
  }
  return std::numeric_limits<double>::infinity();
}

// The same for a sphere's centre `center`.
double firstWithinPoint(Vec center, Vec p0, Vec p1, double reach) {
  const Vec travel = p1 - p0, offset = p0 - center;
  const double a = dot(travel, travel), c = dot(offset, travel), d = dot(offset, offset);
  if (d <= reach * reach) return 0.0;
  return firstBelow(a, c, d, reach * reach, 0.0, 1.0).value_or(std::numeric_limits<double>::infinity());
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

double earliestContact(const btCollisionObject& object, const btVector3& from, const btVector3& to, double radius) {
  // Where the swept sphere's centre comes within the contact distance, the band and both radii.
  const double reach = radius + kSweepContact + kSettledBand;
  const btCollisionShape* shape = object.getCollisionShape();
  const btTransform& t = object.getWorldTransform();
  switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      const Box b = boxOf(*static_cast<const btBoxShape*>(shape), t);
      return firstWithinBox(b, vec(from), vec(to), reach + b.margin);
    }
    case SPHERE_SHAPE_PROXYTYPE:
      return firstWithinPoint(vec(t.getOrigin()), vec(from), vec(to),
                              reach + static_cast<const btSphereShape*>(shape)->getRadius());
    default:
      return 0.0;
  }
}

}  // namespace engine::physics::detail

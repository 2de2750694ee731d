/*
 * Checks what a sphere swept through the world reports: which collider it meets first, at what
 * distance, and with what contact point, normal, layer and owner. Expected distances are worked
 * out by hand as the sphere centre's travel, so a head-on hit is the gap to the face less the
 * radius. Casts that start in an overlap or have no length follow their own rule, a hit at
 * distance zero. The last test compares sphereReach with sphereCast over many random casts, taking
 * sphereCast as the reference.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <array>
#include <random>
#include <vector>

#include "platform/physics/physics_world.h"

namespace engine::physics {
namespace {

constexpr glm::vec3 kForward{0.0f, 0.0f, 1.0f};
// Bullet's sweep stops within about a millimetre of the contact.
constexpr float kDistanceTolerance = 2e-3f;

// The sizes are half extents, so the default box is 2 wide and its front face is 1 before its
// centre.
ColliderDesc box(glm::vec3 position, glm::vec3 halfExtents = glm::vec3(1.0f), int layer = 0) {
  ColliderDesc desc;
  desc.shape = BoxShape{halfExtents, glm::vec3(0.0f)};
  desc.pose.position = position;
  desc.layer = layer;
  return desc;
}

ColliderDesc sphere(glm::vec3 position, float radius, int layer = 0) {
  ColliderDesc desc;
  desc.shape = SphereShape{radius, glm::vec3(0.0f)};
  desc.pose.position = position;
  desc.layer = layer;
  return desc;
}

class SphereCastTest : public ::testing::Test {
 protected:
  // Layer 8 gets its name before each test; if that fails, the fatal assertion keeps the test body
  // from running.
  void SetUp() override { ASSERT_TRUE(world.layers().define(8, "Interactable")); }

  // With the default radius and distance the front of the sphere gets as far as z = 10.5.
  std::optional<SphereHit> castForward(glm::vec3 origin = glm::vec3(0.0f), float radius = 0.5f,
                                       float distance = 10.0f,
                                       LayerMask mask = LayerMask::defaultQueries()) const {
    return world.sphereCast(origin, radius, kForward, distance, mask);
  }

  PhysicsWorld world;
};

struct PlacementCase {
  const char* name;
  ColliderDesc desc;
  float expectedDistance;  // < 0: a miss
};

TEST_F(SphereCastTest, HitsWhatLiesInThePathAndMissesTheRest) {
  ColliderDesc rotated = box({0, 0, 5}, {1, 1, 1});
  // Turned 45 degrees about x, the box shows an edge sqrt(2) in front of its centre.
  rotated.pose.rotation = glm::angleAxis(glm::radians(45.0f), glm::vec3(1, 0, 0));
  ColliderDesc scaled = box({0, 0, 6}, {0.5f, 0.5f, 0.5f});
  scaled.pose.scale = {2, 2, 4};  // half depth 2: front face at z = 4
  ColliderDesc offset = box({0, 0, 2}, {1, 1, 1});
  offset.shape = BoxShape{{1, 1, 1}, {0, 0, 2}};  // centre scaled and placed at z = 2 + 2 * 2
  offset.pose.scale = glm::vec3(2.0f);            // front face at 6 - 2 = 4
  ColliderDesc scaledSphere = sphere({0, 0, 8}, 1.0f);
  scaledSphere.pose.scale = {1, 3, 1};  // radius 3: front at z = 5

  // The edge case is a right triangle: the edge is 0.4 off the axis and the radius 0.5, so contact
  // comes sqrt(0.25 - 0.16) = 0.3 before the face. At x = 1.6 the edge is 0.6 off and is missed.
  // The box at z = 12 starts at 11, beyond the 10.5 the sphere reaches.
  const PlacementCase cases[] = {
      {"box ahead", box({0, 0, 5}), 5 - 1 - 0.5f},
      {"sphere ahead", sphere({0, 0, 5}, 1.0f), 5 - 1 - 0.5f},
      // Its near edge at x = 0.4 meets the sphere 0.3 before the face.
      {"box grazed at the edge", box({1.4f, 0, 5}), 4 - 0.3f},
      {"box beside the path", box({1.6f, 0, 5}), -1},
      {"box behind", box({0, 0, -5}), -1},
      {"box past the end", box({0, 0, 12}), -1},
      {"box rotated", rotated, 5 - std::sqrt(2.0f) - 0.5f},
      {"box scaled", scaled, 4 - 0.5f},
      {"box with a centre", offset, 4 - 0.5f},
      {"sphere scaled by its largest axis", scaledSphere, 5 - 0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a world of its own, so no collider from another case can be hit instead.
    PhysicsWorld local;
    Collider collider = local.createCollider(c.desc);
    auto hit = local.sphereCast({0, 0, 0}, 0.5f, kForward, 10.0f);
    if (c.expectedDistance < 0) {
      EXPECT_FALSE(hit.has_value());
    } else {
      ASSERT_TRUE(hit.has_value());
      EXPECT_EQ(hit->collider, collider.id());
      EXPECT_NEAR(hit->distance, c.expectedDistance, kDistanceTolerance);
    }
  }
}

TEST_F(SphereCastTest, ReportsContactPointAndNormalInWorldCoordinates) {
  Collider front = world.createCollider(box({0, 0, 5}));
  auto hit = castForward();
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.z, 4.0f, kDistanceTolerance);
  EXPECT_NEAR(hit->point.x, 0.0f, kDistanceTolerance);
  EXPECT_NEAR(hit->normal.z, -1.0f, 1e-3f);

  // Cast backwards and sideways: the direction need not be unit length or along z.
  hit = world.sphereCast({0, 0, 10}, 0.5f, {0, 0, -3}, 10.0f);
  ASSERT_TRUE(hit);
  // The distance is in world units, not multiples of the direction's length of 3: from z = 10 to
  // the back face at 6 is 4, less the radius 0.5.
  EXPECT_NEAR(hit->distance, 3.5f, kDistanceTolerance);
  EXPECT_NEAR(hit->point.z, 6.0f, kDistanceTolerance);
  EXPECT_NEAR(hit->normal.z, 1.0f, 1e-3f);
  hit = world.sphereCast({-5, 0, 5}, 0.5f, {2, 0, 0}, 10.0f);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 3.5f, kDistanceTolerance);
  EXPECT_NEAR(hit->point.x, -1.0f, kDistanceTolerance);
}

TEST_F(SphereCastTest, ReturnsTheNearestOfSeveral) {
  // Created out of order on purpose of the check: the sphere is met at about 3.05, the middle box
  // at 4.5, the tunnel box at 5.5 and the far one at 7.5.
  Collider far = world.createCollider(box({0, 0, 9}));
  Collider nearest = world.createCollider(sphere({0.3f, 0, 4}, 0.5f));
  Collider middle = world.createCollider(box({0, 0.5f, 6}));
  ColliderDesc tunnelDesc = box({0, 0, 7});
  tunnelDesc.frame = ColliderFrame::Tunnel;
  Collider inTunnel = world.createCollider(tunnelDesc);

  auto hit = castForward();
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, nearest.id());

  nearest.reset();
  hit = castForward();
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, middle.id());

  // The tunnel collider slides in front of the world ones.
  world.slideTunnel(3.0f);
  hit = castForward();
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, inTunnel.id());
  EXPECT_NEAR(hit->distance, 4 - 1 - 0.5f, kDistanceTolerance);
  EXPECT_NEAR(hit->point.z, 3.0f, kDistanceTolerance);
}

TEST_F(SphereCastTest, DefaultQueriesSeeEveryLayerButIgnoreRaycast) {
  // The three boxes stand one behind another, with Ignore Raycast in front, so the id that comes
  // back shows which layers the mask let through.
  const int interactable = *world.layers().find("Interactable");
  ColliderDesc ignoredDesc = box({0, 0, 3}, glm::vec3(1.0f), LayerTable::kIgnoreRaycast);
  Collider ignored = world.createCollider(ignoredDesc);
  Collider pickup = world.createCollider(box({0, 0, 6}, glm::vec3(1.0f), interactable));
  Collider wall = world.createCollider(box({0, 0, 9}));

  auto hit = castForward();
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, pickup.id());
  EXPECT_EQ(hit->layer, interactable);

  hit = castForward({0, 0, 0}, 0.5f, 10.0f, LayerMask::of(LayerTable::kDefault));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, wall.id());

  hit = castForward({0, 0, 0}, 0.5f, 10.0f, LayerMask::all());
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, ignored.id());

  EXPECT_FALSE(castForward({0, 0, 0}, 0.5f, 10.0f, LayerMask::none()));
  EXPECT_FALSE(castForward({0, 0, 0}, 0.5f, 10.0f, world.layers().mask({"Unknown"})));

  // Changing a live collider's layer takes effect at once.
  pickup.setLayer(LayerTable::kIgnoreRaycast);
  hit = castForward();
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, wall.id());
  // The box in front now carries the interactable layer, while the pickup has left it, so a mask
  // of that layer alone finds the front box.
  ignored.setLayer(interactable);
  hit = castForward({0, 0, 0}, 0.5f, 10.0f, LayerMask::of(interactable));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, ignored.id());

  // A layer out of range throws both on a live collider and at creation, and the failed change
  // leaves the wall's layer as it was.
  EXPECT_THROW(wall.setLayer(kMaxLayers), std::out_of_range);
  EXPECT_THROW((void)world.createCollider(box({0, 0, 1}, glm::vec3(1.0f), -1)), std::out_of_range);
  EXPECT_EQ(wall.layer(), LayerTable::kDefault);
}

struct StartInsideCase {
  const char* name;
  glm::vec3 origin;
  glm::vec3 direction;
};

// An overlap at the start counts as a hit whatever the direction. At z = 3.8 the sphere's front is
// at 4.3, already 0.3 past the face at 4.
TEST_F(SphereCastTest, StartingInsideAColliderHitsItAtDistanceZeroWhicheverWayItGoes) {
  Collider block = world.createCollider(box({0, 0, 5}));
  Collider ball = world.createCollider(sphere({10, 0, 5}, 1.0f));
  // Bullet's own sweep misses the moving-away and from-the-centre cases.
  const StartInsideCase cases[] = {
      {"shallow, moving in", {0, 0, 3.8f}, kForward},
      {"shallow, moving away", {0, 0, 3.8f}, -kForward},
      {"at the centre", {0, 0, 5}, kForward},
      {"sideways out", {0.9f, 0, 5}, {1, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto hit = world.sphereCast(c.origin, 0.5f, c.direction, 2.5f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, block.id());
    EXPECT_EQ(hit->distance, 0.0f);
    // The normal points out of the collider and the point lies on its surface.
    EXPECT_NEAR(glm::length(hit->normal), 1.0f, 1e-3f);
    // A point is on the surface of this box when its largest offset from the centre is 1. The
    // check names no face because from the exact centre all six are equally near.
    EXPECT_NEAR(std::max({std::abs(hit->point.x), std::abs(hit->point.y), std::abs(hit->point.z - 5)}),
                1.0f, 1e-3f);
  }
  // The cast heads for the ball's centre, but the normal must follow where the sphere is: from
  // centre z = 5 towards 5.5, so it is +z and the surface point is at 6.
  auto hit = world.sphereCast({10, 0, 5.5f}, 0.5f, -kForward, 2.5f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, ball.id());
  EXPECT_EQ(hit->distance, 0.0f);
  EXPECT_NEAR(hit->normal.z, 1.0f, 1e-3f);
  EXPECT_NEAR(hit->point.z, 6.0f, 1e-3f);

  // Touching a collider's neighbourhood is not overlapping it.
  EXPECT_FALSE(world.sphereCast({0, 0, 3.45f}, 0.5f, -kForward, 2.5f));
}

TEST_F(SphereCastTest, ZeroLengthCastIsAnOverlapTest) {
  Collider block = world.createCollider(box({0, 0, 5}));
  // A negative length is treated as zero. From z = 3.0 the sphere reaches only 3.5, so it misses a
  // block that a forward sweep would have met.
  for (float distance : {0.0f, -1.0f}) {
    auto hit = world.sphereCast({0, 0, 3.8f}, 0.5f, kForward, distance);
    ASSERT_TRUE(hit) << distance;
    EXPECT_EQ(hit->collider, block.id());
    EXPECT_EQ(hit->distance, 0.0f);
    EXPECT_FALSE(world.sphereCast({0, 0, 3.0f}, 0.5f, kForward, distance)) << distance;
  }
  // A zero direction cannot be normalized, so the length of 5 has no effect: the sphere is tested
  // where it stands, and from the origin it finds nothing.
  auto hit = world.sphereCast({0, 0, 4.2f}, 0.5f, glm::vec3(0.0f), 5.0f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, block.id());
  EXPECT_FALSE(world.sphereCast({0, 0, 0}, 0.5f, glm::vec3(0.0f), 5.0f));
  // A very short sweep is still a sweep.
  EXPECT_TRUE(world.sphereCast({0, 0, 3.49f}, 0.5f, kForward, 0.02f));
  // The sphere's front ends at 3.45 + 0.5 + 0.02 = 3.97, just short of the face at 4; the cast
  // above ends at 4.01.
  EXPECT_FALSE(world.sphereCast({0, 0, 3.45f}, 0.5f, kForward, 0.02f));
}

TEST_F(SphereCastTest, ThinAndDegenerateShapesStillCollide) {
  // Thinner than Bullet's default convex margin.
  Collider sheet = world.createCollider(box({0, 0, 5}, {2, 2, 0.01f}));
  auto hit = castForward();
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 5 - 0.01f - 0.5f, kDistanceTolerance);

  ColliderDesc flattened = box({0, 0, 3});
  // Zero scale leaves the box without depth, yet it must still stop the sphere at about 3 - 0.5 =
  // 2.5, in front of the sheet.
  flattened.pose.scale = {1, 1, 0};
  Collider flat = world.createCollider(flattened);
  hit = castForward();
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, flat.id());
  EXPECT_NEAR(hit->distance, 2.5f, kDistanceTolerance);

  // A non-positive radius casts a thin sphere, about a ray.
  hit = castForward({0, 0, 0}, 0.0f);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 3.0f, kDistanceTolerance);
  // A length that is not a number gives no hit, even with two colliders straight ahead.
  EXPECT_FALSE(castForward({0, 0, 0}, 0.5f, std::numeric_limits<float>::quiet_NaN()));
}

TEST_F(SphereCastTest, HitsCarryTheirOwner) {
  // The owner is declared before the collider and so destroyed after it, which keeps the stored
  // pointer valid for the collider's whole life.
  struct Owner : ColliderOwner {
  } owner;
  ColliderDesc desc = box({0, 0, 5});
  desc.owner = &owner;
  Collider collider = world.createCollider(desc);
  auto hit = castForward();
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->owner, &owner);
  // Casts report the owner set at that moment, so the next one already returns null, though it
  // still hits the same box.
  collider.setOwner(nullptr);
  EXPECT_EQ(castForward()->owner, nullptr);
}

// sphereReach settles overlaps from the geometry where it can: it must still name the same owner
// and layer at the same distance as sphereCast, over casts that start inside, beside and far from
// obstacles made of several turned boxes each (as the tunnel's arcs are), with the tunnel slid.
TEST_F(SphereCastTest, ReachNamesWhatTheCastHits) {
  struct Owner : ColliderOwner {};
  // The owners are declared before the handles that refer to them and are told apart by address
  // alone.
  std::array<Owner, 40> owners;
  // The fixed seed repeats the same draws on each run, so the cast number in a failure message can
  // be found again.
  std::mt19937 random(4242u);
  auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(random); };
  std::vector<Collider> colliders;
  for (std::size_t o = 0; o < owners.size(); ++o) {
    // An arc of boxes round the tunnel's axis at 8 m, or a sphere in the middle.
    const float z = uniform(0.0f, 150.0f), from = uniform(0.0f, 360.0f), span = uniform(10.0f, 200.0f);
    const int layer = o % 5 == 0 ? 8 : 0;
    // A span of 10 to 200 degrees in steps of 12 gives 1 to 17 boxes. At 8 m a step is about 1.7 m
    // and a box 1.8 m wide, so neighbours overlap.
    for (float a = from; a < from + span; a += 12.0f) {
      ColliderDesc d = box({8.0f * std::sin(glm::radians(a)), -8.0f * std::cos(glm::radians(a)), z},
                           {0.9f, uniform(0.2f, 1.5f), uniform(0.2f, 3.0f)}, layer);
      // Turning by the same angle as the placement keeps the box's y axis along the radius, so the
      // y half extent is the arc's thickness.
      d.pose.rotation = glm::angleAxis(glm::radians(a), glm::vec3(0, 0, 1));
      // Every seventh owner's arc stays in the world frame, so the slide below shifts it against
      // the rest and both frames are searched in one cast.
      d.frame = o % 7 == 0 ? ColliderFrame::World : ColliderFrame::Tunnel;
      d.owner = &owners[o];
      colliders.push_back(world.createCollider(d));
    }
    if (o % 4 == 0) {
      ColliderDesc d = sphere({uniform(-6, 6), uniform(-6, 6), z}, uniform(0.5f, 2.0f), layer);
      d.frame = ColliderFrame::Tunnel;
      d.owner = &owners[o];
      colliders.push_back(world.createCollider(d));
    }
  }
  world.slideTunnel(37.25f);
  const LayerMask masks[] = {LayerMask::defaultQueries(), LayerMask::defaultQueries() & ~LayerMask::of(8)};
  int hits = 0, overlaps = 0;
  for (int i = 0; i < 4000; ++i) {
    // Origins lie up to 9 m from the axis, so some start inside the arcs at 8 m and others in the
    // open middle.
    const float a = glm::radians(uniform(0.0f, 360.0f)), r = uniform(0.0f, 9.0f);
    const glm::vec3 origin(r * std::sin(a), -r * std::cos(a), uniform(-40.0f, 120.0f));
    const float radius = uniform(0.1f, 1.0f), length = i % 10 == 0 ? 0.0f : uniform(0.5f, 120.0f);
    const LayerMask mask = masks[i % 2];
    const auto cast = world.sphereCast(origin, radius, kForward, length, mask);
    const auto reach = world.sphereReach(origin, radius, kForward, length, mask);
    // Agreement on hit or miss has to come first, because the comparisons below read both results.
    ASSERT_EQ(cast.has_value(), reach.has_value()) << "cast " << i;
    if (!cast) continue;
    ++hits;
    overlaps += cast->distance == 0.0f ? 1 : 0;
    // Owners are compared rather than collider ids: where boxes of one arc overlap, any of them
    // names the same owner.
    EXPECT_EQ(reach->owner, cast->owner) << "cast " << i;
    EXPECT_EQ(reach->layer, cast->layer) << "cast " << i;
    // The distances must be exactly equal, with no tolerance, including the zero of a starting
    // overlap.
    EXPECT_EQ(reach->distance, cast->distance) << "cast " << i;
  }
  // These floors keep the test meaningful: if nearly all the casts missed, or few began in an
  // overlap, the agreement above would prove little.
  EXPECT_GT(hits, 1000);
  EXPECT_GT(overlaps, 200);
}

}  // namespace
}  // namespace engine::physics

/*
 * Checks who owns a collider and how changes to it show up in queries. Most tests line boxes up on
 * the z axis and ask which one a sphere sent forward from the origin meets first, so the order in
 * z decides the expected id. Handles own their colliders: dropping one removes its box from the
 * world, which is why the tests hold each in a variable or vector even when they never read it.
 * Sliding the tunnel lowers the world z of tunnel-frame colliders and leaves world-frame ones in
 * place.
 */
#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

#include "platform/physics/physics_world.h"

namespace engine::physics {
namespace {

constexpr glm::vec3 kForward{0.0f, 0.0f, 1.0f};

// The half extents are 1, so the front face lies at z - 1 and a sphere of radius 0.5 from the
// origin stops at z - 1.5: for z = 5 that is 3.5.
ColliderDesc boxAt(float z, ColliderFrame frame = ColliderFrame::World) {
  ColliderDesc desc;
  desc.shape = BoxShape{glm::vec3(1.0f), glm::vec3(0.0f)};
  desc.pose.position = {0, 0, z};
  desc.frame = frame;
  return desc;
}

// The cast is 20 long, so a box centred beyond about z = 21.5 counts as a miss, just like one
// behind the origin or off to the side.
std::optional<ColliderId> hitId(const PhysicsWorld& world) {
  auto hit = world.sphereCast({0, 0, 0}, 0.5f, kForward, 20.0f);
  if (!hit) return std::nullopt;
  return hit->collider;
}

TEST(Collider, DestroyingOrResettingTheHandleRemovesIt) {
  PhysicsWorld world;
  // The optional lets the test run the handle's destructor in mid-scope; further down, reset() on
  // the handle itself must have the same effect.
  std::optional<Collider> scoped(world.createCollider(boxAt(5)));
  Collider behind = world.createCollider(boxAt(10));
  EXPECT_EQ(world.colliderCount(), 2u);
  EXPECT_EQ(hitId(world), scoped->id());

  scoped.reset();
  EXPECT_EQ(world.colliderCount(), 1u);
  EXPECT_EQ(hitId(world), behind.id());

  behind.reset();
  EXPECT_FALSE(behind);
  EXPECT_EQ(behind.id(), 0u);
  EXPECT_EQ(world.colliderCount(), 0u);
  EXPECT_EQ(hitId(world), std::nullopt);
  behind.reset();  // twice is harmless
}

TEST(Collider, MovedHandlesKeepOwningAndReusedSlotsGetNewIds) {
  PhysicsWorld world;
  std::vector<Collider> colliders;
  // The growing vector moves its handles to new storage several times, and none of those moves may
  // drop or duplicate a collider.
  for (int i = 0; i < 40; ++i) colliders.push_back(world.createCollider(boxAt(5.0f + i)));
  const ColliderId first = colliders.front().id();
  EXPECT_EQ(hitId(world), first);

  Collider moved = std::move(colliders.front());
  EXPECT_FALSE(colliders.front());
  EXPECT_EQ(moved.id(), first);
  // Erasing the emptied handle shifts the other 39 down by move assignment. The box at z = 5
  // stays, because its ownership has already gone to moved.
  colliders.erase(colliders.begin());
  EXPECT_EQ(hitId(world), first);

  Collider assigned = world.createCollider(boxAt(2));
  const ColliderId nearest = assigned.id();
  // Move assignment must first release the box at z = 2 and then take over the one at z = 5, so
  // the count goes from 41 to 40.
  assigned = std::move(moved);  // drops the nearer one
  EXPECT_EQ(world.colliderCount(), 40u);
  EXPECT_EQ(hitId(world), first);

  colliders.clear();
  assigned.reset();
  EXPECT_EQ(world.colliderCount(), 0u);
  // The world is empty again here, yet the new collider must not get an id used before, or a stale
  // id could name the wrong collider.
  Collider reused = world.createCollider(boxAt(5));
  EXPECT_NE(reused.id(), first);
  EXPECT_NE(reused.id(), nearest);
  EXPECT_EQ(hitId(world), reused.id());
}

TEST(Collider, OutlivingItsWorldLeavesAnEmptyHandle) {
  Collider survivor;
  {
    PhysicsWorld world;
    survivor = world.createCollider(boxAt(5));
    EXPECT_TRUE(survivor);
  }
  // The world was destroyed first and must have emptied the handle; the calls below then have to
  // do nothing rather than reach into the dead world.
  EXPECT_FALSE(survivor);
  survivor.setPose(Pose{});
  survivor.setEnabled(false);
  survivor.reset();
}

TEST(Collider, DisabledCollidersAreLeftOutOfQueries) {
  PhysicsWorld world;
  ColliderDesc desc = boxAt(5);
  desc.enabled = false;
  Collider collider = world.createCollider(desc);
  EXPECT_EQ(hitId(world), std::nullopt);

  collider.setEnabled(true);
  EXPECT_EQ(hitId(world), collider.id());
  collider.setEnabled(false);
  // Moving and re-layering while disabled is kept for when it comes back.
  collider.setPose({{0, 0, 12}, {1, 0, 0, 0}, {1, 1, 1}});
  collider.setLayer(3);
  EXPECT_EQ(hitId(world), std::nullopt);
  collider.setEnabled(true);
  // The pose set while disabled applies now: 12 - 1 - 0.5 = 10.5.
  auto hit = world.sphereCast({0, 0, 0}, 0.5f, kForward, 20.0f);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 10.5f, 2e-3f);
  EXPECT_EQ(hit->layer, 3);
  EXPECT_EQ(world.colliderCount(), 1u);
}

TEST(Collider, SetPoseMovesAndRescalesTheShape) {
  PhysicsWorld world;
  Collider collider = world.createCollider(boxAt(5));
  Pose pose;
  pose.position = {0, 0, 8};
  pose.scale = {1, 1, 3};  // half depth 3: front at 5
  collider.setPose(pose);
  auto hit = world.sphereCast({0, 0, 0}, 0.5f, kForward, 20.0f);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 4.5f, 2e-3f);
  EXPECT_EQ(collider.pose().position, pose.position);
  EXPECT_EQ(collider.pose().scale, pose.scale);

  // At x = 3 the box spans x = 2 to 4, out of reach of a sphere of radius 0.5 on the axis.
  pose.position = {3, 0, 8};
  collider.setPose(pose);
  EXPECT_EQ(hitId(world), std::nullopt);
}

TEST(Collider, ANonFinitePoseTakesOnlyThatColliderOutOfQueries) {
  for (ColliderFrame frame : {ColliderFrame::World, ColliderFrame::Tunnel}) {
    PhysicsWorld world;
    std::vector<Collider> colliders;
    for (int i = 0; i < 8; ++i) colliders.push_back(world.createCollider(boxAt(5.0f + 3 * i, frame)));
    Pose broken;
    // NaN compares false with every number, so it could upset any ordering by z; the neighbours
    // must still be found, here the box at z = 8.
    broken.position = {0, 0, std::numeric_limits<float>::quiet_NaN()};
    colliders[0].setPose(broken);
    EXPECT_EQ(hitId(world), colliders[1].id());

    ColliderDesc desc = boxAt(2, frame);
    // The position is finite and nearest of all, so only the infinite scale can keep this one out.
    desc.pose.scale.x = std::numeric_limits<float>::infinity();
    Collider bornBroken = world.createCollider(desc);
    EXPECT_EQ(hitId(world), colliders[1].id());

    // Only the pose of the description is used, so the frame stays as created. A finite pose
    // brings the collider back, at z = 4 in front of the one at 8.
    colliders[0].setPose(boxAt(4).pose);
    EXPECT_EQ(hitId(world), colliders[0].id());
    bornBroken.setPose(boxAt(3).pose);
    EXPECT_EQ(hitId(world), bornBroken.id());
  }
}

TEST(Collider, TunnelCollidersSlideWithTheTunnelAndTakeWorldPoses) {
  PhysicsWorld world;
  Collider riding = world.createCollider(boxAt(10, ColliderFrame::Tunnel));
  EXPECT_EQ(riding.frame(), ColliderFrame::Tunnel);
  world.slideTunnel(3.0f);
  EXPECT_FLOAT_EQ(riding.pose().position.z, 7.0f);
  auto hit = world.sphereCast({0, 0, 0}, 0.5f, kForward, 20.0f);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 5.5f, 2e-3f);

  // A pose pushed later is a world pose at that moment, then slides on from there.
  riding.setPose({{0, 0, 15}, {1, 0, 0, 0}, {1, 1, 1}});
  EXPECT_FLOAT_EQ(riding.pose().position.z, 15.0f);
  // The slide counts from the pushed pose, 15 - 5 = 10, and not from the total slide of 8. The
  // sphere then stops at 8.5 with the contact on the face at z = 9.
  world.slideTunnel(5.0f);
  EXPECT_FLOAT_EQ(riding.pose().position.z, 10.0f);
  hit = world.sphereCast({0, 0, 0}, 0.5f, kForward, 20.0f);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 8.5f, 2e-3f);
  EXPECT_NEAR(hit->point.z, 9.0f, 2e-3f);

  // New tunnel colliders join at the current slide.
  Collider joined = world.createCollider(boxAt(4, ColliderFrame::Tunnel));
  EXPECT_FLOAT_EQ(joined.pose().position.z, 4.0f);
  EXPECT_EQ(hitId(world), joined.id());
}

TEST(Collider, LongAndReorderedTunnelCollidersAreFound) {
  PhysicsWorld world;
  std::vector<Collider> colliders;  // at z = -55, -45, ..., 135
  for (int i = 0; i < 20; ++i) colliders.push_back(world.createCollider(boxAt(-55.0f + 10 * i, ColliderFrame::Tunnel)));
  // A wall from z = -90 to 10: it starts far behind the query and still reaches it.
  ColliderDesc wall;
  wall.shape = BoxShape{{0.5f, 0.5f, 50.0f}, glm::vec3(0.0f)};
  wall.pose.position = {3, 0, -40};
  wall.frame = ColliderFrame::Tunnel;
  Collider longWall = world.createCollider(wall);
  // Casts across the tunnel: the wall's near face is at x = 2.5, so the sphere travels 2. At z =
  // -20 it passes between the boxes at -25 and -15.
  auto sideways = [&](float z) { return world.sphereCast({0, 0, z}, 0.5f, {1, 0, 0}, 5.0f); };
  ASSERT_TRUE(sideways(-20));
  EXPECT_EQ(sideways(-20)->collider, longWall.id());

  // The one ahead (z = 5) jumps far out and the last one comes nearest: both re-sort.
  colliders[6].setPose(boxAt(500).pose);
  colliders[19].setPose(boxAt(3).pose);
  EXPECT_EQ(hitId(world), colliders[19].id());
  colliders[19].setPose(boxAt(-300).pose);
  EXPECT_EQ(hitId(world), colliders[7].id());
  // The box sent to 500 is now at 15, and every other box is behind the origin.
  world.slideTunnel(485.0f);
  EXPECT_EQ(hitId(world), colliders[6].id());

  // The same place in the tunnel as before, since -20 - 485 = -505.
  ASSERT_TRUE(sideways(-505));
  EXPECT_EQ(sideways(-505)->collider, longWall.id());
  longWall.reset();
  EXPECT_FALSE(sideways(-505));
  EXPECT_EQ(world.colliderCount(), 20u);
}

TEST(Collider, WorldCollidersIgnoreTheSlide) {
  PhysicsWorld world;
  Collider fixed = world.createCollider(boxAt(10));
  Collider riding = world.createCollider(boxAt(20, ColliderFrame::Tunnel));
  world.slideTunnel(12.0f);
  EXPECT_FLOAT_EQ(fixed.pose().position.z, 10.0f);
  EXPECT_EQ(hitId(world), riding.id());
}

TEST(Collider, RebasingKeepsEveryTunnelColliderInPlace) {
  PhysicsSettings settings;
  settings.rebaseDistance = 50.0f;
  PhysicsWorld world(settings);
  std::vector<Collider> colliders;
  for (int i = 0; i < 10; ++i) colliders.push_back(world.createCollider(boxAt(100.0f + 10 * i, ColliderFrame::Tunnel)));
  // Twenty steps of 2 add up to 40, still under the threshold of 50, so the offset is kept; the
  // next 12 make 52 and trigger the rebase.
  for (int step = 0; step < 20; ++step) world.slideTunnel(2.0f);
  EXPECT_NEAR(world.tunnelOffset(), 40.0, 1e-9);
  world.slideTunnel(12.0f);
  EXPECT_EQ(world.tunnelOffset(), 0.0) << "past +50: rebased";
  world.slideTunnel(-51.0f);  // the threshold counts either way
  EXPECT_EQ(world.tunnelOffset(), 0.0) << "past -50: rebased";
  world.slideTunnel(45.0f);
  // The net slide is 40 + 12 - 51 + 45 = 46, across two rebases, so the first box must be at 54.
  for (int i = 0; i < 10; ++i) {
    EXPECT_NEAR(colliders[i].pose().position.z, 100.0f + 10 * i - 46.0f, 1e-4f) << i;
  }
  auto hit = world.sphereCast({0, 0, 0}, 0.5f, kForward, 100.0f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, colliders[0].id());
  EXPECT_NEAR(hit->distance, 54 - 1 - 0.5f, 2e-3f);
}

TEST(Collider, AnEmptyTunnelStartsItsFrameOver) {
  PhysicsWorld world;
  world.slideTunnel(500.0f);
  EXPECT_EQ(world.tunnelOffset(), 0.0);
  Collider riding = world.createCollider(boxAt(10, ColliderFrame::Tunnel));
  world.slideTunnel(5.0f);
  EXPECT_EQ(world.tunnelOffset(), 5.0);
  // With no tunnel collider left there is nothing to keep in place, so the next slide leaves the
  // offset at zero instead of reaching 10.
  riding.reset();
  world.slideTunnel(5.0f);
  EXPECT_EQ(world.tunnelOffset(), 0.0);
}

}  // namespace
}  // namespace engine::physics

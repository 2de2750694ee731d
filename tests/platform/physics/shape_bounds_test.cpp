// The geometric shortcuts of the physics world stand in for Bullet's own answers, so they must never
// disagree with them: checked here against Bullet's contact test and sweep on random boxes (built
// as the world builds them, with a thin margin) and spheres, turned every way.
#include "platform/physics/shape_bounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>

namespace engine::physics::detail {
namespace {

// Bullet's answers for one collider.
class Reference {
 public:
  Reference() : dispatcher_(&config_), world_(&dispatcher_, &broadphase_, &config_), probeShape_(1.0f) {
    probe_.setCollisionShape(&probeShape_);
  }
  void place(std::unique_ptr<btConvexInternalShape> shape, const btTransform& pose) {
    if (object_.getBroadphaseHandle()) world_.removeCollisionObject(&object_);
    shape_ = std::move(shape);
    object_.setCollisionShape(shape_.get());
    object_.setWorldTransform(pose);
    world_.addCollisionObject(&object_);
  }
  [[nodiscard]] const btCollisionObject& object() const { return object_; }

  // Whether the contact test reports an overlap (a contact at distance <= 0).
  bool overlaps(const btVector3& center, float radius) {
    struct Deepest : btCollisionWorld::ContactResultCallback {
      btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                               const btCollisionObjectWrapper*, int, int) override {
        hit = hit || cp.getDistance() <= 0.0f;
        return 0;
      }
      bool hit = false;
    } result;
    probeShape_.setUnscaledRadius(radius);
    probe_.setWorldTransform(btTransform(btQuaternion::getIdentity(), center));
    world_.contactTest(&probe_, result);
    return result.hit;
  }
  // The fraction of the sweep at which it first hits, if it does.
  std::optional<float> sweepHit(const btVector3& from, const btVector3& to, float radius) {
    probeShape_.setUnscaledRadius(radius);
    btCollisionWorld::ClosestConvexResultCallback result(from, to);
    world_.convexSweepTest(&probeShape_, btTransform(btQuaternion::getIdentity(), from),
                           btTransform(btQuaternion::getIdentity(), to), result);
    if (!result.hasHit()) return std::nullopt;
    return result.m_closestHitFraction;
  }

 private:
  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_;
  btDbvtBroadphase broadphase_;
  btCollisionWorld world_;
  btSphereShape probeShape_;
  btCollisionObject probe_;
  std::unique_ptr<btConvexInternalShape> shape_;
  btCollisionObject object_;
};

class ShapeBounds : public ::testing::Test {
 protected:
  float uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(random_); }
  btVector3 point(float r) { return {uniform(-r, r), uniform(-r, r), uniform(-r, r)}; }
  // Every third collider a sphere, the rest thin to long boxes in any orientation, far from the
  // origin as the tunnel's are.
  void placeRandom() {
    const btQuaternion turn(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
    const btTransform pose(turn.length2() > 1e-4f ? turn.normalized() : btQuaternion::getIdentity(),
                           btVector3(8.0f, -3.0f, 900.0f));
    center_ = pose.getOrigin();
    if (++placed_ % 3 == 0) {
      reference_.place(std::make_unique<btSphereShape>(uniform(0.05f, 2.0f)), pose);
      return;
    }
    auto box = std::make_unique<btBoxShape>(btVector3(uniform(0.01f, 3.0f), uniform(0.01f, 3.0f), uniform(0.01f, 6.0f)));
    box->setMargin(std::min(0.001f, 0.5f * box->getHalfExtentsWithMargin().minAxis()));
    reference_.place(std::move(box), pose);
  }
  std::mt19937 random_{20261225u};
  Reference reference_;
  btVector3 center_{0, 0, 0};
  int placed_ = 0;
};

TEST_F(ShapeBounds, ASettledOverlapIsBulletsOwnAnswer) {
  int overlapping = 0, clear = 0, unsettled = 0;
  for (int i = 0; i < 20000; ++i) {
    if (i % 20 == 0) placeRandom();
    const float radius = uniform(0.05f, 1.0f);
    const btVector3 center = center_ + point(3.0f);
    const std::optional<double> gap = signedGap(reference_.object(), center, radius);
    ASSERT_TRUE(gap);
    const bool bullet = reference_.overlaps(center, radius);
    if (*gap < -kSettledBand) {
      ++overlapping;
      EXPECT_TRUE(bullet) << "case " << i << ": gap " << *gap;
    } else if (*gap > kSettledBand) {
      ++clear;
      EXPECT_FALSE(bullet) << "case " << i << ": gap " << *gap;
    } else {
      ++unsettled;
    }
  }
  // Both answers come up often, and the band round the surface is rarely met.
  EXPECT_GT(overlapping, 3000);
  EXPECT_GT(clear, 3000);
  EXPECT_LT(unsettled, 1000);
  std::printf("%d overlapping, %d clear, %d left to Bullet\n", overlapping, clear, unsettled);
}

TEST_F(ShapeBounds, ASweepMissesOrHitsNoSoonerThanItSays) {
  int culled = 0, bulletMisses = 0, hits = 0, hitsBounded = 0;
  for (int i = 0; i < 20000; ++i) {
    if (i % 20 == 0) placeRandom();
    const float radius = uniform(0.05f, 1.0f);
    // Mostly down the tunnel, as the game casts; some any way at all.
    const btVector3 from = center_ + point(5.0f) - btVector3(0, 0, uniform(0.0f, 20.0f));
    btVector3 direction = i % 4 == 0 ? point(1.0f) : btVector3(uniform(-0.1f, 0.1f), uniform(-0.1f, 0.1f), 1.0f);
    if (direction.length2() < 1e-4f) direction = btVector3(0, 0, 1);
    const btVector3 to = from + direction.normalized() * uniform(0.5f, 120.0f);
    // A sweep that starts overlapping is the contact test's business, not the sweep's.
    if (*signedGap(reference_.object(), from, radius) <= kSettledBand) continue;
    const std::optional<float> hit = reference_.sweepHit(from, to, radius);
    const double earliest = earliestContact(reference_.object(), from, to, radius);
    if (hit) {
      ++hits;
      EXPECT_GE(*hit, earliest) << "case " << i;
      hitsBounded += earliest > 0.0 ? 1 : 0;
    } else {
      ++bulletMisses;
    }
    // Beyond the whole sweep: it must miss.
    if (earliest > 1.0) {
      ++culled;
      EXPECT_FALSE(hit) << "case " << i;
    }
  }
  EXPECT_GT(hits, 2000);
  EXPECT_GT(hitsBounded, hits / 2);
  // Nearly all the sweeps that miss are told apart without Bullet's distance algorithm.
  EXPECT_GT(culled, bulletMisses * 9 / 10);
  std::printf("%d hits, %d misses, %d of them settled without Bullet\n", hits, bulletMisses, culled);
}

}  // namespace
}  // namespace engine::physics::detail

#pragma once
// A broadphase for colliders strung out along z, as the tunnel's are: bounds kept sorted by their
// low z. Streaming a tunnel inserts at the far end and removes at the near end; Bullet's dynamic
// tree degenerates into a chain under that pattern (an insert then walks ~half the colliders and
// a rebuild of 300 leaves costs ~100 us), while a sorted list appends in O(1) and finds the few
// colliders near a query by binary search. Internal to the physics module.
#include <memory>
#include <vector>

#include <btBulletCollisionCommon.h>

namespace engine::physics::detail {

class ZSortedBroadphase final : public btBroadphaseInterface {
 public:
  // Room for a full tunnel's colliders, so blocks coming and going do not grow the lists.
  ZSortedBroadphase() {
    pool_.reserve(kExpectedProxies);
    free_.reserve(kExpectedProxies);
    sorted_.reserve(kExpectedProxies);
  }
  btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                 void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                 btDispatcher* dispatcher) override;
  void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
               btDispatcher* dispatcher) override;
  void getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const override;

  // Offers every proxy whose bounds meet the box the ray sweeps with the cast shape's bounds
  // (aabbMin/aabbMax, relative to the ray); the callback does the exact test.
  void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& callback,
               const btVector3& aabbMin = btVector3(0, 0, 0),
               const btVector3& aabbMax = btVector3(0, 0, 0)) override;
  void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                btBroadphaseAabbCallback& callback) override;

  // Queries only: no pairs are ever kept.
  void calculateOverlappingPairs(btDispatcher*) override {}
  btOverlappingPairCache* getOverlappingPairCache() override { return &pairs_; }
  const btOverlappingPairCache* getOverlappingPairCache() const override { return &pairs_; }
  void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;
  void printStats() override {}

  // While a sweep runs, the closest hit it has found so far, as a fraction of its length: a sweep
  // along +z then stops at the first proxy starting beyond where the cast shape stands at that
  // fraction, as nothing from there on can be met sooner. Null: every proxy in the box is offered.
  void setSweepProgress(const btScalar* closestFraction) { sweepProgress_ = closestFraction; }
  // Moves every proxy's bounds by dz along z; their order stays as it is.
  void shiftZ(float dz);

  [[nodiscard]] std::size_t size() const { return sorted_.size(); }

 private:
  std::vector<btBroadphaseProxy*>::iterator find(const btBroadphaseProxy* proxy);
  void insertSorted(btBroadphaseProxy* proxy);
  void noteDepth(const btBroadphaseProxy* proxy);
  void recomputeMaxDepth();
  // `cutoff` gives the z beyond which no proxy need be offered now (a sweep's progress).
  template <typename Cutoff>
  void query(const btVector3& lo, const btVector3& hi, btBroadphaseAabbCallback& callback, Cutoff&& cutoff);

  static constexpr std::size_t kExpectedProxies = 1024;
  std::vector<std::unique_ptr<btBroadphaseProxy>> pool_;
  std::vector<btBroadphaseProxy*> free_;
  std::vector<btBroadphaseProxy*> sorted_;  // by m_aabbMin.z
  // The largest z extent of any proxy: how far before a query's low z a proxy may start and
  // still reach into it.
  float maxDepth_ = 0.0f;
  const btScalar* sweepProgress_ = nullptr;
  btNullPairCache pairs_;
  int nextId_ = 1;
};

}  // namespace engine::physics::detail

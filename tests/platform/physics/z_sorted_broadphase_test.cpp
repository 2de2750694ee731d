// The tunnel's broadphase must offer exactly the proxies whose bounds meet a query, through any
// mix of inserts, removals, moves and shifts.
#include "platform/physics/z_sorted_broadphase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace engine::physics::detail {
namespace {

// The set ignores order and counts a proxy offered twice as one.
struct Collect : btBroadphaseAabbCallback {
  bool process(const btBroadphaseProxy* proxy) override {
    offered.insert(proxy);
    return true;
  }
  std::set<const btBroadphaseProxy*> offered;
};

struct RayCollect : btBroadphaseRayCallback {
  bool process(const btBroadphaseProxy* proxy) override {
    offered.insert(proxy);
    return true;
  }
  std::set<const btBroadphaseProxy*> offered;
};

// The reference answer: a plain pass over the live proxies with Bullet's own overlap test, which
// counts touching boxes as meeting. It reads the bounds stored in the proxies, so it relies on the
// broadphase writing moves and shifts back into them.
std::set<const btBroadphaseProxy*> bruteForce(const std::vector<btBroadphaseProxy*>& live,
                                              const btVector3& lo, const btVector3& hi) {
  std::set<const btBroadphaseProxy*> result;
  for (const btBroadphaseProxy* p : live) {
    if (TestAabbAgainstAabb2(p->m_aabbMin, p->m_aabbMax, lo, hi)) result.insert(p);
  }
  return result;
}

TEST(ZSortedBroadphase, OffersExactlyTheOverlappingProxiesThroughAnyChanges) {
  ZSortedBroadphase broadphase;
  std::mt19937 rng(99);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  auto randomBox = [&](btVector3& lo, btVector3& hi) {
    lo = btVector3(8 * unit(rng) - 4, 8 * unit(rng) - 4, 200 * unit(rng) - 50);
    // Mostly small boxes, now and then a long one.
    const float depth = unit(rng) < 0.05f ? 60 * unit(rng) : 2 * unit(rng);
    hi = lo + btVector3(2 * unit(rng), 2 * unit(rng), depth);
  };
  std::vector<btBroadphaseProxy*> live;
  int queries = 0, offered = 0;
  for (int round = 0; round < 4000; ++round) {
    const float op = unit(rng);
    btVector3 lo, hi;
    randomBox(lo, hi);
    // By the roll, 35% insert, 25% remove, 25% move, 2% shift and the rest change nothing.
    // Inserting below five live proxies also keeps the picks below from indexing an empty list.
    if (op < 0.35f || live.size() < 5) {
      live.push_back(broadphase.createProxy(lo, hi, 0, nullptr, 1, 1, nullptr));
    } else if (op < 0.6f) {
      // Truncation keeps the index in range: with five live, a roll of 0.9 gives 3.6 and so 3.
      const std::size_t i = static_cast<std::size_t>(unit(rng) * (live.size() - 1));
      broadphase.destroyProxy(live[i], nullptr);
      live.erase(live.begin() + static_cast<long>(i));
    } else if (op < 0.85f) {
      broadphase.setAabb(live[static_cast<std::size_t>(unit(rng) * (live.size() - 1))], lo, hi, nullptr);
    } else if (op < 0.87f) {
      broadphase.shiftZ(100 * unit(rng) - 50);
    }
    ASSERT_EQ(broadphase.size(), live.size());

    randomBox(lo, hi);
    hi += btVector3(2, 2, 4);
    Collect box;
    broadphase.aabbTest(lo, hi, box);
    ASSERT_EQ(box.offered, bruteForce(live, lo, hi)) << "round " << round;

    // A ray from lo to hi swept with a box of half size 0.5 covers [lo - 0.5, hi + 0.5].
    RayCollect ray;
    const btVector3 half(0.5f, 0.5f, 0.5f);
    // The ray is cast from the larger corner to the smaller, so the broadphase has to order the
    // ends itself. The expected set is all that meets the box around the ray, not only what the
    // line crosses.
    broadphase.rayTest(hi, lo, ray, -half, half);
    ASSERT_EQ(ray.offered, bruteForce(live, lo - half, hi + half)) << "round " << round;
    ++queries;
    offered += static_cast<int>(box.offered.size());
  }
  // Empty answers on both sides would agree in every round, so this asks for more than one hit per
  // query on average.
  EXPECT_GT(offered, queries) << "queries should meet something";
  for (btBroadphaseProxy* p : live) broadphase.destroyProxy(p, nullptr);
  EXPECT_EQ(broadphase.size(), 0u);
}

}  // namespace
}  // namespace engine::physics::detail

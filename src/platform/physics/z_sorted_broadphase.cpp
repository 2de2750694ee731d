/*
 * Keeps collider bounds in a list sorted by low z and answers box and sweep queries by walking a
 * short stretch of it. Creating, moving and removing a proxy keep up both the order and maxDepth_,
 * which tells query how far before its box to start. The pool owns the proxies; the sorted and
 * free lists hold plain pointers into it. A callback must not add, move or remove proxies, since
 * query is iterating over the list.
 */
#include "platform/physics/z_sorted_broadphase.h"

#include <algorithm>

#include <LinearMath/btAabbUtil2.h>

namespace engine::physics::detail {

namespace {

// Room beyond a sweep's far side for the shapes' collision margins.
constexpr btScalar kSweepCutoffSlack = 1.0f;

// Two comparators because lower_bound passes the element first and upper_bound passes the value
// first.
bool lowZBefore(const btBroadphaseProxy* a, float z) { return a->m_aabbMin.z() < z; }
bool zBeforeLow(float z, const btBroadphaseProxy* a) { return z < a->m_aabbMin.z(); }
float depthOf(const btBroadphaseProxy* p) { return p->m_aabbMax.z() - p->m_aabbMin.z(); }

}  // namespace

btBroadphaseProxy* ZSortedBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax,
                                                  int, void* userPtr, int collisionFilterGroup,
                                                  int collisionFilterMask, btDispatcher*) {
  btBroadphaseProxy* proxy;
  if (free_.empty()) {
    pool_.push_back(std::make_unique<btBroadphaseProxy>());
    proxy = pool_.back().get();
  } else {
    proxy = free_.back();
    free_.pop_back();
  }
  *proxy = btBroadphaseProxy(aabbMin, aabbMax, userPtr, collisionFilterGroup, collisionFilterMask);
  // Set after the assignment, which overwrites the whole proxy, so a reused one gets a fresh id.
  // The insert below needs the new bounds in place too.
  proxy->m_uniqueId = nextId_++;
  insertSorted(proxy);
  noteDepth(proxy);
  return proxy;
}

void ZSortedBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher*) {
  auto it = find(proxy);
  // A proxy that is no longer listed stops here, so it cannot enter the free list twice.
  if (it == sorted_.end()) return;
  sorted_.erase(it);
  proxy->m_clientObject = nullptr;
  free_.push_back(proxy);
  // Only losing the deepest proxy can lower the maximum: with depths 4, 6 and 10, removing the 10
  // rescans to 6, while removing the 4 scans nothing.
  if (depthOf(proxy) >= maxDepth_) recomputeMaxDepth();
}

void ZSortedBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin,
                                const btVector3& aabbMax, btDispatcher*) {
  // Looked up before the bounds change, because find searches by the stored low z.
  auto it = find(proxy);
  if (it == sorted_.end()) return;
  const float oldDepth = depthOf(proxy);
  proxy->m_aabbMin = aabbMin;
  proxy->m_aabbMax = aabbMax;
  const float z = aabbMin.z();
  // Between neighbours at 5 and 9, a move from 6 to 8 stays in place, while a move to 12 is taken
  // out and inserted again.
  const bool afterPrevious = it == sorted_.begin() || (*(it - 1))->m_aabbMin.z() <= z;
  const bool beforeNext = it + 1 == sorted_.end() || z <= (*(it + 1))->m_aabbMin.z();
  if (!afterPrevious || !beforeNext) {
    sorted_.erase(it);
    insertSorted(proxy);
  }
  if (oldDepth >= maxDepth_ && depthOf(proxy) < oldDepth) {
    recomputeMaxDepth();
  } else {
    noteDepth(proxy);
  }
}

void ZSortedBroadphase::getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin,
                                btVector3& aabbMax) const {
  aabbMin = proxy->m_aabbMin;
  aabbMax = proxy->m_aabbMax;
}

void ZSortedBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo,
                                btBroadphaseRayCallback& callback, const btVector3& aabbMin,
                                const btVector3& aabbMax) {
  btVector3 lo = rayFrom;
  btVector3 hi = rayFrom;
  lo.setMin(rayTo);
  hi.setMax(rayTo);
  const btScalar travelZ = rayTo.z() - rayFrom.z();
  if (!sweepProgress_ || !(travelZ > 0)) {
    query(lo + aabbMin, hi + aabbMax, callback, [] { return BT_LARGE_FLOAT; });
    return;
  }
  // Proxies come in order of their low z; once one starts beyond the cast shape's far side at
  // the closest hit so far (with a metre to spare for margins), so do all after it.
  const btScalar* progress = sweepProgress_;
  // The fraction is read again before each proxy, so a hit recorded by the callback shortens the
  // rest of the walk. From z 0 to 100 with fraction 0.25 and a far side of 0.5, the cutoff is
  // 26.5.
  query(lo + aabbMin, hi + aabbMax, callback, [&] {
    return rayFrom.z() + *progress * travelZ + aabbMax.z() + kSweepCutoffSlack;
  });
}

void ZSortedBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                                 btBroadphaseAabbCallback& callback) {
  query(aabbMin, aabbMax, callback, [] { return BT_LARGE_FLOAT; });
}

void ZSortedBroadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const {
  // Starts inside out so the first proxy sets both corners; with no proxies it stays that way.
  aabbMin.setValue(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
  aabbMax.setValue(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
  for (const btBroadphaseProxy* p : sorted_) {
    aabbMin.setMin(p->m_aabbMin);
    aabbMax.setMax(p->m_aabbMax);
  }
}

void ZSortedBroadphase::shiftZ(float dz) {
  const btVector3 shift(0, 0, dz);
  for (btBroadphaseProxy* p : sorted_) {
    p->m_aabbMin += shift;
    p->m_aabbMax += shift;
  }
}

std::vector<btBroadphaseProxy*>::iterator ZSortedBroadphase::find(const btBroadphaseProxy* proxy) {
  const float z = proxy->m_aabbMin.z();
  auto it = std::lower_bound(sorted_.begin(), sorted_.end(), z, lowZBefore);
  // Several proxies may share a low z, so the run of equals is searched by address.
  for (; it != sorted_.end() && (*it)->m_aabbMin.z() == z; ++it) {
    if (*it == proxy) return it;
  }
  return sorted_.end();
}

void ZSortedBroadphase::insertSorted(btBroadphaseProxy* proxy) {
  const float z = proxy->m_aabbMin.z();
  // Streaming appends at the far end: check there before searching.
  if (sorted_.empty() || sorted_.back()->m_aabbMin.z() <= z) {
    sorted_.push_back(proxy);
    return;
  }
  sorted_.insert(std::upper_bound(sorted_.begin(), sorted_.end(), z, zBeforeLow), proxy);
}

void ZSortedBroadphase::noteDepth(const btBroadphaseProxy* proxy) {
  maxDepth_ = std::max(maxDepth_, depthOf(proxy));
}

void ZSortedBroadphase::recomputeMaxDepth() {
  maxDepth_ = 0.0f;
  for (const btBroadphaseProxy* p : sorted_) noteDepth(p);
}

template <typename Cutoff>
void ZSortedBroadphase::query(const btVector3& lo, const btVector3& hi, btBroadphaseAabbCallback& callback,
                              Cutoff&& cutoff) {
  // With maxDepth_ 10 and a box starting at 50, the walk begins at low z 40: a proxy starting at
  // 39 ends by 49 and cannot reach it.
  auto it = std::lower_bound(sorted_.begin(), sorted_.end(), lo.z() - maxDepth_, lowZBefore);
  for (; it != sorted_.end() && (*it)->m_aabbMin.z() <= hi.z(); ++it) {
    const btBroadphaseProxy* p = *it;
    if (p->m_aabbMin.z() > cutoff()) break;
    if (TestAabbAgainstAabb2(p->m_aabbMin, p->m_aabbMax, lo, hi)) callback.process(p);
  }
}

}  // namespace engine::physics::detail

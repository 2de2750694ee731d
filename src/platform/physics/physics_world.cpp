#include "platform/physics/physics_world.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include <btBulletCollisionCommon.h>

#include "platform/physics/shape_bounds.h"
#include "platform/physics/z_sorted_broadphase.h"

namespace engine::physics {

namespace {

// Bullet keeps the low filter bits for its own default groups; our layers sit above them.
constexpr int kLayerShift = 8;
// The group our queries belong to. Colliders accept only it, so they never pair among
// themselves in the broadphase, and a query left in Bullet's default group sees nothing.
constexpr int kQueryGroup = 1 << 7;
// Below this a cast radius would give the sweep's distance algorithm no margin to work with.
constexpr float kMinCastRadius = 0.001f;
// Keeps a scaled-flat box or sphere a valid convex shape.
constexpr float kMinExtent = 1e-4f;
// Bullet rounds a box's edges by its margin. The default (4 cm) visibly shaves obstacle corners;
// the cast sphere brings margin enough for the distance algorithm, so boxes can keep theirs small.
constexpr float kBoxMargin = 0.001f;

int layerGroup(int layer) { return 1 << (layer + kLayerShift); }
int maskGroups(LayerMask mask) { return static_cast<int>(mask.bits() << kLayerShift); }

void checkLayer(int layer) {
  if (!LayerMask::isValidLayer(layer)) {
    throw std::out_of_range("collision layer " + std::to_string(layer) + " is outside 0.." +
                            std::to_string(kMaxLayers - 1) +
                            "; use a layer number from the world's LayerTable");
  }
}

btVector3 toBt(glm::vec3 v) { return {v.x, v.y, v.z}; }
glm::vec3 toGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(const Pose& p) {
  return finite(p.position) && finite(p.scale) && std::isfinite(p.rotation.w) &&
         finite(glm::vec3(p.rotation.x, p.rotation.y, p.rotation.z));
}

}  // namespace

namespace detail {

struct ColliderSlot {
  btCollisionObject object;
  std::variant<std::monostate, btBoxShape, btSphereShape> bulletShape;
  ColliderShape shape;
  // Frame coordinates: world coordinates for world colliders, world z plus the tunnel offset for
  // tunnel colliders.
  Pose framePose;
  glm::vec3 builtScale{0.0f};
  ColliderId id = 0;
  int layer = 0;
  ColliderFrame frame = ColliderFrame::World;
  bool enabled = false;
  bool inWorld = false;
  ColliderOwner* owner = nullptr;
  Collider* handle = nullptr;
  WorldImpl* impl = nullptr;
};

// Keeps the deepest overlap an overlap test reports.
struct DeepestContact : btCollisionWorld::ContactResultCallback {
  DeepestContact(const btCollisionObject* probeObject, LayerMask mask) : probe(probeObject) {
    m_collisionFilterGroup = kQueryGroup;
    m_collisionFilterMask = maskGroups(mask);
  }

  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* wrap0, int, int,
                           const btCollisionObjectWrapper* wrap1, int, int) override {
    const float distance = cp.getDistance();
    // Near misses inside the contact margin are reported too; only real overlaps count.
    if (distance > 0.0f || (hit && distance >= depth)) return 0;
    const bool probeIsA = wrap0->getCollisionObject() == probe;
    hit = probeIsA ? wrap1->getCollisionObject() : wrap0->getCollisionObject();
    point = probeIsA ? cp.getPositionWorldOnB() : cp.getPositionWorldOnA();
    normal = probeIsA ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
    depth = distance;
    return 0;
  }

  const btCollisionObject* probe;
  const btCollisionObject* hit = nullptr;
  float depth = 0.0f;
  btVector3 point{0, 0, 0};
  btVector3 normal{0, 0, 0};
};

// Queries make no contact pairs and need one collision algorithm at a time; Bullet's default pools
// (4096 of each, about 4 MB written through at start-up) would sit unused. Past these it allocates.
btDefaultCollisionConstructionInfo smallPools() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 64;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 64;
  return info;
}

class WorldImpl {
 public:
  explicit WorldImpl(PhysicsSettings s)
      : settings(std::move(s)),
        config(smallPools()),
        dispatcher(&config),
        tunnelSpace(&dispatcher, &tunnelBroadphase, &config),
        worldSpace(&dispatcher, &worldBroadphase, &config),
        probeShape(1.0f) {
    // Pairs are never wanted, so skip looking for them when a collider moves.
    worldBroadphase.m_deferedcollide = true;
    probe.setCollisionShape(&probeShape);
    // Room for a full tunnel's colliders: blocks coming and going then never grow these lists.
    slots.reserve(1024);
    freeSlots.reserve(1024);
    // And all of it made now (about 600 kB; the designed level peaks at about 850 with the copies
    // made ahead): those copies then find spare ones from the start, and a gate's refill does
    // not have to make more.
    addSlots(1024);
  }

  ~WorldImpl() {
    for (auto& slot : slots) {
      if (!slot->handle) continue;
      removeFromSpace(*slot);
      slot->handle->slot_ = nullptr;
    }
  }

  btCollisionWorld& spaceOf(const ColliderSlot& slot) {
    return slot.frame == ColliderFrame::Tunnel ? tunnelSpace : worldSpace;
  }

  ColliderSlot& acquire() {
    // Grown several at a time, in the frame that runs out: the spare ones are what copies made
    // ahead of need, in quiet frames that must not allocate, make their colliders from.
    if (freeSlots.empty()) addSlots(16);
    ColliderSlot& slot = *freeSlots.back();
    freeSlots.pop_back();
    return slot;
  }

  void addSlots(int count) {
    for (int i = 0; i < count; ++i) {
      slots.push_back(std::make_unique<ColliderSlot>());
      slots.back()->impl = this;
      slots.back()->object.setUserPointer(slots.back().get());
      freeSlots.push_back(slots.back().get());
    }
  }

  void release(ColliderSlot& slot) {
    removeFromSpace(slot);
    if (slot.frame == ColliderFrame::Tunnel) --tunnelColliders;
    slot.handle = nullptr;
    slot.owner = nullptr;
    slot.id = 0;
    --liveColliders;
    freeSlots.push_back(&slot);
  }

  // A collider is queried while it is enabled and has a pose it can be placed at: a NaN from a
  // broken animation takes that collider out instead of corrupting the broadphase for all.
  void updateMembership(ColliderSlot& slot) {
    const bool wanted = slot.enabled && finite(slot.framePose);
    if (wanted == slot.inWorld) return;
    if (wanted) {
      spaceOf(slot).addCollisionObject(&slot.object, layerGroup(slot.layer), kQueryGroup);
    } else {
      spaceOf(slot).removeCollisionObject(&slot.object);
    }
    slot.inWorld = wanted;
  }

  void removeFromSpace(ColliderSlot& slot) {
    if (!slot.inWorld) return;
    spaceOf(slot).removeCollisionObject(&slot.object);
    slot.inWorld = false;
  }

  void buildShape(ColliderSlot& slot) {
    const glm::vec3 scale = glm::abs(slot.framePose.scale);
    if (const auto* box = std::get_if<BoxShape>(&slot.shape)) {
      const glm::vec3 half = glm::max(box->halfExtents * scale, glm::vec3(kMinExtent));
      auto& shape = slot.bulletShape.emplace<btBoxShape>(toBt(half));
      // The margin is carved out of the box: on a very thin box it must shrink too.
      shape.setMargin(std::min(kBoxMargin, 0.5f * std::min({half.x, half.y, half.z})));
      slot.object.setCollisionShape(&shape);
    } else {
      const auto& sphere = std::get<SphereShape>(slot.shape);
      const float radius = std::max(sphere.radius * std::max({scale.x, scale.y, scale.z}), kMinExtent);
      slot.object.setCollisionShape(&slot.bulletShape.emplace<btSphereShape>(radius));
    }
    slot.builtScale = slot.framePose.scale;
  }

  void setTransform(ColliderSlot& slot) {
    const Pose& p = slot.framePose;
    const glm::vec3 center = std::visit([](const auto& s) { return s.center; }, slot.shape);
    const glm::vec3 origin = p.position + p.rotation * (center * p.scale);
    slot.object.setWorldTransform(
        btTransform(btQuaternion(p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w), toBt(origin)));
  }

  // Pushes the frame pose into Bullet, rebuilding the shape when the scale changed.
  void place(ColliderSlot& slot) {
    if (!finite(slot.framePose)) {
      updateMembership(slot);
      return;
    }
    if (slot.framePose.scale != slot.builtScale) buildShape(slot);
    setTransform(slot);
    if (slot.inWorld) {
      spaceOf(slot).updateSingleAabb(&slot.object);
    } else {
      updateMembership(slot);
    }
  }

  Pose toFrame(Pose pose, ColliderFrame frame) const {
    if (frame == ColliderFrame::Tunnel) {
      pose.position.z = static_cast<float>(static_cast<double>(pose.position.z) + tunnelOffset);
    }
    return pose;
  }

  Pose toWorld(Pose pose, ColliderFrame frame) const {
    if (frame == ColliderFrame::Tunnel) {
      pose.position.z = static_cast<float>(static_cast<double>(pose.position.z) - tunnelOffset);
    }
    return pose;
  }

  // Every tunnel collider moves back by the offset at once; their bounds shift with them, in
  // order, so nothing is re-sorted.
  void rebaseTunnel() {
    const double shift = tunnelOffset;
    tunnelOffset = 0.0;
    for (auto& slot : slots) {
      if (!slot->handle || slot->frame != ColliderFrame::Tunnel) continue;
      slot->framePose.position.z =
          static_cast<float>(static_cast<double>(slot->framePose.position.z) - shift);
      setTransform(*slot);
    }
    tunnelBroadphase.shiftZ(static_cast<float>(-shift));
  }

  struct SpaceHit {
    const btCollisionObject* object = nullptr;
    float fraction = 1.0f;
    float overlapDistance = 0.0f;  // negative: how deep an overlap at the origin goes
    btVector3 point{0, 0, 0};
    btVector3 normal{0, 0, 0};
  };

  SpaceHit overlap(btCollisionWorld& space, const btVector3& origin, LayerMask mask) {
    if (space.getNumCollisionObjects() == 0) return {};
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), origin));
    DeepestContact contact(&probe, mask);
    space.contactTest(&probe, contact);
    SpaceHit result;
    if (contact.hit) {
      result.object = contact.hit;
      result.fraction = 0.0f;
      result.overlapDistance = contact.depth;
      result.point = contact.point;
      result.normal = contact.normal;
    }
    return result;
  }

  // Bullet's sweep, offered only the colliders it could meet sooner than its closest hit so far:
  // one the swept sphere cannot come near before that hit, or at all, would be tested for nothing,
  // and a test that finds no nearer hit changes nothing.
  struct ReachableSweep : btCollisionWorld::ClosestConvexResultCallback {
    ReachableSweep(const btVector3& from, const btVector3& to, double sweptRadius)
        : ClosestConvexResultCallback(from, to), radius(sweptRadius) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      if (!ClosestConvexResultCallback::needsCollision(proxy)) return false;
      const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      return earliestContact(*object, m_convexFromWorld, m_convexToWorld, radius) < m_closestHitFraction;
    }
    double radius;
  };

  SpaceHit sweep(btCollisionWorld& space, const btVector3& from, const btVector3& to, LayerMask mask) {
    // An empty space has nothing to offer; its sweep would still pay for its set-up.
    if (space.getNumCollisionObjects() == 0) return {};
    ReachableSweep callback(from, to, probeShape.getRadius());
    // Without our group on the callback itself every collider's mask rejects it silently.
    callback.m_collisionFilterGroup = kQueryGroup;
    callback.m_collisionFilterMask = maskGroups(mask);
    // The tunnel's broadphase offers colliders nearest first and stops past the closest hit.
    if (&space == &tunnelSpace) tunnelBroadphase.setSweepProgress(&callback.m_closestHitFraction);
    space.convexSweepTest(&probeShape, btTransform(btQuaternion::getIdentity(), from),
                          btTransform(btQuaternion::getIdentity(), to), callback);
    if (&space == &tunnelSpace) tunnelBroadphase.setSweepProgress(nullptr);
    SpaceHit result;
    if (callback.hasHit()) {
      result.object = callback.m_hitCollisionObject;
      result.fraction = callback.m_closestHitFraction;
      result.point = callback.m_hitPointWorld;
      result.normal = callback.m_hitNormalWorld;
    }
    return result;
  }

  // One cast's start in both frames, with the probe sized for it.
  struct Cast {
    btVector3 worldFrom;
    btVector3 tunnelFrom;
    btVector3 delta;  // the sweep
    float travel;
    bool sweeping;  // false: an overlap test only
    LayerMask mask;
  };

  std::optional<Cast> prepare(glm::vec3 origin, float radius, glm::vec3 direction, float maxDistance, LayerMask mask) {
    if (!finite(origin) || !finite(direction) || !std::isfinite(radius) ||
        !std::isfinite(maxDistance) || mask.empty()) {
      return std::nullopt;
    }
    probeShape.setUnscaledRadius(std::max(radius, kMinCastRadius));
    Cast cast{toBt(origin), toBt(origin), btVector3(0, 0, 0), std::max(maxDistance, 0.0f), false, mask};
    cast.tunnelFrom.setZ(static_cast<float>(static_cast<double>(origin.z) + tunnelOffset));
    const float length = glm::length(direction);
    cast.sweeping = length > 0.0f && cast.travel > 0.0f;
    if (cast.sweeping) cast.delta = toBt(direction * (cast.travel / length));
    return cast;
  }

  // Bullet's sweep reports a collider it starts inside only while moving into it, so overlaps
  // at the origin are tested first; they are the nearest hits possible.
  void overlaps(const Cast& cast, SpaceHit& tunnelHit, SpaceHit& worldHit) {
    tunnelHit = overlap(tunnelSpace, cast.tunnelFrom, cast.mask);
    worldHit = overlap(worldSpace, cast.worldFrom, cast.mask);
  }

  void sweeps(const Cast& cast, SpaceHit& tunnelHit, SpaceHit& worldHit) {
    if (tunnelHit.object || worldHit.object || !cast.sweeping) return;
    tunnelHit = sweep(tunnelSpace, cast.tunnelFrom, cast.tunnelFrom + cast.delta, cast.mask);
    worldHit = sweep(worldSpace, cast.worldFrom, cast.worldFrom + cast.delta, cast.mask);
  }

  // The nearer of the two spaces' hits (the tunnel's on a tie), or null.
  static const SpaceHit* nearest(const SpaceHit& tunnelHit, const SpaceHit& worldHit, bool& fromTunnel) {
    fromTunnel =
        tunnelHit.object &&
        (!worldHit.object || tunnelHit.fraction < worldHit.fraction ||
         (tunnelHit.fraction == worldHit.fraction && tunnelHit.overlapDistance <= worldHit.overlapDistance));
    const SpaceHit& best = fromTunnel ? tunnelHit : worldHit;
    return best.object ? &best : nullptr;
  }

  std::optional<SphereHit> sphereCast(glm::vec3 origin, float radius, glm::vec3 direction,
                                      float maxDistance, LayerMask mask) {
    const std::optional<Cast> cast = prepare(origin, radius, direction, maxDistance, mask);
    if (!cast) return std::nullopt;
    SpaceHit tunnelHit, worldHit;
    overlaps(*cast, tunnelHit, worldHit);
    sweeps(*cast, tunnelHit, worldHit);
    bool fromTunnel = false;
    const SpaceHit* best = nearest(tunnelHit, worldHit, fromTunnel);
    if (!best) return std::nullopt;
    const auto& slot = *static_cast<const ColliderSlot*>(best->object->getUserPointer());
    SphereHit hit;
    hit.collider = slot.id;
    hit.owner = slot.owner;
    hit.layer = slot.layer;
    hit.distance = best->fraction * cast->travel;
    hit.point = toGlm(best->point);
    if (fromTunnel) {
      hit.point.z = static_cast<float>(static_cast<double>(hit.point.z) - tunnelOffset);
    }
    hit.normal = toGlm(best->normal);
    return hit;
  }

  // What the overlap tests at a cast's origin would find, where the geometry settles it: the owner
  // of the collider Bullet would name as overlapped deepest, or that nothing overlaps. Every
  // collider that may overlap is kept as a contender; the answer stands when one overlaps past
  // doubt and every other contender is either clearly shallower or has the same owner and layer.
  struct QuickOverlap : btBroadphaseAabbCallback {
    struct Contender {
      const btCollisionObject* object;
      double gap;
    };
    static constexpr int kMaxContenders = 16;

    QuickOverlap(double sphereRadius, LayerMask mask) : radius(sphereRadius), groups(maskGroups(mask)) {}
    bool process(const btBroadphaseProxy* proxy) override {
      // As the contact test's own filter.
      if (!(proxy->m_collisionFilterGroup & groups) || !(kQueryGroup & proxy->m_collisionFilterMask)) return true;
      const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      const std::optional<double> gap = signedGap(*object, center, radius);
      if (!gap || count == kMaxContenders) {
        modelled = false;
      } else if (*gap <= kSettledBand) {
        contenders[static_cast<std::size_t>(count++)] = {object, *gap};
      }
      return true;
    }
    // The contender Bullet names deepest, or null for none; false when that is not settled.
    [[nodiscard]] bool settle(const btCollisionObject*& deepest) const {
      deepest = nullptr;
      if (!modelled) return false;
      const Contender* best = nullptr;
      for (int i = 0; i < count; ++i)
        if (!best || contenders[static_cast<std::size_t>(i)].gap < best->gap) best = &contenders[static_cast<std::size_t>(i)];
      if (!best) return true;
      if (best->gap >= -kSettledBand) return false;
      const auto& slot = *static_cast<const ColliderSlot*>(best->object->getUserPointer());
      for (int i = 0; i < count; ++i) {
        const Contender& c = contenders[static_cast<std::size_t>(i)];
        if (&c == best || c.gap - best->gap > 2.0 * kSettledBand) continue;
        const auto& other = *static_cast<const ColliderSlot*>(c.object->getUserPointer());
        if (other.owner != slot.owner || other.layer != slot.layer) return false;
      }
      deepest = best->object;
      return true;
    }
    btVector3 center{0, 0, 0};
    double radius;
    int groups;
    bool modelled = true;
    int count = 0;
    std::array<Contender, kMaxContenders> contenders{};
  };

  // Offers the quick test what one space's contact test would be offered.
  void quickOverlap(btCollisionWorld& space, const btVector3& origin, QuickOverlap& test) {
    if (space.getNumCollisionObjects() == 0) return;
    // The probe's own bounds, as Bullet's contact test takes them: the same colliders are offered.
    btVector3 lo, hi;
    probeShape.getAabb(btTransform(btQuaternion::getIdentity(), origin), lo, hi);
    test.center = origin;
    space.getBroadphase()->aabbTest(lo, hi, test);
  }

  std::optional<SphereReach> sphereReach(glm::vec3 origin, float radius, glm::vec3 direction, float maxDistance,
                                         LayerMask mask) {
    const std::optional<Cast> cast = prepare(origin, radius, direction, maxDistance, mask);
    if (!cast) return std::nullopt;
    SpaceHit tunnelHit, worldHit;
    QuickOverlap test(probeShape.getRadius(), mask);
    quickOverlap(tunnelSpace, cast->tunnelFrom, test);
    quickOverlap(worldSpace, cast->worldFrom, test);
    const btCollisionObject* deepest = nullptr;
    if (!test.settle(deepest)) {
      overlaps(*cast, tunnelHit, worldHit);
    } else if (deepest) {
      // Bullet's contact test names it (or one with the same owner and layer), at distance 0.
      const auto& slot = *static_cast<const ColliderSlot*>(deepest->getUserPointer());
      SpaceHit& hit = slot.frame == ColliderFrame::Tunnel ? tunnelHit : worldHit;
      hit.object = deepest;
      hit.fraction = 0.0f;
    }
    sweeps(*cast, tunnelHit, worldHit);
    bool fromTunnel = false;
    const SpaceHit* best = nearest(tunnelHit, worldHit, fromTunnel);
    if (!best) return std::nullopt;
    const auto& slot = *static_cast<const ColliderSlot*>(best->object->getUserPointer());
    return SphereReach{slot.owner, slot.layer, best->fraction * cast->travel};
  }

  PhysicsSettings settings;
  // Declared before the spaces that point at them, so they are destroyed after.
  std::vector<std::unique_ptr<ColliderSlot>> slots;
  std::vector<ColliderSlot*> freeSlots;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher;
  // The tunnel frame and the world frame each have their own broadphase and collision world.
  ZSortedBroadphase tunnelBroadphase;
  btDbvtBroadphase worldBroadphase;
  btCollisionWorld tunnelSpace;
  btCollisionWorld worldSpace;
  // The query sphere, reused so that a cast allocates nothing.
  btSphereShape probeShape;
  btCollisionObject probe;
  double tunnelOffset = 0.0;
  std::size_t liveColliders = 0;
  std::size_t tunnelColliders = 0;
  ColliderId nextId = 1;
};

}  // namespace detail

// --- Collider --------------------------------------------------------------------------------

Collider::Collider(detail::ColliderSlot* slot) : slot_(slot) { slot_->handle = this; }

Collider::Collider(Collider&& other) noexcept : slot_(other.slot_) {
  other.slot_ = nullptr;
  if (slot_) slot_->handle = this;
}

Collider& Collider::operator=(Collider&& other) noexcept {
  if (this != &other) {
    reset();
    slot_ = other.slot_;
    other.slot_ = nullptr;
    if (slot_) slot_->handle = this;
  }
  return *this;
}

Collider::~Collider() { reset(); }

void Collider::reset() {
  if (!slot_) return;
  slot_->impl->release(*slot_);
  slot_ = nullptr;
}

ColliderId Collider::id() const { return slot_ ? slot_->id : 0; }

void Collider::setPose(const Pose& worldPose) {
  if (!slot_) return;
  slot_->framePose = slot_->impl->toFrame(worldPose, slot_->frame);
  slot_->impl->place(*slot_);
}

Pose Collider::pose() const {
  return slot_ ? slot_->impl->toWorld(slot_->framePose, slot_->frame) : Pose{};
}

void Collider::setLayer(int layer) {
  checkLayer(layer);
  if (!slot_ || slot_->layer == layer) return;
  slot_->layer = layer;
  if (slot_->inWorld) slot_->object.getBroadphaseHandle()->m_collisionFilterGroup = layerGroup(layer);
}

int Collider::layer() const { return slot_ ? slot_->layer : 0; }

void Collider::setEnabled(bool enabled) {
  if (!slot_ || slot_->enabled == enabled) return;
  slot_->enabled = enabled;
  slot_->impl->updateMembership(*slot_);
}

bool Collider::enabled() const { return slot_ && slot_->enabled; }

void Collider::setOwner(ColliderOwner* owner) {
  if (slot_) slot_->owner = owner;
}

ColliderOwner* Collider::owner() const { return slot_ ? slot_->owner : nullptr; }

ColliderFrame Collider::frame() const { return slot_ ? slot_->frame : ColliderFrame::World; }

void Collider::setFrame(ColliderFrame frame) {
  if (!slot_ || slot_->frame == frame) return;
  detail::WorldImpl& impl = *slot_->impl;
  const Pose world = impl.toWorld(slot_->framePose, slot_->frame);
  impl.removeFromSpace(*slot_);
  if (slot_->frame == ColliderFrame::Tunnel) --impl.tunnelColliders;
  slot_->frame = frame;
  if (frame == ColliderFrame::Tunnel) ++impl.tunnelColliders;
  slot_->framePose = impl.toFrame(world, frame);
  impl.place(*slot_);
}

// --- PhysicsWorld ----------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(PhysicsSettings settings)
    : impl_(std::make_unique<detail::WorldImpl>(std::move(settings))) {}

PhysicsWorld::~PhysicsWorld() = default;

LayerTable& PhysicsWorld::layers() { return impl_->settings.layers; }
const LayerTable& PhysicsWorld::layers() const { return impl_->settings.layers; }

Collider PhysicsWorld::createCollider(const ColliderDesc& desc) {
  checkLayer(desc.layer);
  detail::ColliderSlot& slot = impl_->acquire();
  slot.shape = desc.shape;
  slot.frame = desc.frame;
  slot.framePose = impl_->toFrame(desc.pose, desc.frame);
  slot.layer = desc.layer;
  slot.enabled = desc.enabled;
  slot.owner = desc.owner;
  slot.id = impl_->nextId++;
  // A reused slot may hold another shape at the same scale: force a rebuild.
  slot.builtScale = glm::vec3(std::numeric_limits<float>::quiet_NaN());
  impl_->place(slot);
  ++impl_->liveColliders;
  if (slot.frame == ColliderFrame::Tunnel) ++impl_->tunnelColliders;
  return Collider(&slot);
}

std::size_t PhysicsWorld::colliderCount() const { return impl_->liveColliders; }

std::size_t PhysicsWorld::spareColliders() const { return impl_->freeSlots.size(); }

void PhysicsWorld::slideTunnel(float distance) {
  impl_->tunnelOffset += distance;
  // With nothing riding the tunnel the frame can start over for free.
  if (impl_->tunnelColliders == 0) {
    impl_->tunnelOffset = 0.0;
  } else if (std::abs(impl_->tunnelOffset) > impl_->settings.rebaseDistance) {
    impl_->rebaseTunnel();
  }
}

double PhysicsWorld::tunnelOffset() const { return impl_->tunnelOffset; }

std::optional<SphereHit> PhysicsWorld::sphereCast(glm::vec3 origin, float radius,
                                                  glm::vec3 direction, float maxDistance,
                                                  LayerMask mask) const {
  return impl_->sphereCast(origin, radius, direction, maxDistance, mask);
}

std::optional<SphereReach> PhysicsWorld::sphereReach(glm::vec3 origin, float radius, glm::vec3 direction,
                                                     float maxDistance, LayerMask mask) const {
  return impl_->sphereReach(origin, radius, direction, maxDistance, mask);
}

}  // namespace engine::physics

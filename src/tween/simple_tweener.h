#pragma once
// The tween registry: one scene component that advances every registered tween once per frame,
// after the ordinary components and before the followers.
//
// Reaching it. Every call names the scene: `SimpleTweener::AddTween<float>(scene(), getter,
// setter, 1.0f, 0.5f)` from inside any component, a static call like the rest of the game's
// façades. The first call for a scene creates a node "TweenHandler" with the tweener on it; the
// tweener is remembered per scene (not in one process-wide slot), so several scenes, one after
// another or side by side as in tests, each get their own and never see each other's tweens.
// When that node or component is destroyed, the next `AddTween` makes a fresh, empty one.
//
// Memory. Tweens live in the block pool (platform/core/block_pool.h), so starting one allocates nothing
// once the pool has warmed up.
//
// Ownership. The registry shares each tween with whoever keeps the returned pointer, so a caller
// may hold on to a tween after it completed (to read it, or to pass it to `RemoveTween`, which is
// then a no-op) without ever touching freed memory or, through a reused address, another tween.
// A callback that captures its own tween's pointer keeps that tween alive for as long as the
// tween keeps the callback: capture the owner (`this`) instead.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/block_pool.h"
#include "tween/tween.h"

namespace engine {
class Scene;
}

namespace Varnel::SimpleTween {

using TweenPtr = std::shared_ptr<Tween>;

class SimpleTweener final : public engine::ComponentOf<SimpleTweener> {
 public:
  static constexpr std::string_view kNodeName = "TweenHandler";

  SimpleTweener() = default;
  // A copy starts with an empty registry, as a freshly created tweener does.
  SimpleTweener(const SimpleTweener& other);
  ~SimpleTweener() override;

  // Creates a tween of T's kind from the value `getter` reads now to `end`, writes the start value
  // through `setter` at once, registers it and returns it for the chained setters. T must be
  // float, int, glm::vec2, glm::vec3 or Color; any other kind logs an error and returns null.
  // T is always named: `AddTween<float>(...)`, so a literal `1` never turns a fade into a counter.
  template <typename T>
  static TweenPtr AddTween(engine::Scene& scene, std::type_identity_t<Getter<T>> getter,
                           std::type_identity_t<Setter<T>> setter, std::type_identity_t<T> end,
                           float duration);
  // Cancels a tween without its callback; the target keeps the last value written. A null tween,
  // a finished one, one of another scene, or a scene with no live tweener is a no-op.
  static void RemoveTween(engine::Scene& scene, const TweenPtr& tween) { RemoveTween(scene, tween.get()); }
  static void RemoveTween(engine::Scene& scene, Tween* tween);
  static void RemoveTween(engine::Scene&, std::nullptr_t) {}

  // The scene's live tweener, or null when none was made yet or it has been destroyed.
  [[nodiscard]] static SimpleTweener* Find(const engine::Scene& scene);

  // One pass over the registry with this frame's scaled and unscaled delta times. Tweens added
  // during the pass are reached after the older ones and stepped with the same times.
  void Advance(float deltaTime, float unscaledDeltaTime);
  [[nodiscard]] std::size_t registeredCount() const;
  [[nodiscard]] bool isRegistered(const Tween* tween) const { return tween && tween->owner_ == this; }

  void Update() override;
  [[nodiscard]] int executionOrder() const override;
  [[nodiscard]] std::string_view typeName() const override { return "SimpleTweener"; }

  // The number of registered tweens after the last pass. Informational only.
  int activeTweens = 0;
  // Tweens registered since the tweener was made. Informational only.
  long tweensAdded = 0;

 private:
  static SimpleTweener& Obtain(engine::Scene& scene);
  static void ReportUnsupported(const std::string& typeName);
  static std::string DemangledName(const char* mangled);
  void Register(TweenPtr tween);
  void Unregister(Tween& tween);
  void RunOne(Tween& tween, float deltaTime, float unscaledDeltaTime);

  // Registration order, oldest first. During a pass, unregistered tweens stay in place (with no
  // owner) and are erased after it, so indices never shift under the walk.
  std::vector<TweenPtr> tweens_;
  bool walking_ = false;
};

template <typename T>
TweenPtr SimpleTweener::AddTween(engine::Scene& scene, std::type_identity_t<Getter<T>> getter,
                                 std::type_identity_t<Setter<T>> setter, std::type_identity_t<T> end,
                                 float duration) {
  SimpleTweener& tweener = Obtain(scene);
  TweenPtr tween;
  if constexpr (std::is_same_v<T, float>) {
    tween = std::allocate_shared<TweenFloat>(engine::PoolAllocator<TweenFloat>(), std::move(setter), getter(), end, duration);
  } else if constexpr (std::is_same_v<T, int>) {
    tween = std::allocate_shared<TweenInt>(engine::PoolAllocator<TweenInt>(), std::move(setter), getter(), end, duration);
  } else if constexpr (std::is_same_v<T, glm::vec2>) {
    tween = std::allocate_shared<TweenVector2>(engine::PoolAllocator<TweenVector2>(), std::move(setter), getter(), end, duration);
  } else if constexpr (std::is_same_v<T, glm::vec3>) {
    tween = std::allocate_shared<TweenVector3>(engine::PoolAllocator<TweenVector3>(), std::move(setter), getter(), end, duration);
  } else if constexpr (std::is_same_v<T, Color>) {
    tween = std::allocate_shared<TweenColor>(engine::PoolAllocator<TweenColor>(), std::move(setter), getter(), end, duration);
  } else {
    ReportUnsupported(DemangledName(typeid(T).name()));
    return nullptr;
  }
  tweener.Register(tween);
  return tween;
}

}  // namespace Varnel::SimpleTween

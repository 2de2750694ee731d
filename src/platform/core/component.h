#pragma once
// Scene components: behaviour attached to a node, stepped by the scene in a fixed order.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/core/method_table.h"
#include "platform/core/object.h"

namespace engine {

class Node;
class Scene;
class Routine;
struct Time;

// Maps originals to copies while a node tree is copied, so components can re-point references
// into their own subtree.
class CloneMap {
 public:
  void add(const void* original, void* copy) { map_[original] = copy; }
  template <typename T>
  [[nodiscard]] T* remap(T* original) const {
    auto it = map_.find(original);
    return it == map_.end() ? original : static_cast<T*>(it->second);
  }

 private:
  std::unordered_map<const void*, void*> map_;
};

// Execution-order values used by the game; lower runs first, equal values run in creation order.
namespace order {
inline constexpr int kLevel = -200;
inline constexpr int kGame = -100;
inline constexpr int kDefault = 0;
inline constexpr int kTweens = 100;
inline constexpr int kFollowers = 200;
}  // namespace order

class Component : public Object {
 public:
  Component() = default;
  Component(const Component& other) : Object(other), enabled_(other.enabled_) {}
  Component& operator=(const Component&) = delete;
  ~Component() override;

  [[nodiscard]] Node& node() const { return *node_; }
  [[nodiscard]] Scene& scene() const;
  [[nodiscard]] const Time& time() const;
  [[nodiscard]] bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  [[nodiscard]] bool isActiveAndEnabled() const;

  // Delayed calls by name, on the game clock; a call never runs in the frame that scheduled it.
  void invoke(std::string_view method, float delaySeconds);
  void cancelInvoke(std::string_view method);
  void cancelInvoke();
  [[nodiscard]] bool isInvoking(std::string_view method) const;
  // Runs a routine owned by this component; it dies with the component.
  void startRoutine(Routine routine);
  void stopAllRoutines();

  // The class's methods callable by name (delayed calls, messages).
  [[nodiscard]] virtual const MethodTable& methods() const;
  [[nodiscard]] virtual int executionOrder() const { return order::kDefault; }
  // A copy of this component's scene values, for copying node trees.
  [[nodiscard]] virtual std::unique_ptr<Component> clone() const = 0;
  virtual void remapReferences(const CloneMap&) {}
  [[nodiscard]] virtual std::string_view typeName() const { return "Component"; }

  // Steps.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 private:
  friend class Node;
  friend class Scene;
  Node* node_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable ran without a matching OnDisable
  long sequence_ = 0;
};

// Gives a component class its copy step: `class Rotator : public ComponentOf<Rotator>`.
template <typename Derived, typename Base = Component>
class ComponentOf : public Base {
 public:
  using Base::Base;
  [[nodiscard]] std::unique_ptr<Component> clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
};

}  // namespace engine

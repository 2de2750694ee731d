#pragma once
// Scene nodes: a named transform in a tree, owning its children and its components.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"

namespace engine {

class Component;
class Scene;

class Node final : public Object {
 public:
  // A name is shared, read-only, by the copies of its node: the tunnel's blocks are copied by the
  // hundred, and a copy then takes no storage for its name.
  using SharedName = std::shared_ptr<const std::string>;
  Node(Scene& scene, std::string name);
  Node(Scene& scene, SharedName name);
  ~Node() override;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  [[nodiscard]] Scene& scene() const { return *scene_; }
  [[nodiscard]] const std::string& name() const { return *name_; }
  void setName(std::string name) { name_ = shareName(std::move(name)); }
  [[nodiscard]] int layer() const { return layer_; }
  void setLayer(int layer) { layer_ = layer; }

  // Activation. Creation steps of components run the first time their node is active in the
  // hierarchy; enable/disable steps follow every change.
  [[nodiscard]] bool activeSelf() const { return active_; }
  // Kept up to date as nodes are switched, moved and destroyed: components ask it every step.
  [[nodiscard]] bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);

  // Tree.
  [[nodiscard]] Node* parent() const { return parent_; }
  // Pooled lists: nodes copied with the tunnel's blocks reuse the lists of those destroyed.
  using Children = std::vector<std::unique_ptr<Node>, PoolAllocator<std::unique_ptr<Node>>>;
  using Components = std::vector<std::unique_ptr<Component>, PoolAllocator<std::unique_ptr<Component>>>;
  [[nodiscard]] const Children& children() const { return children_; }
  [[nodiscard]] std::size_t childCount() const { return children_.size(); }
  [[nodiscard]] Node* child(std::size_t index) const { return children_.at(index).get(); }
  Node* addChild(std::string name);
  // Moves this node under `newParent` (null: the scene root), keeping its local transform.
  void setParent(Node* newParent);
  [[nodiscard]] std::size_t siblingIndex() const;
  void setSiblingIndex(std::size_t index);
  // A child path below this node: "Panel/StartButton". Inactive nodes are found too.
  [[nodiscard]] Node* find(std::string_view path) const;
  // Depth-first search of this subtree (this node included) by name.
  [[nodiscard]] Node* findInDescendants(std::string_view name);
  [[nodiscard]] std::string path() const;
  [[nodiscard]] bool isDescendantOf(const Node* ancestor) const;

  // Local transform.
  [[nodiscard]] const glm::vec3& localPosition() const { return localPosition_; }
  void setLocalPosition(const glm::vec3& p) {
    localPosition_ = p;
    moved();
  }
  [[nodiscard]] const glm::quat& localRotation() const { return localRotation_; }
  void setLocalRotation(const glm::quat& q) {
    localRotation_ = q;
    moved();
  }
  [[nodiscard]] glm::vec3 localEulerAngles() const;       // degrees
  void setLocalEulerAngles(const glm::vec3& degrees);     // z, then x, then y
  [[nodiscard]] const glm::vec3& localScale() const { return localScale_; }
  void setLocalScale(const glm::vec3& s) {
    localScale_ = s;
    moved();
  }

  // World transform, computed through the parents. The world matrix is kept until any node of
  // the scene moves, so a burst of particles or a block's colliders reading it in a row compute
  // their parents' product once.
  [[nodiscard]] glm::mat4 localMatrix() const;
  [[nodiscard]] glm::mat4 localToWorld() const;
  [[nodiscard]] glm::vec3 position() const;
  void setPosition(const glm::vec3& world);
  [[nodiscard]] glm::quat rotation() const;
  void setRotation(const glm::quat& world);
  [[nodiscard]] glm::vec3 eulerAngles() const;
  void setEulerAngles(const glm::vec3& degrees);
  [[nodiscard]] glm::vec3 lossyScale() const;
  [[nodiscard]] glm::vec3 transformPoint(const glm::vec3& local) const;
  [[nodiscard]] glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
  [[nodiscard]] glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
  [[nodiscard]] glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }

  // Components.
  template <typename T, typename... Args>
  T* addComponent(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = owned.get();
    attach(std::move(owned));
    return raw;
  }
  template <typename T>
  [[nodiscard]] T* getComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && c->alive()) return t;
    return nullptr;
  }
  // Calls fn(T&) on each live component of type T, without gathering them into a list first.
  // By index: fn may add components (they are left out), and none is removed before the node goes.
  template <typename T, typename Fn>
  void forEachComponent(Fn&& fn) const {
    const std::size_t count = components_.size();
    for (std::size_t i = 0; i < count; ++i)
      if (auto* t = dynamic_cast<T*>(components_[i].get()); t && components_[i]->alive()) fn(*t);
  }
  template <typename T>
  [[nodiscard]] std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && c->alive()) out.push_back(t);
    return out;
  }
  // This node first, then its descendants depth first.
  template <typename T>
  [[nodiscard]] T* getComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (const auto& c : children_)
      if (auto* t = c->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <typename T>
  void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && c->alive()) out.push_back(t);
    for (const auto& c : children_) c->getComponentsInChildren<T>(out, includeInactive);
  }
  [[nodiscard]] const Components& components() const { return components_; }
  Component* attach(std::unique_ptr<Component> component);

  // Calls the method `name` on every component of this node whose class names it.
  // Returns whether any component had it.
  bool sendMessage(std::string_view method, const std::string* arg = nullptr);

 private:
  friend class Scene;
  void propagateActivation(bool nowActive);
  void markSubtreeDestroyed();
  // Works activeInHierarchy out again from this node's own state and its parent's, and down the
  // subtree where it changed.
  void refreshActiveInHierarchy();
  // Any transform or parent changed: every kept world matrix of the scene is out of date.
  void moved() { ++*transformEpoch_; }

  Scene* scene_;
  std::uint64_t* transformEpoch_;  // the scene's count of transform changes
  static SharedName shareName(std::string name) {
    return std::allocate_shared<const std::string>(PoolAllocator<char>(), std::move(name));
  }
  SharedName name_;
  bool active_ = true;
  int layer_ = 0;
  bool pendingDestroy_ = false;
  bool activeInHierarchy_ = false;  // active, alive, and so is every ancestor up to the root
  Node* parent_ = nullptr;
  Children children_;
  Components components_;
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};
  mutable glm::mat4 world_{1.0f};
  mutable std::uint64_t worldEpoch_ = 0;  // the scene's count when world_ was computed; 0: never
};

}  // namespace engine

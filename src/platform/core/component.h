#pragma once
// Scene components: behaviour attached to a node, stepped by the scene in a fixed order.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/method_table.h"
#include "platform/core/object.h"

namespace engine {

class Node;
class Scene;
class Routine;
struct Time;

// Maps originals to copies while a node tree is copied, so components can re-point references
// into their own subtree. A sorted list rather than a hash map: the scene keeps one and reuses its
// room, so copying allocates nothing for it.
class CloneMap {
 public:
  void add(const void* original, void* copy) {
    const auto at = lowerBound(original);
    if (at != pairs_.end() && at->first == original) at->second = copy;
    else pairs_.insert(at, {original, copy});
  }
  template <typename T>
  [[nodiscard]] T* remap(T* original) const {
    const auto at = lowerBound(original);
    return at == pairs_.end() || at->first != original ? original : static_cast<T*>(at->second);
  }
  void clear() { pairs_.clear(); }

 private:
  using Pair = std::pair<const void*, void*>;
  [[nodiscard]] std::vector<Pair>::const_iterator lowerBound(const void* original) const {
    return std::lower_bound(pairs_.begin(), pairs_.end(), original,
                            [](const Pair& p, const void* o) { return std::less<const void*>()(p.first, o); });
  }
  [[nodiscard]] std::vector<Pair>::iterator lowerBound(const void* original) {
    return std::lower_bound(pairs_.begin(), pairs_.end(), original,
                            [](const Pair& p, const void* o) { return std::less<const void*>()(p.first, o); });
  }
  std::vector<Pair> pairs_;
};

// Execution order: lower runs first, equal values run in creation order. The frame steps the level
// manager (it moves the tunnel), then the game manager and the autoplay bot (they read the moved
// tunnel), then everything else, then the tweens and the UI animations, then the followers (the
// camera rig and what rides on the ball, once the ball has moved).
namespace order {
inline constexpr int kLevel = -200;
inline constexpr int kGame = -100;
inline constexpr int kDefault = 0;
inline constexpr int kTweens = 100;
inline constexpr int kFollowers = 200;

struct Entry {
  std::string_view component;  // the class's typeName()
  int value;
};

// Every component class and its execution order, by value. A class off kDefault returns its entry
// through of(); tests/game/execution_order_test.cpp checks the rest against the real game scene.
inline constexpr Entry kTable[] = {
    {"LevelManager", kLevel},
    {"GameManager", kGame},
    {"Autoplay", kGame + 10},
    // kDefault: the game.
    {"ContinueMenu", kDefault},
    {"CrashBurst", kDefault},
    {"Crystal", kDefault},
    {"CrystalReadout", kDefault},
    {"CrystalSpawner", kDefault},
    {"GameData", kDefault},
    {"HostOverlayView", kDefault},
    {"HUD", kDefault},
    {"InfoPopup", kDefault},
    {"Language", kDefault},
    {"LanguageManager", kDefault},
    {"LevelBlock", kDefault},
    {"LevelSection", kDefault},
    {"MainMenuAnim", kDefault},
    {"Markets", kDefault},
    {"MenuNavigator", kDefault},
    {"MenuScreen", kDefault},
    {"MenuSystem", kDefault},
    {"ParticleTurbulence", kDefault},
    {"PlayerBallLook", kDefault},
    {"PlayerControl", kDefault},
    {"RecordReadout", kDefault},
    {"Pulser", kDefault},
    {"RestartMenu", kDefault},
    {"Rotator", kDefault},
    {"RunCrystals", kDefault},
    {"SectionBreak", kDefault},
    {"SettingsMenu", kDefault},
    {"ShopMenu", kDefault},
    {"Slider", kDefault},
    {"SoundManager", kDefault},
    {"SwitchInsideOutside", kDefault},
    {"TemplateLibrary", kDefault},
    {"Users", kDefault},
    {"WatchRecordRun", kDefault},
    {"buttonPressAnim", kDefault},
    {"shopItemView", kDefault},
    // kDefault: the engine.
    {"Button", kDefault},
    {"Camera", kDefault},
    {"Canvas", kDefault},
    {"ClickTarget", kDefault},
    {"ColliderComponent", kDefault},
    {"EventSystem", kDefault},
    {"Image", kDefault},
    {"InputField", kDefault},
    {"Light", kDefault},
    {"MeshRenderer", kDefault},
    {"ParticleSystem", kDefault},
    {"RectTransform", kDefault},
    {"Slider", kDefault},
    {"Text", kDefault},
    {"Toggle", kDefault},
    {"TrailRenderer", kDefault},
    {"UIGroup", kDefault},
    // After the frame's own steps.
    {"SimpleTweener", kTweens},
    {"UIAnimator", kTweens + 10},
    {"CameraLookAhead", kFollowers},
    {"PositionInTunnel", kFollowers},
    {"CameraShake", kFollowers + 1},
};

// The entry of the class named `component`, or null.
[[nodiscard]] constexpr const Entry* find(std::string_view component) {
  for (const Entry& e : kTable)
    if (e.component == component) return &e;
  return nullptr;
}
// The value of the class named `component`, at compile time: a name not in the table does not build.
// (No pointer test here: g++ with -fsanitize=undefined cannot evaluate one at compile time.)
consteval int of(std::string_view component) {
  for (const Entry& e : kTable)
    if (e.component == component) return e.value;
  throw "a component class missing from engine::order::kTable";
}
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
  // Work a copy may do once it is built and before it is placed (Scene::prepareCopy, which
  // instantiate goes through too), where nobody can see it: the copy is not in the scene yet and
  // none of its steps has run. Copies made ahead of need do it in the quiet frame that makes them.
  virtual void OnPreparedAhead() {}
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

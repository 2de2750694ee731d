#pragma once
// The scene: owns the node tree and drives every component step in the frame order of the design.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/input.h"
#include "platform/core/main_thread_queue.h"
#include "platform/core/node.h"
#include "platform/core/random.h"
#include "platform/core/routine_runner.h"
#include "platform/core/system.h"
#include "platform/core/time.h"

namespace engine {

class Scene {
 public:
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // Tree. Nodes made before `start()` wait for it to run their creation steps.
  [[nodiscard]] Node& root() { return *root_; }
  Node* createNode(std::string name, Node* parent = nullptr);
  // A copy made ahead of need: built and wired, but not yet part of the scene (none of its
  // components is registered or has run a step). Placing it later does only the part of a copy
  // that belongs to that moment, so the result is the same as copying then.
  class PreparedCopy {
   public:
    PreparedCopy() = default;
    [[nodiscard]] bool empty() const { return root_ == nullptr; }
    // Whether its components have done the work they may do before placing (OnPreparedAhead).
    [[nodiscard]] bool finished() const { return finished_; }

   private:
    friend class Scene;
    std::unique_ptr<Node> root_;
    std::vector<Component*, PoolAllocator<Component*>> components_;
    bool finished_ = false;
  };
  // Copies `original` and its subtree with every component under `parent` (null: the root).
  Node* instantiate(const Node& original, Node* parent = nullptr);
  // instantiate() in two halves: the copying, then the placing (registration and creation steps).
  // Unless `finish` is false, its components' work before placing is done too; otherwise it is
  // left to finishCopy, so a copy made ahead can spread over two quiet frames.
  [[nodiscard]] PreparedCopy prepareCopy(const Node& original, bool finish = true);
  void finishCopy(PreparedCopy& copy);
  Node* place(PreparedCopy copy, Node* parent = nullptr);
  // Removes the node and its subtree at the end of the frame; it stops receiving steps at once.
  void destroy(Node* node);
  void destroy(Component* component);
  // Depth first from the root, inactive nodes included; `path` may continue as a child path.
  [[nodiscard]] Node* findNode(std::string_view path) const;
  template <typename T>
  [[nodiscard]] T* findComponent(bool includeInactive = false) const {
    for (Component* c : all_)
      if (auto* t = dynamic_cast<T*>(c); t && c->alive() && (includeInactive || c->isActiveAndEnabled()))
        return t;
    return nullptr;
  }
  // findComponents() without the list: fn(T&) on each, in creation order (components made by fn
  // are left out).
  template <typename T, typename Fn>
  void forEachComponent(Fn&& fn, bool includeInactive = false) const {
    const std::size_t count = all_.size();
    for (std::size_t i = 0; i < count; ++i)
      if (auto* t = dynamic_cast<T*>(all_[i]); t && all_[i]->alive() && (includeInactive || all_[i]->isActiveAndEnabled()))
        fn(*t);
  }
  template <typename T>
  [[nodiscard]] std::vector<T*> findComponents(bool includeInactive = false) const {
    std::vector<T*> out;
    for (Component* c : all_)
      if (auto* t = dynamic_cast<T*>(c); t && c->alive() && (includeInactive || c->isActiveAndEnabled()))
        out.push_back(t);
    return out;
  }

  // Runs the creation steps of every active component made so far, in creation order. The start
  // steps follow at the beginning of the first frame.
  void start();
  [[nodiscard]] bool started() const { return started_; }
  // One frame of `realDeltaSeconds` (steps 2 to 7 of the frame order; the caller feeds input
  // before and renders in `onRender`).
  void frame(float realDeltaSeconds);
  std::function<void()> onRender;

  // Clocks and the time scale.
  [[nodiscard]] const Time& time() const { return time_; }
  void setTimeScale(float scale) { time_.timeScale = scale < 0.0f ? 0.0f : scale; }
  [[nodiscard]] float timeScale() const { return time_.timeScale; }

  [[nodiscard]] InputState& input() { return input_; }
  [[nodiscard]] Random& random() { return random_; }
  [[nodiscard]] MainThreadQueue& mainThread() { return queue_; }

  // Services owned by the application (store, audio, physics, host...), found by type.
  template <typename T>
  void provide(T* service) {
    for (auto& s : services_)
      if (s.type == std::type_index(typeid(T))) {
        s.pointer = const_cast<void*>(static_cast<const void*>(service));
        return;
      }
    services_.push_back({std::type_index(typeid(T)), const_cast<void*>(static_cast<const void*>(service))});
  }
  template <typename T>
  [[nodiscard]] T* service() const {
    for (const auto& s : services_)
      if (s.type == std::type_index(typeid(T))) return static_cast<T*>(s.pointer);
    return nullptr;
  }
  void addSystem(System* system) { systems_.push_back(system); }
  void removeSystem(System* system) { std::erase(systems_, system); }

  // Delayed calls by name.
  void invoke(Component& target, std::string_view method, float delaySeconds);
  void cancelInvoke(const Component& target, std::string_view method);
  [[nodiscard]] bool isInvoking(const Component& target, std::string_view method) const;
  // Calls `method` on the components of the node at `path`; false when nothing took it.
  bool sendMessage(std::string_view path, std::string_view method, const std::string* arg = nullptr);

  RoutineRunner& routines() { return routines_; }

  // Runs one step of a component and keeps the game going when it throws.
  template <typename F>
  void guarded(Component& c, const char* step, F&& f);

  // Told of each component step before it runs ("its frame step", "its late frame step", ...), so
  // a test can watch the execution order of a real frame. None by default.
  using StepObserver = std::function<void(const Component&, const char* step)>;
  void observeSteps(StepObserver observer) { stepObserver_ = std::move(observer); }
  // Told as each step returns, so a profiler can time steps (nested ones included). None by default.
  void observeStepEnds(StepObserver observer) { stepEndObserver_ = std::move(observer); }

 private:
  friend class Node;
  friend class Component;
  void registerComponent(Component& c);
  void unregisterComponent(Component& c);
  void awaken(Component& c);
  void enableStep(Component& c);
  void disableStep(Component& c);
  void runDelayedCalls();
  void flushDestroyed();
  void sortSteppedIfNeeded();
  Node* instantiateInto(const Node& original, Node* parent, CloneMap& map,
                        std::vector<Component*, PoolAllocator<Component*>>& copies);
  CloneMap cloneMap_;
  bool copying_ = false;

  struct DelayedCall {
    Handle<Component> target;
    const Component* targetRaw;
    // The target's method table holds the name; only a name it does not know is copied here.
    std::string_view tableName;
    std::string unknownName;
    float due;
    long scheduledFrame;
    long sequence;  // keeps calls due at the same time in the order they were made
    [[nodiscard]] std::string_view method() const { return unknownName.empty() ? tableName : unknownName; }
  };
  struct ServiceEntry {
    std::type_index type;
    void* pointer;
  };

  std::unique_ptr<Node> root_;
  Time time_;
  InputState input_;
  Random random_;
  MainThreadQueue queue_;
  RoutineRunner routines_;
  std::vector<ServiceEntry> services_;
  std::vector<System*> systems_;
  std::vector<Component*> all_;      // creation order
  // The components whose enable step stands, in execution order, then creation order.
  std::vector<Component*> stepped_;
  static bool stepsBefore(const Component* a, const Component* b);
  std::vector<Component*> walk_;     // reused snapshot of stepped_ for one pass
  bool steppedDirty_ = false;
  std::vector<DelayedCall> delayed_;
  std::vector<DelayedCall> dueNow_;
  std::vector<Node*> destroyNodes_;
  std::vector<Component*> destroyComponents_;
  // The lists being flushed; kept between frames so destroying does not allocate.
  std::vector<Node*> flushingNodes_;
  std::vector<Component*> flushingComponents_;
  // Node::propagateActivation's snapshots, stacked.
  std::vector<Component*> activationComponents_;
  std::vector<Node*> activationNodes_;
  long nextSequence_ = 0;
  // Bumped by every transform or parent change; nodes keep their world matrix while it stands.
  std::uint64_t transformEpoch_ = 1;
  long nextDelayedCall_ = 0;
  bool started_ = false;
  StepObserver stepObserver_;
  StepObserver stepEndObserver_;
};

// A stock of copies of one template made ahead of need, in frames with time to spare, and placed
// when one is wanted. Copying a component that holds one leaves the copy's stock empty: copies
// made ahead belong to the holder they were made for.
class ReadyCopies {
 public:
  ReadyCopies() = default;
  ReadyCopies(const ReadyCopies&) {}
  ReadyCopies& operator=(const ReadyCopies&) { return *this; }
  ReadyCopies(ReadyCopies&&) noexcept = default;
  ReadyCopies& operator=(ReadyCopies&&) noexcept = default;

  [[nodiscard]] std::size_t size() const { return copies_.size(); }
  void reserve(std::size_t n) { copies_.reserve(n); }
  void prepare(Scene& scene, const Node& original, bool finish = true) {
    copies_.push_back(scene.prepareCopy(original, finish));
  }
  // Finishes one copy prepared without finishing; whether there was one.
  bool finishOne(Scene& scene) {
    for (Scene::PreparedCopy& copy : copies_)
      if (!copy.finished()) {
        scene.finishCopy(copy);
        return true;
      }
    return false;
  }
  // A copy made ahead, or a fresh copy of `original` when none waits, placed under `parent`; its
  // creation steps run now either way.
  Node* place(Scene& scene, const Node& original, Node* parent) {
    if (copies_.empty()) return scene.instantiate(original, parent);
    Node* placed = scene.place(std::move(copies_.back()), parent);
    copies_.pop_back();
    return placed;
  }

 private:
  std::vector<Scene::PreparedCopy> copies_;
};

}  // namespace engine

#include "platform/core/scene_inl.h"

#include "platform/core/scene.h"

#include <algorithm>

#include "platform/core/log.h"

namespace engine {

Scene::Scene() : root_(std::make_unique<Node>(*this, "")) {
  root_->refreshActiveInHierarchy();
  RoutineRunner::setClock(&time_);
  // Room for what a frame usually schedules and destroys, so those frames do not allocate.
  delayed_.reserve(32);
  dueNow_.reserve(32);
  destroyNodes_.reserve(64);
  destroyComponents_.reserve(64);
  flushingNodes_.reserve(64);
  flushingComponents_.reserve(64);
  activationComponents_.reserve(256);
  activationNodes_.reserve(256);
}

Scene::~Scene() {
  // Every live component gets its disable and destruction steps, as when a scene unloads.
  if (root_) {
    for (auto& child : root_->children_) destroy(child.get());
    flushDestroyed();
  }
  RoutineRunner::setClock(nullptr);
}

Node* Scene::createNode(std::string name, Node* parent) {
  if (!parent) parent = root_.get();
  auto node = std::make_unique<Node>(*this, std::move(name));
  Node* raw = node.get();
  raw->parent_ = parent;
  parent->children_.push_back(std::move(node));
  raw->refreshActiveInHierarchy();
  return raw;
}

Node* Scene::instantiateInto(const Node& original, Node* parent, CloneMap& map,
                             std::vector<Component*, PoolAllocator<Component*>>& copies) {
  auto node = std::make_unique<Node>(*this, original.name_);
  Node* raw = node.get();
  raw->active_ = original.active_;
  raw->layer_ = original.layer_;
  raw->localPosition_ = original.localPosition_;
  raw->localRotation_ = original.localRotation_;
  raw->localScale_ = original.localScale_;
  raw->parent_ = parent;
  if (parent) parent->children_.push_back(std::move(node));
  map.add(&original, raw);
  raw->components_.reserve(original.components_.size());
  raw->children_.reserve(original.children_.size());
  for (const auto& c : original.components_) {
    if (!c->alive()) continue;
    auto copy = c->clone();
    Component* craw = copy.get();
    craw->node_ = raw;
    raw->components_.push_back(std::move(copy));
    map.add(c.get(), craw);
    copies.push_back(craw);
  }
  for (const auto& child : original.children_)
    if (child->alive()) instantiateInto(*child, raw, map, copies);
  if (!parent) node.release();  // owned by the caller
  return raw;
}

Node* Scene::instantiate(const Node& original, Node* parent) { return place(prepareCopy(original), parent); }

namespace {
std::size_t liveComponentsIn(const Node& n) {
  std::size_t count = 0;
  for (const auto& c : n.components())
    if (c->alive()) ++count;
  for (const auto& child : n.children())
    if (child->alive()) count += liveComponentsIn(*child);
  return count;
}
}  // namespace

Scene::PreparedCopy Scene::prepareCopy(const Node& original, bool finish) {
  // The scene's map keeps its room from one copy to the next; a copy made from within a copy's
  // steps (none is, but nothing forbids it) gets one of its own.
  CloneMap local;
  CloneMap& map = copying_ ? local : cloneMap_;
  const bool outermost = !copying_;
  copying_ = true;
  map.clear();
  PreparedCopy copy;
  copy.components_.reserve(liveComponentsIn(original));
  // Built detached so no creation step runs before the whole copy and its references exist.
  copy.root_.reset(instantiateInto(original, nullptr, map, copy.components_));
  for (Component* c : copy.components_) c->remapReferences(map);
  if (finish) finishCopy(copy);
  if (outermost) copying_ = false;
  return copy;
}

void Scene::finishCopy(PreparedCopy& copy) {
  if (copy.finished_) return;
  copy.finished_ = true;
  for (Component* c : copy.components_) c->OnPreparedAhead();
}

Node* Scene::place(PreparedCopy copy, Node* parent) {
  if (copy.empty()) return nullptr;
  if (!parent) parent = root_.get();
  for (Component* c : copy.components_) registerComponent(*c);
  Node* raw = copy.root_.get();
  raw->parent_ = parent;
  raw->moved();
  parent->children_.push_back(std::move(copy.root_));
  raw->refreshActiveInHierarchy();
  if (started_ && raw->activeInHierarchy()) raw->propagateActivation(true);
  return raw;
}

void Scene::destroy(Node* node) {
  if (!node || node == root_.get() || node->pendingDestroy_) return;
  node->markSubtreeDestroyed();
  destroyNodes_.push_back(node);
}

void Scene::destroy(Component* component) {
  if (!component || !component->alive()) return;
  component->markDestroyed();
  destroyComponents_.push_back(component);
}

Node* Scene::findNode(std::string_view path) const {
  const auto slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  Node* found = nullptr;
  for (const auto& child : root_->children_)
    if ((found = child->findInDescendants(first))) break;
  if (!found || slash == std::string_view::npos) return found;
  return found->find(path.substr(slash + 1));
}

void Scene::registerComponent(Component& c) {
  c.sequence_ = nextSequence_++;
  all_.push_back(&c);
}

bool Scene::stepsBefore(const Component* a, const Component* b) {
  const int oa = a->executionOrder(), ob = b->executionOrder();
  return oa != ob ? oa < ob : a->sequence_ < b->sequence_;
}

void Scene::awaken(Component& c) {
  if (c.awoken_ || !c.alive()) return;
  c.awoken_ = true;
  // A class's table of methods by name is built on first use: now, rather than inside the
  // first frame that calls one by name.
  (void)c.methods();
  guarded(c, "its creation step", [&] { c.Awake(); });
}

void Scene::enableStep(Component& c) {
  if (c.enabledCalled_ || !c.alive()) return;
  c.enabledCalled_ = true;
  // Only enabled components are walked: a level's many inactive templates cost a frame nothing,
  // and copying a block in does not shift them all.
  stepped_.insert(std::upper_bound(stepped_.begin(), stepped_.end(), &c, stepsBefore), &c);
  guarded(c, "its enable step", [&] { c.OnEnable(); });
}

void Scene::disableStep(Component& c) {
  if (!c.enabledCalled_) return;
  c.enabledCalled_ = false;
  if (auto it = std::lower_bound(stepped_.begin(), stepped_.end(), &c, stepsBefore); it != stepped_.end() && *it == &c)
    stepped_.erase(it);
  guarded(c, "its disable step", [&] { c.OnDisable(); });
}

void Scene::start() {
  if (started_) return;
  started_ = true;
  RoutineRunner::setClock(&time_);
  std::vector<Component*> snapshot = all_;
  for (Component* c : snapshot) {
    if (!c->alive() || !c->node_->activeInHierarchy()) continue;
    awaken(*c);
    if (c->enabled_ && c->alive() && c->node_->activeInHierarchy()) enableStep(*c);
  }
}

void Scene::frame(float realDeltaSeconds) {
  if (!started_) start();
  RoutineRunner::setClock(&time_);
  // Counted at the start, so work scheduled during frame N or between N and N+1 can say "not
  // before frame N+1" the same way.
  ++time_.frameCount;
  time_.requestedDeltaTime = realDeltaSeconds;
  // 1. Input events queued since the last frame become this frame's state.
  input_.beginFrame();
  for (System* s : systems_) s->beforeFrame(*this);
  // 2. Work handed over by foreign threads.
  queue_.drain();

  // 3. Time, start steps, then the physics steps the accumulator holds.
  const float unscaled = std::clamp(realDeltaSeconds, 0.0f, Time::kMaximumDeltaTime);
  time_.unscaledDeltaTime = unscaled;
  time_.deltaTime = unscaled * time_.timeScale;
  time_.time += time_.deltaTime;
  time_.unscaledTime += unscaled;
  time_.realtimeSinceStartup += std::max(realDeltaSeconds, 0.0f);
  time_.fixedAccumulator = std::min(time_.fixedAccumulator + time_.deltaTime, Time::kMaximumDeltaTime);

  // stepped_ holds the components whose enable step stands (enabledCalled_), so inactive ones
  // cost a pass nothing; the test stays for those disabled during the pass.
  walk_.assign(stepped_.begin(), stepped_.end());
  for (Component* c : walk_)
    if (c->enabledCalled_ && !c->started_ && c->isActiveAndEnabled()) {
      c->started_ = true;
      guarded(*c, "its start step", [&] { c->Start(); });
    }

  if (time_.timeScale > 0.0f) {
    const float frameDelta = time_.deltaTime;
    while (time_.fixedAccumulator >= time_.fixedDeltaTime) {
      time_.fixedAccumulator -= time_.fixedDeltaTime;
      time_.inFixedStep = true;
      time_.deltaTime = time_.fixedDeltaTime;
      for (System* s : systems_) s->beforeFixedStep(*this);
      walk_.assign(stepped_.begin(), stepped_.end());
      for (Component* c : walk_)
        if (c->started_ && c->enabledCalled_ && c->isActiveAndEnabled())
          guarded(*c, "its physics step", [&] { c->FixedUpdate(); });
      time_.inFixedStep = false;
      time_.deltaTime = frameDelta;
    }
  }

  // 4. Frame steps in execution order.
  walk_.assign(stepped_.begin(), stepped_.end());
  for (Component* c : walk_)
    if (c->started_ && c->enabledCalled_ && c->isActiveAndEnabled()) guarded(*c, "its frame step", [&] { c->Update(); });
  for (System* s : systems_) s->afterUpdate(*this);

  // 5. Delayed calls that are due, then routines that can resume.
  runDelayedCalls();
  routines_.resume(time_);

  // 6. Late frame steps.
  walk_.assign(stepped_.begin(), stepped_.end());
  for (Component* c : walk_)
    if (c->started_ && c->enabledCalled_ && c->isActiveAndEnabled())
      guarded(*c, "its late frame step", [&] { c->LateUpdate(); });
  for (System* s : systems_) s->afterLateUpdate(*this);

  // 7. Rendering, then deferred destruction.
  if (onRender) onRender();
  flushDestroyed();
}

void Scene::invoke(Component& target, std::string_view method, float delaySeconds) {
  DelayedCall call{Handle<Component>(&target), &target, target.methods().storedName(method), {},
                   time_.time + std::max(delaySeconds, 0.0f), time_.frameCount, nextDelayedCall_++};
  if (call.tableName.empty()) call.unknownName = method;  // warned about when it falls due
  delayed_.push_back(std::move(call));
}

void Scene::cancelInvoke(const Component& target, std::string_view method) {
  std::erase_if(delayed_, [&](const DelayedCall& d) {
    return d.targetRaw == &target && (method.empty() || d.method() == method);
  });
}

bool Scene::isInvoking(const Component& target, std::string_view method) const {
  return std::any_of(delayed_.begin(), delayed_.end(), [&](const DelayedCall& d) {
    return d.targetRaw == &target && (method.empty() || d.method() == method) && d.target;
  });
}

void Scene::runDelayedCalls() {
  if (delayed_.empty()) return;
  dueNow_.clear();
  const float now = time_.time;
  const long frame = time_.frameCount;
  auto isDue = [&](const DelayedCall& d) { return d.scheduledFrame < frame && d.due <= now; };
  for (auto& d : delayed_)
    if (isDue(d)) dueNow_.push_back(d);
  if (dueNow_.empty()) return;
  std::erase_if(delayed_, isDue);
  // Not stable_sort: its buffer is an allocation every time; the sequence breaks ties instead.
  std::sort(dueNow_.begin(), dueNow_.end(),
            [](const auto& a, const auto& b) { return a.due < b.due || (a.due == b.due && a.sequence < b.sequence); });
  for (auto& d : dueNow_) {
    Component* c = d.target.get();
    if (!c) continue;
    if (const auto* thunk = c->methods().find(d.method())) {
      guarded(*c, "a delayed call", [&] { (*thunk)(*c, nullptr); });
    } else {
      log::warn("delayed call {} has no method of that name on {}", d.method(), c->typeName());
    }
  }
}

bool Scene::sendMessage(std::string_view path, std::string_view method, const std::string* arg) {
  Node* node = findNode(path);
  if (!node) {
    log::warn("message {} to '{}': no such object", method, path);
    return false;
  }
  return node->sendMessage(method, arg);
}

void Scene::flushDestroyed() {
  if (destroyNodes_.empty() && destroyComponents_.empty()) return;
  // Steps first (subtrees depth first), then unregister, then free memory.
  // Swapped with the reused lists: destruction steps may destroy more while these are walked.
  std::vector<Node*> nodes;
  nodes.swap(flushingNodes_);
  nodes.swap(destroyNodes_);
  std::vector<Component*> comps;
  comps.swap(flushingComponents_);
  comps.swap(destroyComponents_);
  auto finalSteps = [&](Component& c) {
    if (c.enabledCalled_) {
      c.enabledCalled_ = false;
      guarded(c, "its disable step", [&] { c.OnDisable(); });
    }
    // A node destroyed after one of its children reaches that child twice: one step each.
    if (c.awoken_) {
      c.awoken_ = false;
      guarded(c, "its destruction step", [&] { c.OnDestroy(); });
    }
    routines_.stopAll(c);
    cancelInvoke(c, {});
  };
  auto visit = [&](auto& self, Node& n) -> void {
    for (auto& c : n.components_) finalSteps(*c);
    for (auto& ch : n.children_) self(self, *ch);
  };
  // Components and children added after their node was destroyed are freed with it: mark them too,
  // or they would stay registered (and stepped) once freed.
  for (Node* n : nodes) n->markSubtreeDestroyed();
  for (Node* n : nodes) visit(visit, *n);
  for (Component* c : comps) finalSteps(*c);

  auto dead = [](const Component* c) { return !c->alive(); };
  std::erase_if(all_, dead);
  std::erase_if(stepped_, dead);

  for (Component* c : comps) {
    auto& list = c->node_->components_;
    std::erase_if(list, [&](const auto& p) { return p.get() == c; });
  }
  for (Node* n : nodes) {
    Node* parent = n->parent_;
    if (!parent) continue;
    auto& siblings = parent->children_;
    std::erase_if(siblings, [&](const auto& p) { return p.get() == n; });
  }
  nodes.clear();
  comps.clear();
  const bool more = !destroyNodes_.empty() || !destroyComponents_.empty();
  flushingNodes_.swap(nodes);
  flushingComponents_.swap(comps);
  // Destruction steps may have destroyed more.
  if (more) flushDestroyed();
}

}  // namespace engine

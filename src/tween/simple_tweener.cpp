#include "tween/simple_tweener.h"

#include <cxxabi.h>  // type names for the unsupported-kind error

#include <algorithm>
#include <cstdlib>
#include <exception>

#include "platform/core/log.h"
#include "platform/core/scene.h"

namespace Varnel::SimpleTween {
namespace {

// Which tweener serves which scene. A handle reports a destroyed tweener, so an entry left by a
// scene that has gone (even if a new scene reuses its address) simply reads as "none yet".
struct Binding {
  const engine::Scene* scene;
  engine::Handle<SimpleTweener> tweener;
};

std::vector<Binding>& bindings() {
  static std::vector<Binding> table;
  return table;
}

void forgetDeadBindings() {
  std::erase_if(bindings(), [](const Binding& b) { return !b.tweener; });
}

}  // namespace

SimpleTweener::SimpleTweener(const SimpleTweener& other)
    : engine::ComponentOf<SimpleTweener>(other), activeTweens(other.activeTweens) {}

SimpleTweener::~SimpleTweener() {
  // Callers may still hold these tweens; they must no longer count as registered anywhere.
  for (const auto& tween : tweens_)
    if (tween->owner_ == this) tween->owner_ = nullptr;
}

SimpleTweener* SimpleTweener::Find(const engine::Scene& scene) {
  for (const Binding& b : bindings())
    if (b.scene == &scene)
      if (SimpleTweener* live = b.tweener.get()) return live;
  return nullptr;
}

SimpleTweener& SimpleTweener::Obtain(engine::Scene& scene) {
  if (SimpleTweener* live = Find(scene)) return *live;
  forgetDeadBindings();
  auto* tweener = scene.createNode(std::string(kNodeName))->addComponent<SimpleTweener>();
  bindings().push_back({&scene, engine::Handle<SimpleTweener>(tweener)});
  return *tweener;
}

void SimpleTweener::RemoveTween(engine::Scene& scene, Tween* tween) {
  SimpleTweener* tweener = Find(scene);
  if (!tweener || !tweener->isRegistered(tween)) return;
  tweener->Unregister(*tween);
}

void SimpleTweener::ReportUnsupported(const std::string& typeName) {
  engine::log::error("Tween type not supported {}", typeName);
}

std::string SimpleTweener::DemangledName(const char* mangled) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                        &std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(mangled);
}

void SimpleTweener::Register(TweenPtr tween) {
  tween->owner_ = this;
  ++tweensAdded;
  // Room for a busy screen's worth at once, so registering does not grow the list later.
  if (tweens_.capacity() == 0) tweens_.reserve(64);
  tweens_.push_back(std::move(tween));
}

void SimpleTweener::Unregister(Tween& tween) {
  tween.owner_ = nullptr;
  // During a pass the entry stays where it is (the walk skips it) and goes after the pass.
  if (!walking_) std::erase_if(tweens_, [&](const TweenPtr& p) { return p.get() == &tween; });
}

std::size_t SimpleTweener::registeredCount() const {
  return static_cast<std::size_t>(
      std::count_if(tweens_.begin(), tweens_.end(), [this](const TweenPtr& p) { return p->owner_ == this; }));
}

int SimpleTweener::executionOrder() const { return engine::order::of("SimpleTweener"); }

void SimpleTweener::Update() { Advance(time().deltaTime, time().unscaledDeltaTime); }

void SimpleTweener::Advance(float deltaTime, float unscaledDeltaTime) {
  if (walking_) return;  // a setter or callback stepping the registry again would repeat tweens
  walking_ = true;
  // By index and re-reading the size: tweens registered during the walk are reached in the same
  // pass, and an append that reallocates never invalidates the position. A tweener destroyed by
  // a callback stops at once, as every destroyed component does.
  for (std::size_t i = 0; i < tweens_.size() && alive(); ++i) {
    Tween& tween = *tweens_[i];  // the vector's pointer keeps it alive through its own callback
    if (tween.owner_ != this) continue;
    RunOne(tween, deltaTime, unscaledDeltaTime);
  }
  walking_ = false;
  std::erase_if(tweens_, [this](const TweenPtr& p) { return p->owner_ != this; });
  activeTweens = static_cast<int>(tweens_.size());
}

void SimpleTweener::RunOne(Tween& tween, float deltaTime, float unscaledDeltaTime) {
  try {
    tween.Step(deltaTime, unscaledDeltaTime);
    // A setter that removed its own tween cancelled it: no callback.
    if (!tween.IsComplete() || tween.owner_ != this) return;
    if (tween.callback_) {
      // Run from a local so a callback that replaces its own tween's callback does not destroy
      // the function while it executes; moving a std::function never allocates.
      Callback cb = std::move(tween.callback_);
      tween.callback_ = nullptr;
      cb();
      if (!tween.callback_) tween.callback_ = std::move(cb);
    }
    if (tween.owner_ == this) tween.owner_ = nullptr;
  } catch (const std::exception& e) {
    engine::log::error("a tween's setter or callback threw ({}); the tween was dropped", e.what());
    if (tween.owner_ == this) tween.owner_ = nullptr;
  } catch (...) {
    engine::log::error("a tween's setter or callback threw; the tween was dropped");
    if (tween.owner_ == this) tween.owner_ = nullptr;
  }
}

}  // namespace Varnel::SimpleTween

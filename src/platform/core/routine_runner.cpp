/*
 * Runs coroutines in slices on behalf of their owners. step() points thread-local state at one
 * entry and resumes it; an awaiter reached in the body stores its handle and condition there
 * through suspendCurrent. resume() polls these conditions and steps the stored leaf, so a nested
 * routine continues directly and returns to its awaiting routine when it ends.
 */
#include "platform/core/routine_runner.h"

#include <algorithm>
#include <exception>

#include "platform/core/component.h"
#include "platform/core/log.h"
#include "platform/core/time.h"

namespace engine {
namespace {
thread_local RoutineRunner* tCurrentRunner = nullptr;
thread_local void* tCurrentEntry = nullptr;
thread_local const Time* tClock = nullptr;
}  // namespace

namespace detail {
void suspendCurrent(std::coroutine_handle<> leaf, WaitCondition condition) {
  if (!tCurrentEntry) {
    log::error("a routine awaited outside the engine's routine runner; it will never resume");
    return;
  }
  auto* entry = static_cast<RoutineEntry*>(tCurrentEntry);
  entry->leaf = leaf;
  entry->condition = std::move(condition);
}
float currentGameTime() { return tClock ? tClock->time : 0.0f; }
float currentRealTime() { return tClock ? tClock->unscaledTime : 0.0f; }
long currentFrame() { return tClock ? tClock->frameCount : 0; }
}  // namespace detail

void RoutineRunner::setClock(const Time* time) { tClock = time; }

// Entries hold raw handles taken with release(), so the frames must be destroyed explicitly.
RoutineRunner::~RoutineRunner() {
  for (auto& e : entries_) finish(*e);
  for (auto& e : added_) finish(*e);
}

void RoutineRunner::start(Component& owner, Routine routine, const Time& time) {
  if (routine.done()) return;
  auto entry = std::make_unique<Entry>();
  entry->owner = Handle<Component>(&owner);
  entry->ownerRaw = &owner;
  entry->root = routine.release();
  // Stays valid if the body starts more routines and a list grows, since only the unique_ptr
  // moves. The body runs at once, up to its first suspension.
  Entry& ref = *entry;
  (resuming_ ? added_ : entries_).push_back(std::move(entry));
  const Time* previous = tClock;
  if (!tClock) tClock = &time;
  step(ref, ref.root);
  tClock = previous ? previous : tClock;
}

void RoutineRunner::step(Entry& entry, std::coroutine_handle<> from) {
  // Saved because a body may call start(), which nests another step() inside this one.
  RoutineRunner* previousRunner = tCurrentRunner;
  void* previousEntry = tCurrentEntry;
  tCurrentRunner = this;
  tCurrentEntry = &entry;
  // Cleared so that a leaf still empty after resuming shows that no awaiter recorded itself.
  entry.leaf = {};
  try {
    from.resume();
  } catch (const std::exception& e) {
    log::error("routine of {} threw: {}", entry.ownerRaw ? entry.ownerRaw->typeName() : "?", e.what());
  }
  tCurrentRunner = previousRunner;
  tCurrentEntry = previousEntry;
  // A nested routine's exception is rethrown into its awaiter, so whatever nobody caught ends up
  // in the root's promise.
  if (entry.root.done()) {
    if (auto ex = entry.root.promise().exception) {
      try {
        std::rethrow_exception(ex);
      } catch (const std::exception& e) {
        log::error("routine of {} threw: {}", entry.ownerRaw ? entry.ownerRaw->typeName() : "?", e.what());
      } catch (...) {
        log::error("routine threw a non-standard exception");
      }
    }
    finish(entry);
  } else if (!entry.leaf) {
    // Suspended on something the runner does not know: it can never resume.
    log::error("a routine suspended on a foreign awaitable and was dropped");
    finish(entry);
  }
}

bool RoutineRunner::ready(const Entry& entry, const Time& time) const {
  const auto& c = entry.condition;
  switch (c.kind) {
    case WaitCondition::Kind::NextFrame: return time.frameCount > c.frame;
    // waitSeconds(0.5) at time 2.0 in frame 10 gives until 2.5; a zero wait still lasts until
    // frame 11.
    case WaitCondition::Kind::GameTime: return time.frameCount > c.frame && time.time >= c.until;
    case WaitCondition::Kind::RealTime: return time.frameCount > c.frame && time.unscaledTime >= c.until;
    case WaitCondition::Kind::Predicate: return c.ready && c.ready();
  }
  return false;
}

void RoutineRunner::resume(const Time& time) {
  resuming_ = true;
  const Time* previous = tClock;
  tClock = &time;
  for (auto& e : entries_) {
    if (e->finished) continue;
    if (!e->owner) {
      finish(*e);
      continue;
    }
    // Deadlines are absolute and keep elapsing meanwhile.
    if (!e->owner->isActiveAndEnabled()) continue;  // a disabled owner holds its routines
    if (ready(*e, time)) step(*e, e->leaf);
  }
  tClock = previous ? previous : tClock;
  resuming_ = false;
  // Erasing waits until the loop is over, as it would invalidate the iteration.
  std::erase_if(entries_, [](const auto& e) { return e->finished; });
  for (auto& e : added_)
    if (!e->finished) entries_.push_back(std::move(e));
  added_.clear();
}

void RoutineRunner::stopAll(const Component& owner) {
  for (auto* list : {&entries_, &added_})
    for (auto& e : *list)
      if (e->ownerRaw == &owner && !e->finished) finish(*e);
  if (!resuming_) std::erase_if(entries_, [](const auto& e) { return e->finished; });
}

void RoutineRunner::finish(Entry& entry) {
  if (entry.finished) return;
  // Set before the frame is destroyed, so a destructor there that leads back here returns early.
  entry.finished = true;
  if (entry.root) entry.root.destroy();  // destroys nested frames through the Routine objects
  entry.root = {};
  entry.leaf = {};
  entry.condition.ready = nullptr;
}

}  // namespace engine

#pragma once
#include <coroutine>
#include <memory>
#include <vector>

#include "platform/core/block_pool.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace engine {

class Component;
struct Time;

// One running routine: its owner, its outermost frame and the innermost frame now suspended.
struct RoutineEntry {
  Handle<Component> owner;
  const Component* ownerRaw = nullptr;
  Routine::Handle root;
  std::coroutine_handle<> leaf;
  WaitCondition condition;
  bool finished = false;
  // From the block pool, as the routines' frames are.
  static void* operator new(std::size_t bytes) { return block_pool::allocate(bytes); }
  static void operator delete(void* entry, std::size_t bytes) noexcept { block_pool::deallocate(entry, bytes); }
};

// Owns running routines and resumes them when what they wait for has come.
class RoutineRunner {
 public:
  // Room for the routines a game runs at once, so starting one does not grow the lists.
  RoutineRunner() {
    entries_.reserve(16);
    added_.reserve(16);
  }
  ~RoutineRunner();
  void start(Component& owner, Routine routine, const Time& time);
  // Resumes every routine whose condition holds; drops routines whose owner is gone.
  void resume(const Time& time);
  void stopAll(const Component& owner);
  [[nodiscard]] std::size_t running() const { return entries_.size() + added_.size(); }
  // The clocks awaiters read while a routine body runs.
  static void setClock(const Time* time);

 private:
  using Entry = RoutineEntry;
  void step(Entry& entry, std::coroutine_handle<> from);
  bool ready(const Entry& entry, const Time& time) const;
  void finish(Entry& entry);

  std::vector<std::unique_ptr<Entry>> entries_;
  std::vector<std::unique_ptr<Entry>> added_;
  bool resuming_ = false;
};

}  // namespace engine

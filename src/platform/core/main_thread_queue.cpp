/*
 * Collects work under a lock and runs it in posting order when the main thread drains. Host inputs
 * pass the gate first, if one is set; plain tasks do not. An exception from one entry is logged
 * and the rest still run.
 */
#include "platform/core/main_thread_queue.h"

#include <exception>

#include "platform/core/log.h"

namespace engine {

void MainThreadQueue::post(Task task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back({std::move(task), std::nullopt, {}});
}

void MainThreadQueue::postHostInput(HostInput input, HostInputGate::Action act) {
  std::lock_guard lock(mutex_);
  tasks_.push_back({{}, std::move(input), std::move(act)});
}

void MainThreadQueue::run(Entry& entry) {
  try {
    if (!entry.input) {
      entry.task();
    } else if (!gate_ || gate_->admit(*entry.input, entry.act)) {
      if (entry.act) entry.act(*entry.input);
    }
  } catch (const std::exception& e) {
    log::error("main-thread task threw: {}", e.what());
  } catch (...) {
    log::error("main-thread task threw a non-standard exception");
  }
}

void MainThreadQueue::drain() {
  {
    std::lock_guard lock(mutex_);
    // The swap lets tasks run without the lock held: a task may post again without deadlock, and
    // its entry waits in tasks_ for the next drain.
    running_.swap(tasks_);
  }
  for (auto& entry : running_) run(entry);
  running_.clear();
  if (gate_) {
    try {
      gate_->drained();
    } catch (const std::exception& e) {
      log::error("main-thread host inputs threw: {}", e.what());
    }
  }
}

std::size_t MainThreadQueue::pending() const {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

}  // namespace engine

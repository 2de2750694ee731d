#include "platform/core/main_thread_queue.h"

#include <exception>

#include "platform/core/log.h"

namespace engine {

void MainThreadQueue::post(Task task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
}

void MainThreadQueue::drain() {
  {
    std::lock_guard lock(mutex_);
    running_.swap(tasks_);
  }
  for (auto& task : running_) {
    try {
      task();
    } catch (const std::exception& e) {
      log::error("main-thread task threw: {}", e.what());
    } catch (...) {
      log::error("main-thread task threw a non-standard exception");
    }
  }
  running_.clear();
}

std::size_t MainThreadQueue::pending() const {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

}  // namespace engine

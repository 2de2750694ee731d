#pragma once
// Work handed to the main thread by foreign threads (the host's UI thread, the network thread).
// Drained at the start of each frame; the only lock in the engine's game path.
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainThreadQueue {
 public:
  using Task = std::function<void()>;

  // Thread-safe.
  void post(Task task);
  // Main thread only: runs every task posted before the call, in order. Tasks posted while
  // draining run at the next drain.
  void drain();
  [[nodiscard]] std::size_t pending() const;

 private:
  mutable std::mutex mutex_;
  std::vector<Task> tasks_;
  std::vector<Task> running_;
};

}  // namespace engine

/*
 * Holds the attached host and its queue in two atomics, so both can be looked up from any thread
 * without a lock.
 */
#include "platform/host/host_activity.h"

#include <atomic>

namespace engine::host {
namespace {

std::atomic<HostActivity*> currentActivity{nullptr};
std::atomic<MainThreadQueue*> currentGameThread{nullptr};

}  // namespace

void attach(HostActivity* activity, MainThreadQueue* gameThread) {
  // Queue first: a thread that sees the new activity then finds its queue too.
  currentGameThread.store(gameThread);
  currentActivity.store(activity);
}

void detach(const HostActivity* activity) {
  HostActivity* expected = const_cast<HostActivity*>(activity);
  // Clears both only while `activity` is still the attached one, so a late detach spares its
  // successor.
  if (currentActivity.compare_exchange_strong(expected, nullptr)) currentGameThread.store(nullptr);
}

HostActivity* activity() { return currentActivity.load(); }
MainThreadQueue* gameThread() { return currentGameThread.load(); }

}  // namespace engine::host

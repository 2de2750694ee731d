#pragma once
// The host application's activity, as a phone's engine hands it to plugins: methods called by
// name on the host's UI thread, and a way to post work to that thread. The bridge classes are the
// only game code that reaches it.
#include <string>
#include <string_view>

#include "platform/core/delegate.h"

namespace engine {
class MainThreadQueue;
}

namespace engine::host {

class HostActivity {
 public:
  // A delegate: posting the game's calls allocates nothing once the block pool has warmed up.
  using Work = Delegate<void()>;
  virtual ~HostActivity() = default;

  // Thread-safe: runs `work` later on the host's UI thread, in posting order, and returns at once.
  virtual void runOnUiThread(Work work) = 0;

  // Host's UI thread only: call a host method by name, with no argument or one string.
  virtual void call(std::string_view method) = 0;
  virtual void call(std::string_view method, const std::string& arg) = 0;
  [[nodiscard]] virtual bool callBool(std::string_view method) = 0;
  [[nodiscard]] virtual bool callBool(std::string_view method, const std::string& arg) = 0;
};

// The running game's host activity and the queue that carries its answers to the main thread.
// Both are null where the platform has no host. The application attaches them for the life of the
// scene, before the host's UI thread can run anything, and detaches them before either goes away.
void attach(HostActivity* activity, MainThreadQueue* gameThread);
void detach(const HostActivity* activity);
[[nodiscard]] HostActivity* activity();
[[nodiscard]] MainThreadQueue* gameThread();

}  // namespace engine::host

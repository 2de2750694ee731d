#pragma once
// Work handed to the main thread by foreign threads (the host's UI thread, the network thread).
// Drained at the start of each frame; the only lock in the engine's game path.
//
// What the host hands the game (its messages and its answers) is posted as data with the task
// that acts on it, so a gate can see exactly what reached the game in which frame (a recorder), or
// hold the live ones back and feed recorded ones instead (a replay).
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// A host message to a scene object, or the host's answer to a method the game called.
struct HostInput {
  enum class Kind : unsigned char { Message, Answer };
  Kind kind = Kind::Message;
  std::string object;  // Message: the scene object's path
  std::string method;  // Message: the method called; Answer: the host method that answered
  std::optional<std::string> arg;
  bool answer = false;  // Answer only
  bool operator==(const HostInput&) const = default;
};

// Sees every host input as the main thread drains it. Main thread only.
class HostInputGate {
 public:
  using Action = std::function<void(const HostInput&)>;
  virtual ~HostInputGate() = default;
  // True lets `act(input)` run now; false takes it over (the gate may run it later, or never).
  virtual bool admit(const HostInput& input, Action& act) = 0;
  // After the drain's last task.
  virtual void drained() {}
};

class MainThreadQueue {
 public:
  using Task = std::function<void()>;

  // Thread-safe.
  void post(Task task);
  // Thread-safe: a host input and what acting on it means.
  void postHostInput(HostInput input, HostInputGate::Action act);
  // Main thread only: runs every task posted before the call, in order. Tasks posted while
  // draining run at the next drain.
  void drain();
  [[nodiscard]] std::size_t pending() const;
  // Main thread only; null removes it. The gate must outlive its setting.
  void setHostInputGate(HostInputGate* gate) { gate_ = gate; }

 private:
  struct Entry {
    Task task;
    std::optional<HostInput> input;
    HostInputGate::Action act;
  };
  void run(Entry& entry);

  mutable std::mutex mutex_;
  std::vector<Entry> tasks_;
  std::vector<Entry> running_;
  HostInputGate* gate_ = nullptr;
};

}  // namespace engine

#pragma once
// Whether the machine can reach a network at all: some interface other than loopback is up and
// has a routable address. The settings can force the answer either way.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

struct sockaddr;

namespace engine::net {

enum class ReachabilitySetting { Auto, Yes, No };

// "auto", "yes" or "no" (any letter case, surrounding blanks ignored); nullopt for anything else.
[[nodiscard]] std::optional<ReachabilitySetting> parseReachabilitySetting(std::string_view text);

// One address of one interface, as the operating system lists them.
struct InterfaceAddress {
  unsigned int flags = 0;              // IFF_* flags of the interface
  const sockaddr* address = nullptr;   // may be null
};

// True when an interface that is up and running, and not loopback, holds an IPv4 address outside
// 169.254/16 or an IPv6 address outside loopback and fe80::/10.
[[nodiscard]] bool anyRoutableInterface(const std::vector<InterfaceAddress>& interfaces);

// The machine's interfaces as they are now. Costs tens of microseconds, sometimes far more, so a
// frame should not call it: Reachability keeps its answer fresh on a thread of its own.
[[nodiscard]] bool interfacesReachable();

class Reachability {
 public:
  using Probe = std::function<bool()>;
  static constexpr std::chrono::milliseconds kRefreshInterval{2000};

  // Probes once now, then again every `refresh` on a background thread.
  explicit Reachability(ReachabilitySetting setting = ReachabilitySetting::Auto,
                        Probe probe = interfacesReachable,
                        std::chrono::milliseconds refresh = kRefreshInterval);
  ~Reachability();  // joins the probing thread
  Reachability(const Reachability&) = delete;
  Reachability& operator=(const Reachability&) = delete;

  [[nodiscard]] ReachabilitySetting setting() const { return setting_; }
  void setSetting(ReachabilitySetting setting) { setting_ = setting; }

  // The override, or under "auto" the latest probe (at most one refresh interval old). Costs a
  // load, so it may be asked in any frame.
  [[nodiscard]] bool reachable() const;

 private:
  void refreshLoop();

  std::atomic<ReachabilitySetting> setting_;
  std::atomic<bool> interfacesUp_;
  Probe probe_;
  std::chrono::milliseconds refresh_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace engine::net

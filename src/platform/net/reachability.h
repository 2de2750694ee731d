#pragma once
// Whether the machine can reach a network at all: some interface other than loopback is up and
// has a routable address. The settings can force the answer either way.
#include <optional>
#include <string_view>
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

// The machine's interfaces as they are now.
[[nodiscard]] bool interfacesReachable();

class Reachability {
 public:
  explicit Reachability(ReachabilitySetting setting = ReachabilitySetting::Auto)
      : setting_(setting) {}

  [[nodiscard]] ReachabilitySetting setting() const { return setting_; }
  void setSetting(ReachabilitySetting setting) { setting_ = setting; }

  // Asks the operating system afresh under "auto", so a network that comes or goes is noticed.
  [[nodiscard]] bool reachable() const;

 private:
  ReachabilitySetting setting_;
};

}  // namespace engine::net

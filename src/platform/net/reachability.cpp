/*
 * Decides whether the machine has a usable network, from its interface list or, in a browser, from
 * the browser's own online flag. Reachability probes once while being constructed, then a thread
 * repeats the probe and stores the answer in an atomic that callers read without locking. The
 * mutex and condition variable serve only to stop that thread early. A forced setting overrides
 * the answer but does not pause the probing.
 */
#include "platform/net/reachability.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#else
#include <ifaddrs.h>
#endif
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/core/worker.h"

namespace engine::net {
namespace {

bool routableIpv4(const sockaddr_in& address) {
  const std::uint32_t host = ntohl(address.sin_addr.s_addr);
  const bool loopback = (host >> 24) == 127;
  const bool linkLocal = (host >> 16) == 0xA9FE;  // 169.254/16: no address was handed out
  const bool unspecified = host == 0;
  return !loopback && !linkLocal && !unspecified;
}

bool routableIpv6(const sockaddr_in6& address) {
  const in6_addr& a = address.sin6_addr;
  return !IN6_IS_ADDR_LOOPBACK(&a) && !IN6_IS_ADDR_LINKLOCAL(&a) && !IN6_IS_ADDR_UNSPECIFIED(&a);
}

}  // namespace

std::optional<ReachabilitySetting> parseReachabilitySetting(std::string_view text) {
  // The cast matters because isspace is undefined for negative char values.
  const auto isBlank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  if (lower == "auto") return ReachabilitySetting::Auto;
  if (lower == "yes") return ReachabilitySetting::Yes;
  if (lower == "no") return ReachabilitySetting::No;
  return std::nullopt;
}

bool anyRoutableInterface(const std::vector<InterfaceAddress>& interfaces) {
  return std::any_of(interfaces.begin(), interfaces.end(), [](const InterfaceAddress& entry) {
    // Both flags must be set: an interface can be enabled (up) without being operational
    // (running).
    const unsigned int needed = IFF_UP | IFF_RUNNING;
    if ((entry.flags & needed) != needed || (entry.flags & IFF_LOOPBACK) != 0) return false;
    if (entry.address == nullptr) return false;
    // The family tells which structure the generic pointer really refers to, so it must be checked
    // before the cast.
    switch (entry.address->sa_family) {
      case AF_INET:
        return routableIpv4(*reinterpret_cast<const sockaddr_in*>(entry.address));
      case AF_INET6:
        return routableIpv6(*reinterpret_cast<const sockaddr_in6*>(entry.address));
      default:
        return false;
    }
  });
}

#ifdef __EMSCRIPTEN__
// A page sees no interfaces; the browser says whether it is online.
EM_JS(int, browserOnline, (), { return navigator.onLine ? 1 : 0; });

bool interfacesReachable() { return browserOnline() != 0; }
#else
bool interfacesReachable() {
  ifaddrs* list = nullptr;
  // Failure to list the interfaces counts as unreachable.
  if (getifaddrs(&list) != 0) return false;
  std::vector<InterfaceAddress> interfaces;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    interfaces.push_back({entry->ifa_flags, entry->ifa_addr});
  }
  // The entries point into the system's list, so they must be judged before it is freed.
  const bool reachable = anyRoutableInterface(interfaces);
  freeifaddrs(list);
  return reachable;
}
#endif

// Members initialise in declaration order, so the probe is called for interfacesUp_ before it is
// moved into probe_. The thread starts in the body, once every member it uses exists.
Reachability::Reachability(ReachabilitySetting setting, Probe probe,
                           std::chrono::milliseconds refresh)
    : setting_(setting),
      interfacesUp_(probe()),
      probe_(std::move(probe)),
      refresh_(refresh) {
  if (kThreadsAvailable) thread_ = std::thread([this] { refreshLoop(); });
}

Reachability::~Reachability() {
  {
    // Setting the flag under the mutex keeps the wake-up from falling between the thread's check
    // of the flag and its sleep.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void Reachability::refreshLoop() {
  std::unique_lock lock(mutex_);
  // The wait gives false when the interval runs out, which means probe again, and true once
  // stopping, which ends the loop.
  while (!wake_.wait_for(lock, refresh_, [this] { return stopping_; })) {
    // The probe runs unlocked so the destructor can set the flag meanwhile; its join still waits
    // for a running probe to return.
    lock.unlock();
    interfacesUp_ = probe_();
    lock.lock();
  }
}

bool Reachability::reachable() const {
  switch (setting_.load()) {
    case ReachabilitySetting::Yes:
      return true;
    case ReachabilitySetting::No:
      return false;
    case ReachabilitySetting::Auto:
      break;
  }
  // With no thread to refresh the answer, the probe is asked each time (the browser's is cheap).
  if (!kThreadsAvailable) return probe_();
  return interfacesUp_;
}

}  // namespace engine::net

// Network reachability from the interfaces that are up, and its settings override.
#include "platform/net/reachability.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <thread>
#include <string>
#include <vector>

namespace {

using engine::net::anyRoutableInterface;
using engine::net::InterfaceAddress;
using engine::net::Reachability;
using engine::net::ReachabilitySetting;

// Tests reachability in two layers. The fixture builds fake interface lists for
// anyRoutableInterface, which judges the flags and addresses it is handed; the later tests give
// Reachability a function in place of the real interface check and combine it with a setting. Yes
// and No settle the answer by themselves, and Auto asks the function. Working interfaces here
// carry both flags below, since up without running does not count.
constexpr unsigned int kUp = IFF_UP | IFF_RUNNING;

// Addresses for fake interface lists; they live as long as the fixture.
class InterfaceList : public ::testing::Test {
 protected:
  const sockaddr* v4(const char* text) {
    auto& address = v4s_.emplace_back();
    address.sin_family = AF_INET;
    inet_pton(AF_INET, text, &address.sin_addr);
    return reinterpret_cast<const sockaddr*>(&address);
  }
  const sockaddr* v6(const char* text) {
    auto& address = v6s_.emplace_back();
    address.sin6_family = AF_INET6;
    inet_pton(AF_INET6, text, &address.sin6_addr);
    return reinterpret_cast<const sockaddr*>(&address);
  }

 private:
  // A deque because emplace_back leaves existing elements where they are; in a vector, a second
  // address could move the first and leave its pointer dangling.
  std::deque<sockaddr_in> v4s_;
  std::deque<sockaddr_in6> v6s_;
};

TEST_F(InterfaceList, OnlyAnUpInterfaceWithARoutableAddressCounts) {
  struct Case {
    const char* name;
    std::vector<InterfaceAddress> interfaces;
    bool reachable;
  };
  // One routable address is enough: the global IPv6 case passes although its first entry is
  // link-local. The down case tries IFF_UP without IFF_RUNNING and then no flags at all.
  const std::vector<Case> cases = {
      {"nothing", {}, false},
      {"loopback only", {{kUp | IFF_LOOPBACK, v4("127.0.0.1")}, {kUp | IFF_LOOPBACK, v6("::1")}}, false},
      {"wired IPv4", {{kUp | IFF_LOOPBACK, v4("127.0.0.1")}, {kUp, v4("192.168.1.20")}}, true},
      {"interface down", {{IFF_UP, v4("192.168.1.20")}, {0, v4("10.0.0.2")}}, false},
      {"self-assigned IPv4 only", {{kUp, v4("169.254.3.4")}}, false},
      {"IPv6 link-local only", {{kUp, v6("fe80::1")}}, false},
      {"global IPv6", {{kUp, v6("fe80::1")}, {kUp, v6("2001:db8::5")}}, true},
      {"unique-local IPv6", {{kUp, v6("fd00::2")}}, true},
      {"no address", {{kUp, nullptr}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(anyRoutableInterface(c.interfaces), c.reachable) << c.name;
}

TEST(Reachability, SettingParsesItsThreeWords) {
  EXPECT_EQ(engine::net::parseReachabilitySetting("auto"), ReachabilitySetting::Auto);
  EXPECT_EQ(engine::net::parseReachabilitySetting(" YES "), ReachabilitySetting::Yes);
  EXPECT_EQ(engine::net::parseReachabilitySetting("no"), ReachabilitySetting::No);
  // Surrounding blanks and case are forgiven above, but a blank inside the word is not.
  for (const char* bad : {"", "true", "0", "nope", "y es"}) {
    EXPECT_EQ(engine::net::parseReachabilitySetting(bad), std::nullopt) << bad;
  }
}

TEST(Reachability, OverrideDecidesWhateverTheInterfaces) {
  const auto down = [] { return false; };
  const auto up = [] { return true; };
  // Each function says the opposite of the forced setting, so a right answer can come only from
  // the setting.
  EXPECT_TRUE(Reachability(ReachabilitySetting::Yes, down).reachable());
  EXPECT_FALSE(Reachability(ReachabilitySetting::No, up).reachable());
  Reachability reachability(ReachabilitySetting::Auto, up);
  EXPECT_TRUE(reachability.reachable());
  reachability.setSetting(ReachabilitySetting::No);
  EXPECT_FALSE(reachability.reachable());
}

TEST(Reachability, AutoFollowsTheInterfacesAsTheyChange) {
  // Declared before reachability, so it outlives the object whose function refers to it.
  std::atomic<bool> cableIn{false};
  Reachability reachability(ReachabilitySetting::Auto, [&] { return cableIn.load(); },
                            std::chrono::milliseconds(5));
  EXPECT_FALSE(reachability.reachable());
  cableIn = true;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!reachability.reachable() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(reachability.reachable());
}

}  // namespace

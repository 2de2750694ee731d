// A placeholder address is known from its host alone, before any request, in every build.
#include <gtest/gtest.h>

#include "platform/net/service_address.h"

namespace {

// Feeds URLs to isPlaceholderAddress and expects true just when the last label of the host is
// invalid, whatever the case, port, user info or trailing dot around it.
TEST(ServiceAddress, OnlyHostsUnderTheReservedNameArePlaceholders) {
  struct Case {
    const char* url;
    bool placeholder;
  };
  // In the last URL invalid appears inside the host and at the end of the path, and neither
  // counts.
  for (const Case& c : {
           Case{"https://east.invalid/", true},
           Case{"http://iplocation.invalid/v3/ip?key=00000000", true},
           Case{"https://SOUTH.Invalid./v1/validatecode/", true},
           Case{"http://invalid/", true},
           Case{"https://user:pw@north.invalid:8443/x", true},
           Case{"https://east.invalid?key=1", true},
           Case{"http://127.0.0.1:8080/v1/newuser/", false},
           Case{"https://notinvalid/", false},
           Case{"https://invalid.example/", false},
           Case{"http://[::1]:9000/", false},
           Case{"https://west.invalid.example/path.invalid", false},
       }) {
    EXPECT_EQ(engine::net::isPlaceholderAddress(c.url), c.placeholder) << c.url;
  }
}

}  // namespace

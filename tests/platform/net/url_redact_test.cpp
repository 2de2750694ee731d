// Masking a secret query value before an address is logged.
#include "platform/net/url_redact.h"

#include <gtest/gtest.h>

namespace {

using engine::net::redactQueryValue;

TEST(UrlRedact, MasksOnlyTheNamedParameter) {
  struct Case {
    const char* url;
    const char* expected;
  };
  const Case cases[] = {
      {"http://h/v3/ip?key=0123abcd", "http://h/v3/ip?key=***"},
      {"http://h/v3/ip?key=0123abcd&ip=1.2.3.4", "http://h/v3/ip?key=***&ip=1.2.3.4"},
      {"http://h/v3/ip?ip=1.2.3.4&key=0123abcd", "http://h/v3/ip?ip=1.2.3.4&key=***"},
      {"http://h/?key=a&key=b", "http://h/?key=***&key=***"},
      {"http://h/?monkey=a&keys=b&key=c", "http://h/?monkey=a&keys=b&key=***"},
      {"http://h/?key=secret#key=frag", "http://h/?key=***#key=frag"},
      {"http://h/v3/ip?key=", "http://h/v3/ip?key=***"},
      {"http://h/v3/ip?key", "http://h/v3/ip?key=***"},
      {"http://h/key=abc", "http://h/key=abc"},  // no query at all
      {"http://h/?a=1&&b=2", "http://h/?a=1&&b=2"},
  };
  for (const Case& c : cases) EXPECT_EQ(redactQueryValue(c.url, "key"), c.expected) << c.url;
}

}  // namespace

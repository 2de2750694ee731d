// Masking a secret query value before an address is logged.
#include "platform/net/url_redact.h"

#include <gtest/gtest.h>

namespace {

using engine::net::redactQueryValue;
using engine::net::redactSecret;

// A parameter counts only when its whole name matches, so "monkey" and "keys" keep their values
// while each "key" is masked. A value ends at the next & or at #, which leaves the fragment's own
// "key=frag" alone. An empty value, or a bare "key" without an equals sign, still comes out as
// "key=***".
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

// Adjacent copies are masked one by one, hence six stars for two, while seven of the secret's
// eight characters are no match. Percent escapes match in either hex case. An empty secret must
// leave the text unchanged, though an empty string can be found at every position.
TEST(UrlRedact, MasksASecretInEveryFormAReplyMayQuoteItIn) {
  struct Case {
    const char* secret;
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"5f2c9a0e", R"({"info":"GET /v3/ip?key=5f2c9a0e&ip=1"})", R"({"info":"GET /v3/ip?key=***&ip=1"})"},
      {"5f2c9a0e", "5f2c9a0e5f2c9a0e and 5f2c9a0", "****** and 5f2c9a0"},
      {"a\"b\\c", R"({"echo":"a\"b\\c"})", R"({"echo":"***"})"},  // as a JSON string holds it
      {"k/y+z", "key=k%2Fy%2Bz or key=k%2fy%2bz", "key=*** or key=***"},  // as an address encodes it
      {"新key", "\"新key\"", "\"***\""},
      {"", "nothing to mask", "nothing to mask"},
  };
  for (const Case& c : cases) EXPECT_EQ(redactSecret(c.text, c.secret), c.expected) << c.text;
}

}  // namespace

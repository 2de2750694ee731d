// Regional routing by the saved province prefix, the address builders and the settings' forms.
#include <gmock/gmock.h>

#include <optional>
#include <set>

#include "online/api_helper.h"
#include "platform/core/log.h"
#include "platform/net/net_test_support.h"
#include "platform/store/key_value_store.h"

namespace {

using Ambervale::Scripts::Net::ApiHelper;
using Ambervale::Scripts::Net::NetConfig;
using Zone = ApiHelper::Zone;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

// Each region gets its own host, so a built address shows which region was chosen. West also
// carries a port and a path, which the builders must keep in front of v1/.
engine::Settings::Services regionalSettings() {
  engine::Settings::Services services;
  services.east = "https://east.example.test/";
  services.north = "https://north.example.test/";
  services.west = "http://127.0.0.1:8080/west/";
  services.south = "https://south.example.test/";
  return services;
}

// Every test gets its own store file, so no saved prefix carries over from another test. The
// directory is declared before the store and is therefore destroyed after it.
class RoutingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::init(true);
    store = engine::KeyValueStore::open(dir.path() / "store.sqlite3");
  }
  TestDir dir{"routing"};
  std::unique_ptr<engine::KeyValueStore> store;
};

TEST_F(RoutingTest, PrefixesRouteToTheirRegion) {
  // One helper serves the whole table. Only the store changes between rows, so the rows pass only
  // if the zone is worked out again on each call.
  const ApiHelper helper(NetConfig::FromSettings(regionalSettings()), *store);
  struct Case {
    std::optional<std::string> saved;  // nullopt: never written
    Zone zone;
    std::string base;
  };
  // The never-saved row has to come first: nothing in the loop removes the key, so after the first
  // write that state cannot return. South is the answer for whatever matches no other region,
  // including the empty string, the single digit "1" and the full code "110000", although "11"
  // alone goes north.
  const Case cases[] = {
      {std::nullopt, Zone::SOUTH, "https://south.example.test/"},
      {"", Zone::SOUTH, "https://south.example.test/"},
      {"11", Zone::NORTH, "https://north.example.test/"},
      {"23", Zone::NORTH, "https://north.example.test/"},
      {"31", Zone::EAST, "https://east.example.test/"},
      {"71", Zone::EAST, "https://east.example.test/"},
      {"50", Zone::WEST, "http://127.0.0.1:8080/west/"},
      {"65", Zone::WEST, "http://127.0.0.1:8080/west/"},
      {"41", Zone::SOUTH, "https://south.example.test/"},
      {"46", Zone::SOUTH, "https://south.example.test/"},
      {"81", Zone::SOUTH, "https://south.example.test/"},
      {"82", Zone::SOUTH, "https://south.example.test/"},
      {"1", Zone::SOUTH, "https://south.example.test/"},
      {"110000", Zone::SOUTH, "https://south.example.test/"},  // only the prefix is ever saved
  };
  for (const Case& c : cases) {
    if (c.saved) store->setString("adcode", *c.saved);
    // Adds the row's prefix to any failure reported below it in this pass.
    SCOPED_TRACE(c.saved.value_or("(never saved)"));
    EXPECT_EQ(helper.GetZone(), c.zone) << zoneName(helper.GetZone());
    EXPECT_EQ(helper.GetNewUserUrl(), c.base + "v1/newuser/");
    EXPECT_EQ(helper.GetValidateCodeUrl(), c.base + "v1/validatecode/");
    EXPECT_EQ(helper.GetUserUrl(), c.base + "v1/getuser/");
    EXPECT_EQ(helper.GetUpdateUserUrl(), c.base + "v1/updateuser/");
    EXPECT_EQ(helper.GetDeleteUserUrl(), c.base + "v1/deleteuser/");
  }
}

TEST_F(RoutingTest, EveryBuilderReadsThePrefixAfreshAndLogsIt) {
  const ApiHelper helper(NetConfig::FromSettings(regionalSettings()), *store);
  EXPECT_THAT(helper.GetValidateCodeUrl(), HasSubstr("south"));
  store->setString("adcode", "32");
  // Dropping the lines captured so far leaves only those of the next call, so the last line must
  // come from reading "32" and not from the earlier south address.
  engine::log::clearCaptured();
  EXPECT_THAT(helper.GetValidateCodeUrl(), HasSubstr("east"));
  const auto lines = engine::log::recent(10);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().text, "###:current adcode is 32");
  EXPECT_EQ(lines.back().level, engine::log::Level::Info);
}

// The four lists must not overlap. Inserting into the set reports false for a prefix already seen,
// which names the duplicate, and the final size of 32 catches one that was dropped from every
// list.
TEST_F(RoutingTest, EveryProvinceBelongsToExactlyOneRegion) {
  std::set<std::string_view> seen;
  // The parameter is generic so that the lists need not share one type or length.
  const auto add = [&](const auto& prefixes) {
    for (std::string_view prefix : prefixes) EXPECT_TRUE(seen.insert(prefix).second) << prefix;
  };
  add(NetConfig::east_adcodes);
  add(NetConfig::north_adcodes);
  add(NetConfig::west_adcodes);
  add(NetConfig::south_adcodes);
  EXPECT_EQ(seen.size(), 32u);
}

TEST_F(RoutingTest, LookupAddressEndsWithTheKey) {
  const engine::Settings::Services defaults;
  const ApiHelper helper(NetConfig::FromSettings(defaults), *store);
  // The key is appended directly, so the configured address has to end with "?key=" itself.
  EXPECT_EQ(helper.GetGDMapUrl(), defaults.ipLocationUrl + defaults.ipLocationKey);
  EXPECT_THAT(helper.GetGDMapUrl(), EndsWith("?key=" + defaults.ipLocationKey));
  EXPECT_EQ(defaults.ipLocationKey.size(), 32u);

  engine::Settings::Services secret = defaults;
  secret.ipLocationKey = "0123456789abcdef0123456789abcdef";
  const ApiHelper redacting(NetConfig::FromSettings(secret), *store);
  // The redacted form keeps the address and puts *** where the key would be, so it can be logged.
  EXPECT_EQ(redacting.RedactedGDMapUrl(), defaults.ipLocationUrl + "***");
  // Every occurrence is replaced, not just the first.
  EXPECT_EQ(redacting.Redact("a 0123456789abcdef0123456789abcdef b 0123456789abcdef0123456789abcdef"),
            "a *** b ***");
}

// Each address is judged on its own: an unusable one falls back to its placeholder while its
// neighbours keep their values, and a missing final slash is added rather than rejected.
TEST_F(RoutingTest, SettingsTakeTheirFormsOrThePlaceholders) {
  engine::log::clearCaptured();
  engine::Settings::Services services = regionalSettings();
  services.east = "ftp://east.example.test/";  // not a web address
  services.north = "https://north.example.test";  // no final slash
  services.west = "https:///west/";               // no host
  services.ipLocationUrl = "iplocation/v3/ip?key=ABCDEF-NOT-A-KEY";  // no scheme, and the key typed in
  services.ipLocationKey = "ABCDEF-NOT-A-KEY";
  const NetConfig config = NetConfig::FromSettings(services);
  const engine::Settings::Services placeholders;
  // The indexes run east, north, west, south. East fails on its scheme and west on its empty host,
  // so both take placeholders; north only gains its slash.
  EXPECT_EQ(config.base_apis[0], placeholders.east);
  EXPECT_EQ(config.base_apis[1], "https://north.example.test/");
  EXPECT_EQ(config.base_apis[2], placeholders.west);
  EXPECT_EQ(config.base_apis[3], "https://south.example.test/");
  EXPECT_EQ(config.GDMAP_BASE_URL, placeholders.ipLocationUrl);
  // The key is kept even though the lookup address typed with it was replaced.
  EXPECT_EQ(config.GDMAP_IP_KEY, "ABCDEF-NOT-A-KEY");
  EXPECT_TRUE(config.GDMAP_IP.empty());
  // The warnings name the settings but never show the key.
  bool warnedKey = false;
  // The key occurs in two settings, the address and the key itself, so a warning that quoted
  // either value would show it. Every recent line is checked.
  for (const auto& line : engine::log::recent(50)) {
    EXPECT_THAT(line.text, Not(HasSubstr("ABCDEF-NOT-A-KEY")));
    // Set once some line names the key's setting, which shows that a warning was given and that
    // the check above had something to look at.
    warnedKey |= line.text.find("ip_location_key") != std::string::npos;
  }
  EXPECT_TRUE(warnedKey);
}

}  // namespace

// The web client's three routines over real HTTP against the stand-in services.
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "online_fixture.h"

namespace {

using namespace onlinetest;
using Ambervale::Scripts::Net::Web;
using Ambervale::Scripts::Utility::RtnResult;
using standin::Mode;
using standin::Service;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Starts web routines on a probe component and keeps what their callbacks receive.
class Caller : public engine::ComponentOf<Caller> {};

// Each helper below starts one routine on the caller, runs the scene until it settles and returns
// what the callback received. An empty optional means the callback did not run, which is a
// different outcome from a callback that was handed an error value; the tests rely on telling the
// two apart.
class WebTest : public OnlineTest {
 protected:
  using OnlineTest::OnlineTest;

  void SetUp() override {
    OnlineTest::SetUp();
    caller = scene.createNode("Caller")->addComponent<Caller>();
  }

  // Runs the lookup to its end; the record its callback got, if it was called.
  std::optional<UserLocation> lookup() {
    // The callback writes to this local by reference, so the routine has to be over before the
    // function returns; the settle check confirms that.
    std::optional<UserLocation> got;
    caller->startRoutine(Web::Instance().GetLocation([&](const UserLocation& l) { got = l; }));
    EXPECT_TRUE(settle());
    return got;
  }
  std::optional<RtnResult> validate(const std::string& body) {
    std::optional<RtnResult> got;
    caller->startRoutine(Web::Instance().ValidateCode(body, [&](const RtnResult& r) { got = r; }));
    EXPECT_TRUE(settle());
    return got;
  }
  std::optional<std::string> saveUser(const std::string& body) {
    std::optional<std::string> got;
    caller->startRoutine(Web::Instance().SaveUser(body, [&](const std::string& id) { got = id; }));
    EXPECT_TRUE(settle());
    return got;
  }

  Caller* caller = nullptr;
};

// The stored value is the first two characters of the adcode: "440000" is saved as "44". A second
// lookup replaces it, and "65" then sends the code check to the west region without another Init.
TEST_F(WebTest, LookupSavesTheProvincePrefixAndReroutes) {
  const auto location = lookup();
  ASSERT_TRUE(location);
  EXPECT_EQ(location->adcode, "440000");
  EXPECT_EQ(store->getString("adcode"), "44");
  // The logged address ends in asterisks where the key would stand.
  EXPECT_TRUE(printed("Web GetLocation url = " + services->ipLocationUrl() + "***"));

  services->setAdcode("650000");
  ASSERT_TRUE(lookup());
  EXPECT_EQ(store->getString("adcode"), "65");
  EXPECT_THAT(Web::Instance().GetApiHelper()->GetValidateCodeUrl(), HasSubstr("/west/"));
}

TEST_F(WebTest, FailedLookupTakesTheFallbackLocation) {
  for (Mode mode : {Mode::Fail, Mode::Huge}) {
    SCOPED_TRACE(std::string(standin::modeName(mode)));
    // Seeded anew on each pass, so the "11" found afterwards must have been written by this pass
    // and not left by the one before.
    store->setString("adcode", "65");
    services->setMode(Service::IpLocation, mode);
    const auto location = lookup();
    ASSERT_TRUE(location);
    // Comparing the written JSON covers every field the writer emits, not just the adcode.
    EXPECT_EQ(engine::net::writeJson(*location), engine::net::writeJson(UserLocation::Fallback()));
    EXPECT_EQ(store->getString("adcode"), "11");
  }
  EXPECT_TRUE(printed("Web GetLocation is error : HTTP 500"));
  EXPECT_TRUE(printed("Web GetLocation is error : reply larger than 1048576 bytes"));
}

// In these cases a reply arrives but gives no usable adcode. Unlike a failed request, that brings
// no fallback: the callback is not called and the stored prefix stays as it was.
TEST_F(WebTest, LookupWithoutAUsableAdcodeEndsTheRoutine) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"not JSON", [&] { services->setMode(Service::IpLocation, Mode::Garbage); }},
      {"unplaced address", [&] { services->setAdcode(std::string(standin::kUnknownAdcode)); }},
      {"one character", [&] { services->setAdcode("4"); }},
      {"key refused", [&] { settings.services.ipLocationKey = "ffffffffffffffffffffffffffffffff"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store->setString("adcode", "32");
    c.arrange();
    // Init comes after the case is arranged because the last case edits the settings, and the
    // edited key has to be in place before the lookup.
    Web::Instance().Init(scene);
    EXPECT_FALSE(lookup());
    EXPECT_EQ(store->getString("adcode"), "32");
    // Undoes whatever the case changed, so that each case fails for its own reason alone. The
    // restored key takes effect at the next Init.
    services->setMode(Service::IpLocation, Mode::Normal);
    services->setAdcode("440000");
    settings.services.ipLocationKey = kLookupKey;
  }
}

TEST_F(WebTest, RegistrationPostsJsonAndHandsBackTheReplyVerbatim) {
  // Prefix "71" selects the east region, which the path checked below confirms.
  store->setString("adcode", "71");
  const auto id = saveUser(R"({"userId":"u1"})");
  ASSERT_TRUE(id);
  EXPECT_FALSE(id->empty());
  const auto posted = received("/east/v1/newuser/");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].method, "POST");
  EXPECT_EQ(posted[0].contentType, "application/json");
  EXPECT_EQ(posted[0].body, R"({"userId":"u1"})");
  EXPECT_TRUE(printed("Post saveuser response: " + *id));

  services->setMode(Service::NewUser, Mode::Fail);
  // A failed registration still calls back, with an empty string. An empty optional would not
  // equal "", so this also proves the call was made.
  EXPECT_EQ(saveUser("{}"), "");
  EXPECT_TRUE(printed("Post saveuser error: HTTP 500"));
}

TEST_F(WebTest, CodeCheckHandsBackTheServicesAnswer) {
  store->setString("adcode", "11");
  const std::string body = R"({"name":"vivo_lumo_newuser","code":"GIFT01"})";
  auto reply = validate(body);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, "0");
  EXPECT_EQ(reply->message, "恭喜，兑换成功");
  // The same body is sent again and now gets "3" instead of "0": the answer depends on the earlier
  // request, so the order of these two calls matters.
  reply = validate(body);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, "3");

  const auto posted = received("/north/v1/validatecode/");
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].body, body);
  EXPECT_EQ(posted[0].contentType, "application/json");
  const std::string url = services->regionUrl("north") + "v1/validatecode/";
  EXPECT_TRUE(printed("ValidateCode url " + url));
  EXPECT_TRUE(printed("ValidateCode json is " + body));
}

// The "404" belongs to the client's default result and is not the HTTP status, since Fail answers
// with HTTP 500.
TEST_F(WebTest, FailedCodeCheckYieldsTheDefaultResult) {
  for (Mode mode : {Mode::Fail, Mode::Huge}) {
    SCOPED_TRACE(std::string(standin::modeName(mode)));
    services->setMode(Service::ValidateCode, mode);
    const auto reply = validate(R"({"name":"","code":"GIFT01"})");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, "404");
    EXPECT_EQ(reply->message, "服务君休息片刻");
  }
  bool loggedFailure = false;
  // Only the start of the line is compared, and it must match the logged text letter for letter.
  for (const auto& line : logLines()) loggedFailure |= line.starts_with("###:Post validatecode response: errro ");
  EXPECT_TRUE(loggedFailure);
}

// The transfer itself succeeds here and only the parsing fails, so no default result is handed out
// and the callback stays uncalled. The request must still be finished.
TEST_F(WebTest, CodeCheckReplyThatIsNotJsonEndsTheRoutine) {
  services->setMode(Service::ValidateCode, Mode::Garbage);
  EXPECT_FALSE(validate(R"({"name":"","code":"GIFT01"})"));
  EXPECT_EQ(client->inFlight(), 0u);
}

TEST_F(WebTest, WithoutAClientEveryRequestFailsAtOnce) {
  // Only the client is null; the store and the current region settings are carried over. Each
  // routine must then take its ordinary failure path without a request reaching the services.
  Web::Instance().Init(Web::Context{nullptr, store.get(), Web::Instance().GetApiHelper()->config()});
  EXPECT_EQ(validate("{}")->status, "404");
  EXPECT_EQ(saveUser("{}"), "");
  ASSERT_TRUE(lookup());
  EXPECT_EQ(store->getString("adcode"), "11");
  EXPECT_TRUE(services->requests().empty());
}

TEST_F(WebTest, AbandonedRequestIsCancelledWithItsOwner) {
  services->setMode(Service::ValidateCode, Mode::Stall);
  bool called = false;
  // Started directly because validate() would wait for the routine to end, and a stalled one has
  // to be caught midway.
  caller->startRoutine(Web::Instance().ValidateCode("{}", [&](const RtnResult&) { called = true; }));
  // Waits until the service has seen the request, so that the cancellation hits a transfer under
  // way and not one still to be sent.
  ASSERT_TRUE(runUntil([&] { return !received("/validatecode/").empty(); }));
  EXPECT_EQ(client->inFlight(), 1u);
  scene.destroy(&caller->node());
  // The cancellation is expected by the end of the frame that follows the destroy.
  scene.frame(1.0f / 60.0f);
  EXPECT_EQ(client->inFlight(), 0u);
  EXPECT_FALSE(called);
}

// A total time limit of one second against a service that never answers.
class WebTimeLimitTest : public WebTest {
 protected:
  WebTimeLimitTest() : WebTest(FixtureOptions{false, 1.0}) {}
};

// The three requests run one after another, so at one second each they need about three seconds.
// Each must give the same result as an HTTP failure: the default result, an empty id and the
// fallback location.
TEST_F(WebTimeLimitTest, StalledRequestsFailAsAnyFailedRequest) {
  services->setAllModes(Mode::Stall);
  const auto started = std::chrono::steady_clock::now();
  auto reply = validate(R"({"name":"","code":"GIFT01"})");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, "404");
  EXPECT_EQ(reply->message, "服务君休息片刻");
  EXPECT_EQ(saveUser("{}"), "");
  const auto location = lookup();
  ASSERT_TRUE(location);
  EXPECT_EQ(location->adcode, "110000");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);  // not the 20 s the stall lasts
  bool timedOut = false;
  // Either wording of the time limit error is accepted.
  for (const auto& line : logLines()) timedOut |= line.find("Timeout") != std::string::npos ||
                                                  line.find("timed out") != std::string::npos;
  EXPECT_TRUE(timedOut);
}

TEST_F(WebTest, LookupKeyNeverReachesTheLog) {
  ASSERT_TRUE(lookup());  // the stand-in accepted the key, so it was sent
  for (Mode mode : {Mode::Fail, Mode::Garbage, Mode::Huge}) {
    services->setMode(Service::IpLocation, mode);
    lookup();
  }
  // An address the transfer engine itself refuses, with the key in its error path.
  settings.services.ipLocationUrl = "http://127.0.0.1:1/v3/ip?key=";
  Web::Instance().Init(scene);
  lookup();
  const auto lines = logLines();
  // Guards against an empty or nearly empty log, for which the loop below would pass without
  // proving anything.
  ASSERT_GT(lines.size(), 8u);
  bool urlLogged = false;
  for (const auto& line : lines) {
    EXPECT_THAT(line, Not(HasSubstr(kLookupKey)));
    // Shows that the last lookup did use the changed address and that the key was masked there,
    // not merely that the line was missing.
    urlLogged |= line == "###:Web GetLocation url = http://127.0.0.1:1/v3/ip?key=***";
  }
  EXPECT_TRUE(urlLogged);
}

}  // namespace

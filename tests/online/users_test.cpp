// The host's user report: location lookup, routing and one-time registration, end to end over
// HTTP (and once over HTTPS) against the stand-in services.
#include <gmock/gmock.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <thread>

#include "online_fixture.h"

namespace {

using namespace onlinetest;
using nlohmann::json;
using standin::Mode;
using standin::Service;

// Written in the exact field order of a registration body, because it is spliced into an expected
// string and compared character by character.
constexpr const char* kFallbackLocation =
    R"({"status":"1","info":"OK","infocode":"10000","province":"北京市","city":"北京市",)"
    R"("adcode":"110000","rectangle":"116.0119343,39.66127144;116.7829835,40.2164962"})";

// Gives the text the log should hold for a body that contains the key. The search resumes where
// the replacement was put, and since *** cannot match the key, the loop moves on and ends.
std::string ALookupKeyMasked(std::string text) {
  for (std::size_t at = text.find(kLookupKey); at != std::string::npos; at = text.find(kLookupKey, at))
    text.replace(at, std::string_view(kLookupKey).size(), "***");
  return text;
}

class UsersTest : public OnlineTest {
 protected:
  using OnlineTest::OnlineTest;
};

// The looked-up code is kept in two forms: the user record holds the full 440000, the store only
// its first two digits, 44, which choose the region.
TEST_F(UsersTest, RegistersOnceAndKeepsTheId) {
  hostSends(R"({"userId":"host-7","userName":"玩家","email":"a@b.c","mobile":"1380000","market":"vivo"})");
  ASSERT_TRUE(settle());
  const auto registered = received("/south/v1/newuser/");  // 44 routes south
  ASSERT_EQ(registered.size(), 1u);
  const std::string id = store->getString("_id");
  EXPECT_FALSE(id.empty());
  EXPECT_EQ(store->getString("adcode"), "44");
  EXPECT_EQ(users->user.location.adcode, "440000");
  const json body = json::parse(registered[0].body);
  EXPECT_EQ(body["userId"], "host-7");
  EXPECT_EQ(body["userName"], "玩家");
  EXPECT_EQ(body["location"]["adcode"], "440000");
  EXPECT_TRUE(printed("the _id is : " + id));

  // Another report moves the player; the lookup reroutes, and no second registration is made.
  services->setAdcode("710000");
  // The second report repeats the lookup, so the saved prefix becomes 71, but the _id already in
  // the store stops a second registration. Hence two lookups against one registration over the
  // whole test.
  hostSends(R"({"userId":"host-7"})");
  ASSERT_TRUE(settle());
  EXPECT_EQ(store->getString("adcode"), "71");
  EXPECT_EQ(received("/v1/newuser/").size(), 1u);
  EXPECT_EQ(received("/v3/ip").size(), 2u);
  EXPECT_EQ(store->getString("_id"), id);
  EXPECT_TRUE(printed(" GetUserInfoFromClient _id is:" + id));
  EXPECT_TRUE(printed("_id exists, dont need to save again"));
}

TEST_F(UsersTest, SavedIdMeansNoRegistrationButTheLookupStillRuns) {
  // Saved before any report, so the id cannot have come from this run; it must survive unchanged
  // while the prefix is still updated.
  store->setString("_id", "earlier-id");
  hostSends(R"({"userId":"host-1"})");
  ASSERT_TRUE(settle());
  EXPECT_EQ(store->getString("adcode"), "44");
  EXPECT_TRUE(received("/v1/newuser/").empty());
  EXPECT_EQ(store->getString("_id"), "earlier-id");
}

// A failed lookup does not stop the report: the default location takes its place, its code 110000
// is saved as 11, and the registration therefore goes north.
TEST_F(UsersTest, MissingFieldsAndTheFallbackLocationAreSentAsEmptyAndBeijing) {
  services->setMode(Service::IpLocation, Mode::Fail);
  hostSends(R"({"userId":"u1","unknown":"ignored"})");
  ASSERT_TRUE(settle());
  const auto registered = received("/north/v1/newuser/");  // the fallback routes north
  ASSERT_EQ(registered.size(), 1u);
  // Compared as raw text, so the body must have all fields in order, absent ones as "", and must
  // not carry the unknown field along.
  EXPECT_EQ(registered[0].body,
            std::string(R"({"userId":"u1","userName":"","email":"","mobile":"","market":"",)") +
                R"("location":)" + kFallbackLocation + "}");
  EXPECT_EQ(registered[0].contentType, "application/json");
  EXPECT_EQ(store->getString("adcode"), "11");
  EXPECT_TRUE(printed("GetUserInfoFromClient json string = {\"userId\":\"u1\",\"unknown\":\"ignored\"}"));
  EXPECT_TRUE(printed("GetUserInfoFromClient current userid = u1"));
  EXPECT_TRUE(printed("ujson = " + registered[0].body));
}

TEST_F(UsersTest, FailedRegistrationSavesNoIdSoTheNextReportTriesAgain) {
  services->setMode(Service::NewUser, Mode::Fail);
  hostSends(R"({"userId":"u2"})");
  ASSERT_TRUE(settle());
  // The default "unset" would come back if the key had never been written. Getting "" shows that
  // the failed attempt stored an empty _id, which the next report treats as no id.
  EXPECT_EQ(store->getString("_id", "unset"), "");
  services->setMode(Service::NewUser, Mode::Normal);
  hostSends(R"({"userId":"u2"})");
  ASSERT_TRUE(settle());
  EXPECT_EQ(received("/v1/newuser/").size(), 2u);
  EXPECT_FALSE(store->getString("_id").empty());
}

// The reply is not checked for the shape of an id: whatever text arrives is stored, and the logged
// response must equal the stored value.
TEST_F(UsersTest, ReplyTextIsSavedVerbatimAsTheId) {
  services->setMode(Service::NewUser, Mode::Garbage);
  hostSends(R"({"userId":"u3"})");
  ASSERT_TRUE(settle());
  const auto ids = store->getString("_id");
  EXPECT_FALSE(ids.empty());
  EXPECT_TRUE(printed("Post saveuser response: " + ids));
}

TEST_F(UsersTest, ReportThatIsNotJsonIsDropped) {
  // A good report goes first so that there is a user to keep. Clearing the recorded requests
  // afterwards makes the final check cover the bad reports alone.
  hostSends(R"({"userId":"kept"})");
  ASSERT_TRUE(settle());
  services->clearRequests();
  for (const char* bad : {"not json", "[1,2]", "", "{\"userId\":"}) {
    hostSends(bad);
    ASSERT_TRUE(settle());
  }
  EXPECT_TRUE(services->requests().empty());
  EXPECT_EQ(users->user.userId, "kept");
}

// Unlike a failed lookup, which uses the default location, a reply that arrives but cannot be
// parsed ends the report: no prefix is written, no location is set and nothing is registered.
TEST_F(UsersTest, LookupThatIsNotJsonStopsBeforeRegistration) {
  services->setMode(Service::IpLocation, Mode::Garbage);
  hostSends(R"({"userId":"u4"})");
  ASSERT_TRUE(settle());
  EXPECT_TRUE(received("/v1/newuser/").empty());
  EXPECT_EQ(store->getString("adcode", "unset"), "unset");
  EXPECT_FALSE(users->user.location.adcode.has_value());
}

TEST_F(UsersTest, ALookupReplyQuotingTheKeyNeverBringsItToTheLog) {
  // A lookup service that echoes the request, key and all, in a field the game keeps and registers.
  httplib::Server echo;
  echo.Get("/v3/ip", [](const httplib::Request& req, httplib::Response& res) {
    const json reply = {{"status", "1"},
                        {"info", "OK for GET " + req.path + "?key=" + req.get_param_value("key")},
                        {"adcode", "440000"}};
    res.set_content(reply.dump(), "application/json");
  });
  // Binding before the thread starts makes the port known in time to build the address below.
  const int port = echo.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread serving([&] { echo.listen_after_bind(); });
  settings.services.ipLocationUrl = "http://127.0.0.1:" + std::to_string(port) + "/v3/ip?key=";
  Ambervale::Scripts::Net::Web::Instance().Init(scene);

  hostSends(R"({"userId":"quoted"})");
  // The result is held until the server is stopped and the thread joined. A failed assertion
  // returns from the test at once, and destroying a thread that is still joinable ends the
  // program.
  const bool settled = settle();
  echo.stop();
  serving.join();
  ASSERT_TRUE(settled);
  const auto registered = received("/south/v1/newuser/");
  ASSERT_EQ(registered.size(), 1u);
  // Shows that the key really was in the registered body; without this the search of the log could
  // pass simply because the key never came back.
  ASSERT_NE(registered[0].body.find(kLookupKey), std::string::npos) << "the echo reached the registration";
  EXPECT_TRUE(printed("ujson = " + ALookupKeyMasked(registered[0].body)));
  for (const auto& line : logLines()) EXPECT_EQ(line.find(kLookupKey), std::string::npos) << line;
}

class UsersHttpsTest : public UsersTest {
 protected:
  // The first value turns HTTPS on, so SetUp makes a certificate and names it as the CA file; the
  // second is the total timeout in seconds.
  UsersHttpsTest() : UsersTest(FixtureOptions{true, 5.0}) {}
};

TEST_F(UsersHttpsTest, RegistersOverVerifiedTls) {
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test. It keeps the case from passing over plain HTTP.
  ASSERT_EQ(settings.services.south.rfind("https://", 0), 0u);
  hostSends(R"({"userId":"tls-user"})");
  ASSERT_TRUE(settle());
  EXPECT_EQ(store->getString("adcode"), "44");
  ASSERT_EQ(received("/south/v1/newuser/").size(), 1u);
  EXPECT_FALSE(store->getString("_id").empty());
}

}  // namespace

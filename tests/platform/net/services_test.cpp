// The stand-in services themselves: what the game's tests and a player rely on them to answer.
#include <gmock/gmock.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "net_test_support.h"

extern char** environ;

namespace {

using namespace nettest;
using engine::net::HttpResult;
using nlohmann::json;
using standin::Mode;
using standin::Service;
using ::testing::MatchesRegex;

class StandInTest : public ServicesTest {
 protected:
  // The check on ok is an EXPECT because ASSERT cannot be used in a function that returns a value.
  // With exceptions turned off, a reply that is not JSON parses to a discarded value instead of
  // throwing there.
  json check(const std::string& region, const std::string& name, const std::string& code) {
    const HttpResult result =
        fetch(queue, client,
              postJson(services.regionUrl(region) + "v1/validatecode/",
                       json{{"name", name}, {"code", code}}.dump()));
    EXPECT_TRUE(result.ok) << result.error;
    return json::parse(result.body, nullptr, false);
  }
  json lookup(const std::string& key) {
    const HttpResult result = fetch(queue, client, get(services.ipLocationUrl() + key));
    EXPECT_TRUE(result.ok) << result.error;
    return json::parse(result.body, nullptr, false);
  }
};

TEST_F(StandInTest, GiftCodesAreAcceptedOnceEachAcrossRegions) {
  services.setPack("vivo_lumo_newuser", {"AB12CD", "ZZ99ZZ"});
  struct Step {
    const char* region;
    const char* pack;
    const char* code;
    const char* status;
  };
  // Order matters: the second step gets 3 only because the first has already spent AB12CD.
  const Step steps[] = {
      {"north", "vivo_lumo_newuser", "AB12CD", "0"},
      {"south", "vivo_lumo_newuser", "AB12CD", "3"},  // used, whichever region is asked
      {"east", "vivo_lumo_newuser", "ZZ99ZZ", "0"},
      {"west", "vivo_lumo_newuser", "GIFT01", "2"},   // not one of this pack's codes
      {"west", "", "AB12CD", "1"},                     // a channel without a pack
      {"west", "oppo_lumo_newuser", "GIFT01", "0"},    // the default packs stay
  };
  for (const Step& step : steps) {
    const json reply = check(step.region, step.pack, step.code);
    EXPECT_EQ(reply.value("status", "?"), step.status) << step.pack << " " << step.code;
    EXPECT_FALSE(reply.value("message", "").empty());
  }
  const auto requests = services.requests();
  // Must stop here on a mismatch, as the next line indexes the third entry.
  ASSERT_EQ(requests.size(), std::size(steps));
  EXPECT_EQ(requests[2].region, "east");
}

TEST_F(StandInTest, MalformedBodiesAreRefused) {
  const HttpResult code = fetch(queue, client,
                                postJson(services.regionUrl("east") + "v1/validatecode/", "name=x"));
  EXPECT_EQ(code.status, 400);
  EXPECT_EQ(json::parse(code.body, nullptr, false).value("status", ""), "400");
  // The text [1,2] is valid JSON, so this refusal is about not being an object.
  const HttpResult user =
      fetch(queue, client, postJson(services.regionUrl("east") + "v1/newuser/", "[1,2]"));
  EXPECT_EQ(user.status, 400);
}

TEST_F(StandInTest, EveryRegistrationGetsItsOwnId) {
  std::set<std::string> ids;
  for (const auto region : standin::kRegions) {
    const HttpResult result =
        fetch(queue, client, postJson(services.regionUrl(std::string(region)) + "v1/newuser/", "{}"));
    // MatchesRegex covers the whole body, so exactly 24 lowercase hex digits pass, with no newline
    // after them.
    EXPECT_THAT(result.body, MatchesRegex("[0-9a-f]{24}"));
    ids.insert(result.body);
  }
  // The set drops duplicates, so equal sizes mean that no id came twice.
  EXPECT_EQ(ids.size(), standin::kRegions.size());
}

TEST_F(StandInTest, LookupAnswersTheConfiguredPlace) {
  services.setAdcode("650102");
  const json place = lookup("k");
  EXPECT_EQ(place.value("adcode", ""), "650102");
  EXPECT_EQ(place.value("province", ""), "新疆维吾尔自治区");
  EXPECT_EQ(place.value("status", ""), "1");

  services.setAdcode(std::string(standin::kUnknownAdcode));
  // Read with at, because value with a text default throws when the field is an array.
  EXPECT_TRUE(lookup("k").at("adcode").is_array());
}

TEST(StandInKey, OnlyTheConfiguredKeyIsAccepted) {
  standin::Config config;
  config.ipKey = "feedfacefeedfacefeedfacefeedface";
  // Built here instead of taken from the fixture, because the key goes in through the constructor.
  standin::Services services(config);
  ASSERT_TRUE(services.start()) << services.error();
  MainQueue queue;
  engine::net::HttpClient client({}, queue.poster());
  const json good = json::parse(fetch(queue, client, get(services.ipLocationUrl() + config.ipKey)).body);
  EXPECT_EQ(good.value("adcode", ""), "110000");
  const json bad = json::parse(fetch(queue, client, get(services.ipLocationUrl() + "nope")).body);
  EXPECT_EQ(bad.value("info", ""), "INVALID_USER_KEY");
  EXPECT_FALSE(bad.contains("adcode"));
}

TEST_F(StandInTest, ControlEndpointSwitchesOneServiceAtATime) {
  const HttpResult set = fetch(
      queue, client, get(services.baseUrl() + "control/mode?service=validatecode&mode=fail"));
  ASSERT_TRUE(set.ok) << set.body;
  EXPECT_EQ(fetch(queue, client, postJson(services.regionUrl("east") + "v1/validatecode/", "{}")).status,
            500);
  EXPECT_TRUE(fetch(queue, client, get(services.ipLocationUrl() + "k")).ok);

  const HttpResult bad = fetch(queue, client, get(services.baseUrl() + "control/mode?mode=sulk"));
  EXPECT_EQ(bad.status, 400);

  const json listed = json::parse(fetch(queue, client, get(services.baseUrl() + "control/requests")).body);
  ASSERT_TRUE(listed.is_array());
  // One entry for the gift-code call, although it was answered with 500, and one for the lookup.
  ASSERT_EQ(listed.size(), 2u);  // control calls are not recorded
  EXPECT_EQ(listed[0].value("region", ""), "east");
}

// The program as scripts/play starts it: port on the first line, options honoured, SIGTERM ends it.
TEST(StandInProgram, PrintsItsPortServesAndStopsOnSigterm) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  // Port 0 lets the system choose a free port, which is why the program's first line has to be
  // read.
  std::vector<std::string> args = {KESTRUNE_SERVICES_EXE, "--port", "0", "--adcode", "710000",
                                   "--pack", "tester=QQ11QQ", "--mode", "newuser=fail"};
  std::vector<char*> argv;
  // These pointers lead into args, which must stay unchanged until the spawn.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end closed, fgets below sees end of file if the child dies before
  // printing, instead of waiting forever.
  close(out[1]);

  FILE* output = fdopen(out[0], "r");
  char line[64] = {};
  const bool gotLine = fgets(line, sizeof line, output) != nullptr;
  const int port = gotLine ? std::atoi(line) : 0;
  // Only an EXPECT, so a child that printed no port is still stopped and waited for below.
  EXPECT_GT(port, 0) << "first line: " << line;

  if (port > 0) {
    MainQueue queue;
    engine::net::HttpClient client({}, queue.poster());
    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
    const json place = json::parse(fetch(queue, client, get(base + "v3/ip?key=k")).body, nullptr, false);
    EXPECT_EQ(place.value("adcode", ""), "710000");
    const HttpResult code = fetch(queue, client, postJson(base + "east/v1/validatecode/",
                                                          R"({"name":"tester","code":"QQ11QQ"})"));
    EXPECT_EQ(json::parse(code.body, nullptr, false).value("status", ""), "0");
    EXPECT_EQ(fetch(queue, client, postJson(base + "east/v1/newuser/", "{}")).status, 500);
  }

  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // A child killed by the signal's default action would fail WIFEXITED; it has to catch SIGTERM
  // and leave with 0.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  fclose(output);
}

}  // namespace

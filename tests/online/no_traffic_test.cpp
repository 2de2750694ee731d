// With the built-in settings the game must not reach past the machine: no name lookup and no
// connection, whatever the host reports. The program runs under strace, which sees every
// connect and send the process and its threads make, so a lookup is caught even where the
// network namespace of scripts/test would make it fail silently.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// What a strace line shows leaving the machine or asking for a name, or empty when nothing does.
std::string trafficIn(std::string_view line) {
  const bool outbound = line.find("connect(") != std::string_view::npos ||
                        line.find("sendto(") != std::string_view::npos ||
                        line.find("sendmsg(") != std::string_view::npos ||
                        line.find("sendmmsg(") != std::string_view::npos;
  if (!outbound) return {};
  const auto has = [&](std::string_view s) { return line.find(s) != std::string_view::npos; };
  if (has("sa_family=AF_UNIX"))
    return has("nscd") || has("systemd/resolve") ? "a name lookup through a resolver daemon" : "";
  if (!has("sa_family=AF_INET")) return {};  // netlink: the interface list, not traffic
  if (has("htons(53)")) return "a DNS query";
  const bool loopback = has("inet_addr(\"127.") || has("\"::1\"") || has("\"::ffff:127.");
  return loopback ? "" : "a connection beyond loopback";
}

std::string findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const fs::path candidate = fs::path(dir) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

TEST(NoTraffic, TheDetectorTellsLookupsAndOutsideConnectionsFromLocalTalk) {
  struct Case {
    const char* line;
    bool traffic;
  };
  for (const Case& c : {
           Case{R"(connect(3, {sa_family=AF_INET, sin_port=htons(53), sin_addr=inet_addr("10.255.255.53")}, 16) = -1 ENETUNREACH)", true},
           Case{R"(connect(3, {sa_family=AF_INET, sin_port=htons(53), sin_addr=inet_addr("127.0.0.53")}, 16) = 0)", true},
           Case{R"(connect(3, {sa_family=AF_UNIX, sun_path="/var/run/nscd/socket"}, 110) = -1 ENOENT)", true},
           Case{R"(12 connect(7, {sa_family=AF_INET6, sin6_port=htons(443), sin6_flowinfo=htonl(0), inet_pton(AF_INET6, "2001:db8::1", &sin6_addr), sin6_scope_id=0}, 28) = -1 EINPROGRESS)", true},
           Case{R"(connect(7, {sa_family=AF_INET, sin_port=htons(80), sin_addr=inet_addr("192.0.2.7")}, 16) = 0)", true},
           Case{R"(connect(7, {sa_family=AF_INET, sin_port=htons(8080), sin_addr=inet_addr("127.0.0.1")}, 16) = 0)", false},
           Case{R"(connect(7, {sa_family=AF_INET6, sin6_port=htons(8080), inet_pton(AF_INET6, "::1", &sin6_addr)}, 28) = 0)", false},
           Case{R"(sendto(11, [{nlmsg_len=20, nlmsg_type=RTM_GETADDR}], 20, 0, {sa_family=AF_NETLINK, nl_pid=0}, 12) = 20)", false},
           Case{R"(sendto(9, "\1", 1, MSG_NOSIGNAL, NULL, 0) = 1)", false},
           Case{R"(connect(4, {sa_family=AF_UNIX, sun_path="/run/user/0/bus"}, 110) = 0)", false},
       }) {
    EXPECT_EQ(!trafficIn(c.line).empty(), c.traffic) << c.line;
  }
}

TEST(NoTraffic, AUserReportWithTheBuiltInSettingsResolvesAndConnectsNothing) {
  const std::string strace = findProgram("strace");
  if (strace.empty()) GTEST_SKIP() << "strace is not installed (scripts/setup installs it)";
  const fs::path dir = freshTestDir("no-traffic");
  const fs::path trace = dir / "trace";
  {
    // No settings file: the built-in placeholder services.
    ChildProcess game({strace, "-f", "-qq", "-e", "trace=connect,sendto,sendmsg,sendmmsg", "-o", trace.string(),
                       KESTRUNE_EXE, "--headless", "--console", "--data-dir", (dir / "data").string(), "--config",
                       (dir / "absent.toml").string()},
                      // The leak checker cannot run under a tracer and would fail the exit.
                      {"SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"},
                      (dir / "stderr").string());
    const auto first = game.send("step 1");
    if (!first.is_object()) {
      std::ifstream err(dir / "stderr");
      std::stringstream text;
      text << err.rdbuf();
      if (text.str().find("ptrace") != std::string::npos || text.str().find("PTRACE") != std::string::npos)
        GTEST_SKIP() << "strace may not trace here: " << text.str();
      FAIL() << "the game did not answer under strace: " << text.str();
    }
    EXPECT_EQ(game.send(R"(host send Users GetUserInfoFromClient {"userId":"u1"})"), nlohmann::json({{"ok", true}}));
    // Real time for the network thread, then frames for the answers to land; a lookup that went
    // out would have been traced by now.
    nlohmann::json snapshot;
    for (int i = 0; i < 30; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      game.send("step 6");
      snapshot = game.send("snapshot");
      if (i >= 5 && snapshot["online"]["adcode"] == "11") break;
    }
    EXPECT_EQ(snapshot["online"]["inFlight"], 0) << "every request ended at once";
    EXPECT_EQ(snapshot["online"]["adcode"], "11") << "the lookup fell back to its default answer";
    int told = 0;
    const auto log = game.send("log 400");
    for (const auto& line : log["lines"])
      if (line["text"].get<std::string>().find("online services are not configured") != std::string::npos) ++told;
    EXPECT_EQ(told, 1) << log.dump();
    EXPECT_EQ(game.send("quit"), nlohmann::json({{"ok", true}}));
    EXPECT_EQ(game.wait(), 0);
  }
  std::ifstream lines(trace);
  ASSERT_TRUE(lines) << "strace wrote no trace";
  for (std::string line; std::getline(lines, line);) EXPECT_EQ(trafficIn(line), "") << line;
  fs::remove_all(dir);
}

}  // namespace

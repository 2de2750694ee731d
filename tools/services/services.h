#pragma once
// Local stand-ins for the game's web services, on 127.0.0.1: the IP-location lookup and the four
// regional deployments of the user service (registration and gift-code check). Each service can
// be switched to misbehave so that every failure path of the game can be exercised.
#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace standin {

enum class Mode {
  Normal,
  Fail,     // HTTP 500
  Stall,    // never answers (until stopped or the stall limit passes)
  Garbage,  // HTTP 200 with a body that is not JSON
  Huge,     // HTTP 200 with a body of `hugeBytes`
};
enum class Service { IpLocation, NewUser, ValidateCode };
inline constexpr std::size_t kServiceCount = 3;
inline constexpr std::array<std::string_view, 4> kRegions = {"east", "north", "west", "south"};

[[nodiscard]] std::optional<Mode> parseMode(std::string_view text);
[[nodiscard]] std::string_view modeName(Mode mode);
// "ip", "newuser" or "validatecode".
[[nodiscard]] std::optional<Service> parseService(std::string_view text);

// An adcode that makes the lookup answer as the real service does for an address it cannot place
// (empty arrays in place of the text fields).
inline constexpr std::string_view kUnknownAdcode = "none";

struct Config {
  int port = 0;              // 0: any free port
  std::string certFile;      // both set: HTTPS
  std::string keyFile;
  std::string ipKey;         // the lookup key the service accepts; empty: any key
  std::string adcode = "110000";
  std::map<std::string, std::vector<std::string>> packs;  // gift pack name -> its codes
  std::array<Mode, kServiceCount> modes = {Mode::Normal, Mode::Normal, Mode::Normal};
  std::size_t hugeBytes = std::size_t{2} << 20;
  double stallSeconds = 120.0;
};

// The gift packs a fresh service offers when none are configured: every channel's pack with the
// codes GIFT01 to GIFT05.
[[nodiscard]] std::map<std::string, std::vector<std::string>> defaultPacks();

struct RecordedRequest {
  std::string method;
  std::string path;    // without the query
  std::string region;  // empty for the lookup
  std::string contentType;
  std::string body;
};

class Services {
 public:
  explicit Services(Config config);
  ~Services();  // stop()
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  // Binds 127.0.0.1 and serves on a thread of its own. False (see error()) when it cannot.
  bool start();
  void stop();
  // Blocks until stop() is called from elsewhere.
  void wait();

  [[nodiscard]] int port() const { return port_; }
  [[nodiscard]] bool https() const;
  [[nodiscard]] const std::string& error() const { return error_; }
  [[nodiscard]] std::string baseUrl() const;                         // "http://127.0.0.1:P/"
  [[nodiscard]] std::string regionUrl(std::string_view region) const;  // baseUrl + region + "/"
  [[nodiscard]] std::string ipLocationUrl() const;                    // ends in "?key="

  void setMode(Service service, Mode mode);
  void setAllModes(Mode mode);
  void setAdcode(std::string adcode);
  void setPack(std::string name, std::vector<std::string> codes);  // resets its used codes

  [[nodiscard]] std::vector<RecordedRequest> requests() const;
  void clearRequests();

 private:
  Mode modeOf(Service service) const;
  // Applies a misbehaving mode; false when the handler should answer normally.
  bool misbehave(Service service, httplib::Response& res);
  void record(const httplib::Request& req, std::string region);
  void routes();
  void ipLocation(const httplib::Request& req, httplib::Response& res);
  void newUser(const httplib::Request& req, httplib::Response& res);
  void validateCode(const httplib::Request& req, httplib::Response& res);
  void control(const httplib::Request& req, httplib::Response& res);

  Config config_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::string error_;

  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool stopping_ = false;
  bool running_ = false;
  std::set<std::pair<std::string, std::string>> usedCodes_;  // (pack, code)
  std::vector<RecordedRequest> requests_;
  std::uint64_t nextUser_ = 1;
  std::mt19937_64 random_{std::random_device{}()};
};

}  // namespace standin

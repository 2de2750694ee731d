/*
 * Serves the lookup, registration and gift-code endpoints from one HTTP or HTTPS server, plus
 * control routes that change its behaviour while it runs. Each service handler first records the
 * request, then lets misbehave() replace the reply according to the service's mode, and only then
 * computes a normal answer. Handlers run on the server's worker threads, so the mutable settings,
 * the request log, the used codes and the id generator are shared under one mutex. start() must
 * succeed before the URLs are meaningful, and stop() wakes stalled handlers before it joins the
 * server's thread.
 */
#include "services/services.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/net/url_redact.h"

namespace standin {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kHost = "127.0.0.1";
constexpr const char* kJsonType = "application/json;charset=UTF-8";
// 65536 bytes. The server library refuses larger request bodies with an error status before a
// handler sees them.
constexpr std::size_t kMaxRequestBytes = 64 * 1024;
// Each kept-alive connection holds a worker for a while, and stalled replies hold theirs, so a
// few dozen let a burst of clients through.
constexpr std::size_t kWorkerThreads = 48;

// Province-level divisions by the first two digits of their code, with their capital: enough for
// the lookup's reply to name a place for any prefix a tester picks.
struct Province {
  // Compared with exactly the first two characters of an adcode, so an entry with a prefix of
  // another length would never match.
  std::string_view prefix;
  std::string_view province;
  std::string_view city;
};
constexpr Province kProvinces[] = {
    {"11", "北京市", "北京市"},         {"12", "天津市", "天津市"},
    {"13", "河北省", "石家庄市"},       {"14", "山西省", "太原市"},
    {"15", "内蒙古自治区", "呼和浩特市"}, {"21", "辽宁省", "沈阳市"},
    {"22", "吉林省", "长春市"},         {"23", "黑龙江省", "哈尔滨市"},
    {"31", "上海市", "上海市"},         {"32", "江苏省", "南京市"},
    {"33", "浙江省", "杭州市"},         {"34", "安徽省", "合肥市"},
    {"35", "福建省", "福州市"},         {"36", "江西省", "南昌市"},
    {"37", "山东省", "济南市"},         {"41", "河南省", "郑州市"},
    {"42", "湖北省", "武汉市"},         {"43", "湖南省", "长沙市"},
    {"44", "广东省", "广州市"},         {"45", "广西壮族自治区", "南宁市"},
    {"46", "海南省", "海口市"},         {"50", "重庆市", "重庆市"},
    {"51", "四川省", "成都市"},         {"52", "贵州省", "贵阳市"},
    {"53", "云南省", "昆明市"},         {"54", "西藏自治区", "拉萨市"},
    {"61", "陕西省", "西安市"},         {"62", "甘肃省", "兰州市"},
    {"63", "青海省", "西宁市"},         {"64", "宁夏回族自治区", "银川市"},
    {"65", "新疆维吾尔自治区", "乌鲁木齐市"}, {"71", "台湾省", "台北市"},
    {"81", "香港特别行政区", "香港特别行政区"}, {"82", "澳门特别行政区", "澳门特别行政区"},
};
constexpr std::string_view kBeijingRectangle = "116.0119343,39.66127144;116.7829835,40.2164962";

constexpr std::string_view kChannels[] = {"oppo",   "huawei", "4399",    "telecom",
                                          "unicom", "xiaomi", "vivo",    "coolpad",
                                          "aliyun", "uc",     "qihoo",   "tencent",
                                          "baidu",  "lenovo", "yyh",     "dangle"};

// Returns null for an unlisted prefix and for an adcode shorter than two characters. The pointer
// refers to the constant table, so it needs no lock and stays valid.
const Province* findProvince(std::string_view adcode) {
  for (const Province& entry : kProvinces) {
    if (adcode.substr(0, 2) == entry.prefix) return &entry;
  }
  return nullptr;
}

std::string rtnResult(std::string_view status, std::string_view message) {
  Json reply = Json::object();
  reply["status"] = std::string(status);
  reply["message"] = std::string(message);
  // Compact output with the Chinese text left as UTF-8. The replace handler substitutes invalid
  // bytes, where the default one would throw. The ordered JSON type keeps status ahead of message.
  return reply.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The body is exactly `bytes` long and is valid JSON when it can be. The frame takes 12 + 2 = 14
// bytes, so 20 gives six x's inside it. Below 14 the subtraction would wrap around, hence the
// early return of bare x's.
std::string hugeBody(std::size_t bytes) {
  constexpr std::string_view head = R"({"padding":")";
  constexpr std::string_view tail = R"("})";
  if (bytes < head.size() + tail.size()) return std::string(bytes, 'x');
  std::string body(head);
  body.append(bytes - head.size() - tail.size(), 'x');
  body.append(tail);
  return body;
}

// 24 hex digits: a serial, so ids never repeat within a run, and noise, so runs differ.
std::string newUserId(std::uint64_t serial, std::uint64_t noise) {
  // 8 + 16 digits and the terminator. Masking the serial to 32 bits keeps it within its 8 digits,
  // so the id has a fixed length: serial 1 gives an id starting 00000001.
  char id[25];
  std::snprintf(id, sizeof id, "%08llx%016llx", static_cast<unsigned long long>(serial & 0xffffffffu),
                static_cast<unsigned long long>(noise));
  return id;
}

// Empty items are dropped, so "A,,B" and "A,B," both give A and B, and empty text gives no codes.
// When no comma is left, substr with npos takes the whole remainder.
std::vector<std::string> splitCodes(std::string_view text) {
  std::vector<std::string> codes;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view code = text.substr(0, comma);
    if (!code.empty()) codes.emplace_back(code);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return codes;
}

}  // namespace

// Matches exactly, including case. The --mode option and the mode control both rely on this, so a
// new mode needs a name here, one in modeName() and a case in misbehave().
std::optional<Mode> parseMode(std::string_view text) {
  if (text == "normal") return Mode::Normal;
  if (text == "fail") return Mode::Fail;
  if (text == "stall") return Mode::Stall;
  if (text == "garbage") return Mode::Garbage;
  if (text == "huge") return Mode::Huge;
  return std::nullopt;
}

std::string_view modeName(Mode mode) {
  switch (mode) {
    case Mode::Normal: return "normal";
    case Mode::Fail: return "fail";
    case Mode::Stall: return "stall";
    case Mode::Garbage: return "garbage";
    case Mode::Huge: return "huge";
  }
  // Reached only by a value outside the enumerators; the switch covers every named mode.
  return "normal";
}

std::optional<Service> parseService(std::string_view text) {
  if (text == "ip") return Service::IpLocation;
  if (text == "newuser") return Service::NewUser;
  if (text == "validatecode") return Service::ValidateCode;
  return std::nullopt;
}

std::map<std::string, std::vector<std::string>> defaultPacks() {
  std::map<std::string, std::vector<std::string>> packs;
  for (std::string_view channel : kChannels) {
    // For example "oppo_lumo_newuser". Each channel gets its own pack, so using GIFT01 in one
    // leaves it unused in the others.
    packs[std::string(channel) + "_lumo_newuser"] = {"GIFT01", "GIFT02", "GIFT03", "GIFT04",
                                                     "GIFT05"};
  }
  return packs;
}

Services::Services(Config config) : config_(std::move(config)) {
  // The defaults apply only when no pack was configured. A single configured pack therefore
  // replaces the whole default set instead of adding to it.
  if (config_.packs.empty()) config_.packs = defaultPacks();
}

Services::~Services() { stop(); }

bool Services::https() const { return !config_.certFile.empty() && !config_.keyFile.empty(); }

// On failure error_ holds the reason and no thread has been started. On success the server is
// already accepting connections when this returns.
bool Services::start() {
  // An instance runs at most once: server_ is kept after stop() and after a failed bind, so a
  // later call just reports false. Only a certificate failure leaves server_ empty and lets a
  // later call try again.
  if (server_) return running_;
  if (https()) {
    auto secure = std::make_unique<httplib::SSLServer>(config_.certFile.c_str(),
                                                       config_.keyFile.c_str());
    if (!secure->is_valid()) {
      error_ = "cannot load the certificate " + config_.certFile + " or its key " +
               config_.keyFile + " (PEM files expected)";
      return false;
    }
    server_ = std::move(secure);
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  server_->set_payload_max_length(kMaxRequestBytes);
  // The server's interface takes ownership of a raw pointer here.
  server_->new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
  routes();
  // The server listens with a backlog of 5, so a burst of clients overflows it and waits out a
  // SYN retry (1 s). Listening again on the bound socket raises the backlog.
  int listenSocket = -1;
  // Runs while the bind calls below create the socket. It captures a local by reference, so
  // nothing may bind this server again after start() returns. SO_REUSEADDR lets a restarted
  // process take the same port while old connections are still in TIME_WAIT.
  server_->set_socket_options([&listenSocket](int socket) {
    const int on = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    listenSocket = socket;
  });

  // The two calls report failure differently, one with a negative port and one with false. Both
  // become -1 here so that a single check covers them.
  if (config_.port == 0) {
    port_ = server_->bind_to_any_port(kHost);
  } else {
    port_ = server_->bind_to_port(kHost, config_.port) ? config_.port : -1;
  }
  if (port_ <= 0) {
    error_ = "cannot listen on " + std::string(kHost) + ":" + std::to_string(config_.port) +
             " (port in use? pass --port 0 to pick a free one)";
    port_ = 0;
    return false;
  }
  if (listenSocket >= 0) ::listen(listenSocket, SOMAXCONN);
  // listen_after_bind() blocks until the server stops, so it gets its own thread. The thread and
  // the routes hold `this`, so the object has to stay at its address.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() is lost on a server whose loop has not started yet, so wait for it.
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::lock_guard lock(mutex_);
  running_ = true;
  return true;
}

void Services::stop() {
  {
    // Clearing running_ under the lock lets only one caller go on to join, so the destructor can
    // follow an explicit stop(). stopping_ is set under the same lock, so a waiter cannot miss it
    // between testing its predicate and going to sleep.
    std::lock_guard lock(mutex_);
    if (!running_) return;
    running_ = false;
    stopping_ = true;
  }
  // Stalled handlers hold worker threads that the server joins on stop.
  released_.notify_all();
  server_->stop();
  // Waits for the workers too, since the listening loop ends only after they finish. A request
  // handler must therefore not call stop(): it would wait for itself.
  thread_.join();
}

// Returns at once if the stop has already happened, because the predicate is tested first. Calling
// stop() on a service that is not running leaves stopping_ unset, so use this only after a
// successful start().
void Services::wait() {
  std::unique_lock lock(mutex_);
  released_.wait(lock, [this] { return stopping_; });
}

// port_ is 0 until start() succeeds, so the URLs are usable only after that.
std::string Services::baseUrl() const {
  return std::string(https() ? "https" : "http") + "://" + kHost + ":" + std::to_string(port_) +
         "/";
}

std::string Services::regionUrl(std::string_view region) const {
  return baseUrl() + std::string(region) + "/";
}

std::string Services::ipLocationUrl() const { return baseUrl() + "v3/ip?key="; }

void Services::setMode(Service service, Mode mode) {
  std::lock_guard lock(mutex_);
  config_.modes[static_cast<std::size_t>(service)] = mode;
}

void Services::setAllModes(Mode mode) {
  std::lock_guard lock(mutex_);
  config_.modes.fill(mode);
}

void Services::setAdcode(std::string adcode) {
  std::lock_guard lock(mutex_);
  config_.adcode = std::move(adcode);
}

void Services::setPack(std::string name, std::vector<std::string> codes) {
  std::lock_guard lock(mutex_);
  // The erase has to come first because name is moved from on the next line. With its used codes
  // forgotten, a code redeemed earlier can be redeemed again if it is in the new list.
  std::erase_if(usedCodes_, [&](const auto& used) { return used.first == name; });
  config_.packs[std::move(name)] = std::move(codes);
}

std::vector<RecordedRequest> Services::requests() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so callers can go through it without the lock while handlers keep recording.
  return requests_;
}

void Services::clearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

Mode Services::modeOf(Service service) const {
  std::lock_guard lock(mutex_);
  return config_.modes[static_cast<std::size_t>(service)];
}

bool Services::misbehave(Service service, httplib::Response& res) {
  // modeOf() releases the mutex before returning, which matters because the stall case locks it
  // again and it is not recursive. The mode is read once per request, so changing it does not free
  // a reply that is already stalled.
  switch (modeOf(service)) {
    case Mode::Normal:
      return false;
    case Mode::Fail:
      res.status = 500;
      res.set_content("internal error (stand-in told to fail)", "text/plain");
      return true;
    case Mode::Garbage:
      res.set_content("<html><body>this is not JSON</body></html>", "text/html");
      return true;
    case Mode::Huge:
      // hugeBytes and stallSeconds are not changed after construction, so they are read without
      // the lock.
      res.set_content(hugeBody(config_.hugeBytes), kJsonType);
      return true;
    case Mode::Stall: {
      std::unique_lock lock(mutex_);
      // The wait gives up the mutex, so other requests and mode changes proceed meanwhile. It ends
      // on stop() or after stallSeconds, and either way the client gets a 503.
      released_.wait_for(lock, std::chrono::duration<double>(config_.stallSeconds),
                         [this] { return stopping_; });
      res.status = 503;
      res.set_content("stalled", "text/plain");
      return true;
    }
  }
  return false;
}

// Called before misbehave(), so requests that are failed or stalled show up as well. The log grows
// until clearRequests().
void Services::record(const httplib::Request& req, std::string region) {
  std::lock_guard lock(mutex_);
  requests_.push_back({req.method, req.path, std::move(region),
                       req.get_header_value("Content-Type"), req.body});
}

void Services::routes() {
  server_->Get("/v3/ip", [this](const httplib::Request& req, httplib::Response& res) {
    ipLocation(req, res);
  });
  // Capture group 1 is the region that the handler reads as matches[1]. The alternatives repeat
  // kRegions, so a new region has to be added there and in both patterns.
  server_->Post(R"(/(east|north|west|south)/v1/newuser/)",
                [this](const httplib::Request& req, httplib::Response& res) { newUser(req, res); });
  server_->Post(
      R"(/(east|north|west|south)/v1/validatecode/)",
      [this](const httplib::Request& req, httplib::Response& res) { validateCode(req, res); });
  server_->Get(R"(/control/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
    control(req, res);
  });
  // The same handler serves GET and POST, so a control can also be operated from a browser's
  // address bar.
  server_->Post(R"(/control/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
    control(req, res);
  });
  server_->set_logger([](const httplib::Request& req, const httplib::Response& res) {
    // The lookup key is a secret: only its presence is logged.
    std::string line = req.method + " " + req.path;
    if (req.has_param("key")) line += " key=" + std::string(engine::net::kRedactedValue);
    // The logger runs on worker threads; writing each line with one call keeps concurrent lines
    // from mixing.
    std::fprintf(stderr, "kestrune-services: %s -> %d\n", line.c_str(), res.status);
  });
}

void Services::ipLocation(const httplib::Request& req, httplib::Response& res) {
  record(req, "");
  if (misbehave(Service::IpLocation, res)) return;
  std::string adcode;
  bool keyAccepted = false;
  {
    // Copies what is needed and lets go of the lock before the reply is built. A key parameter
    // must be present even when any value is accepted.
    std::lock_guard lock(mutex_);
    adcode = config_.adcode;
    keyAccepted = req.has_param("key") &&
                  (config_.ipKey.empty() || req.get_param_value("key") == config_.ipKey);
  }
  Json reply = Json::object();
  // A refused key is reported in the JSON only; the HTTP status stays 200.
  if (!keyAccepted) {
    reply["status"] = "0";
    reply["info"] = "INVALID_USER_KEY";
    reply["infocode"] = "10001";
  } else if (adcode == kUnknownAdcode) {
    reply["status"] = "1";
    reply["info"] = "OK";
    reply["infocode"] = "10000";
    for (const char* field : {"province", "city", "adcode", "rectangle"}) {
      reply[field] = Json::array();
    }
  } else {
    // An unlisted prefix still succeeds: "990000" gives empty province and city with the adcode
    // echoed. "440300" gives Guangdong and its capital, because only the first two digits are
    // looked up, and an empty rectangle.
    const Province* province = findProvince(adcode);
    reply["status"] = "1";
    reply["info"] = "OK";
    reply["infocode"] = "10000";
    reply["province"] = province ? std::string(province->province) : "";
    reply["city"] = province ? std::string(province->city) : "";
    reply["adcode"] = adcode;
    reply["rectangle"] = adcode.starts_with("11") ? std::string(kBeijingRectangle) : "";
  }
  res.set_content(reply.dump(-1, ' ', false, Json::error_handler_t::replace), kJsonType);
}

void Services::newUser(const httplib::Request& req, httplib::Response& res) {
  record(req, req.matches[1].str());
  if (misbehave(Service::NewUser, res)) return;
  // With exceptions turned off, malformed text parses to a discarded value, which is not an
  // object, so one test covers both bad JSON and other JSON types. The record's fields are not
  // examined: "{}" gets an id.
  const Json body = Json::parse(req.body, nullptr, false);
  if (!body.is_object()) {
    res.status = 400;
    res.set_content("the user record must be a JSON object", "text/plain");
    return;
  }
  std::string id;
  {
    // The counter and the generator are shared by all workers, and the lock keeps two
    // registrations from drawing the same serial.
    std::lock_guard lock(mutex_);
    id = newUserId(nextUser_++, random_());
  }
  res.set_content(id, "text/plain;charset=UTF-8");
}

void Services::validateCode(const httplib::Request& req, httplib::Response& res) {
  record(req, req.matches[1].str());
  if (misbehave(Service::ValidateCode, res)) return;
  const Json body = Json::parse(req.body, nullptr, false);
  if (!body.is_object()) {
    res.status = 400;
    res.set_content(rtnResult("400", "请求格式错误"), kJsonType);
    return;
  }
  // A missing field or one that is not a string becomes an empty string and goes through the
  // lookups below like any other value.
  const auto text = [&](const char* name) {
    const auto found = body.find(name);
    return found != body.end() && found->is_string() ? found->get<std::string>() : std::string();
  };
  const std::string name = text("name");
  const std::string code = text("code");

  // Held from the lookup to the marking, so of two simultaneous requests for one code only one
  // succeeds. It also keeps setPack() from changing the pack while the iterator is in use.
  std::lock_guard lock(mutex_);
  const auto pack = config_.packs.find(name);
  if (pack == config_.packs.end()) {
    res.set_content(rtnResult("1", "礼包不存在"), kJsonType);
  } else if (std::find(pack->second.begin(), pack->second.end(), code) == pack->second.end()) {
    res.set_content(rtnResult("2", "礼包码无效"), kJsonType);
  } else if (!usedCodes_.emplace(name, code).second) {
    res.set_content(rtnResult("3", "礼包码已被使用"), kJsonType);
  } else {
    res.set_content(rtnResult("0", "恭喜，兑换成功"), kJsonType);
  }
}

void Services::control(const httplib::Request& req, httplib::Response& res) {
  const std::string what = req.matches[1].str();
  const auto fail = [&](std::string message) {
    res.status = 400;
    res.set_content(Json{{"error", std::move(message)}}.dump(), kJsonType);
  };
  const auto ok = [&] { res.set_content(R"({"ok":true})", kJsonType); };

  if (what == "mode") {
    const auto mode = parseMode(req.get_param_value("mode"));
    // Without a service parameter the mode applies to all three. Both parameters are checked
    // before anything is set, so a refused request changes nothing.
    const std::string service = req.has_param("service") ? req.get_param_value("service") : "all";
    if (!mode) return fail("mode must be normal, fail, stall, garbage or huge");
    if (service == "all") {
      setAllModes(*mode);
    } else if (const auto which = parseService(service)) {
      setMode(*which, *mode);
    } else {
      return fail("service must be ip, newuser, validatecode or all");
    }
    return ok();
  }
  if (what == "adcode") {
    // The value is not checked further; "none" selects the reply for an unknown address.
    if (!req.has_param("value")) return fail("give the adcode as ?value=110000");
    setAdcode(req.get_param_value("value"));
    return ok();
  }
  if (what == "pack") {
    if (!req.has_param("name")) return fail("give the pack as ?name=NAME&codes=A,B,C");
    // Without a codes parameter the pack exists but is empty, so validation answers "2" for its
    // codes, not "1".
    setPack(req.get_param_value("name"), splitCodes(req.get_param_value("codes")));
    return ok();
  }
  if (what == "requests") {
    Json list = Json::array();
    for (const RecordedRequest& request : requests()) {
      // Each inner list is a pair starting with a string, which is why the JSON library builds an
      // object here and not an array of arrays.
      list.push_back({{"method", request.method},
                      {"path", request.path},
                      {"region", request.region},
                      {"contentType", request.contentType},
                      {"body", request.body}});
    }
    // Recorded bodies are whatever clients sent and may not be valid UTF-8; the replace handler
    // keeps the dump from throwing on them.
    res.set_content(list.dump(-1, ' ', false, Json::error_handler_t::replace), kJsonType);
    return;
  }
  if (what == "clear") {
    // Empties only the request log; modes, packs and used codes stay as they are.
    clearRequests();
    return ok();
  }
  fail("unknown control " + what + " (mode, adcode, pack, requests, clear)");
}

}  // namespace standin

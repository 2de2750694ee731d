// The HTTP client against the stand-in services over real loopback HTTP and HTTPS.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <string>

#include "net_test_support.h"
#include "platform/core/log.h"

namespace {

using namespace nettest;
using engine::net::HttpClient;
using engine::net::HttpOptions;
using engine::net::HttpResult;
using standin::Mode;
using standin::Service;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

// Put into lookup addresses, then searched for in the error texts.
constexpr const char* kSecretKey = "0123456789abcdef0123456789abcdef";

// A port on which nothing listens: bound, then closed again.
int closedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port was left at 0, so the system picks a free one; `getsockname` then tells which.
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// A listener whose accept queue is full and never drained: new connections never complete, which
// is how an unreachable host looks to the connect time limit.
class BlackHole {
 public:
  BlackHole() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // With a backlog of 0 Linux still queues one connection, so the three fillers are more than
    // enough to fill it.
    listen(listener_, 0);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    for (int& filler : fillers_) {
      // Non-blocking, because a connect to the full queue would otherwise hang the test itself.
      filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
  }
  ~BlackHole() {
    for (int filler : fillers_) close(filler);
    close(listener_);
  }
  [[nodiscard]] int port() const { return port_; }

 private:
  int listener_ = -1;
  // Kept open for the object's whole life, so that the places they take in the queue stay taken.
  int fillers_[3] = {-1, -1, -1};
  int port_ = 0;
};

using HttpClientTest = ServicesTest;

TEST_F(HttpClientTest, GetDeliversTheReplyOnTheMainThreadOnly) {
  const auto mainThread = std::this_thread::get_id();
  // Written by the completion and read by the test without a lock, which works because completions
  // run on the thread that drains the queue.
  std::thread::id completedOn;
  bool called = false;
  auto transfer = client.send(get(services.ipLocationUrl() + kSecretKey),
                              [&](const HttpResult&) {
                                completedOn = std::this_thread::get_id();
                                called = true;
                              });
  // A transfer counts as in flight from `send` until its completion has run, not just until the
  // reply has arrived.
  EXPECT_EQ(client.inFlight(), 1u);
  // The reply arrives on the queue, but nothing is settled until the main thread runs it.
  ASSERT_TRUE(queue.waitForWork());
  // The reply is waiting, yet the transfer is not done: its state changes only on the main thread,
  // so game code never sees it change in the middle of a frame.
  EXPECT_FALSE(transfer->done());
  EXPECT_FALSE(called);
  ASSERT_TRUE(queue.runUntil([&] { return called; }));

  EXPECT_EQ(completedOn, mainThread);
  EXPECT_TRUE(transfer->done());
  EXPECT_FALSE(transfer->cancelled());
  EXPECT_EQ(client.inFlight(), 0u);
  const HttpResult& result = transfer->result();
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(nlohmann::json::parse(result.body).at("adcode"), "110000");
}

TEST_F(HttpClientTest, PostSendsTheBodyAndTheOneHeader) {
  // The name is not ASCII, so the comparison below also shows that the bytes go out unchanged.
  const std::string body = R"({"userId":"u1","userName":"小明"})";
  const HttpResult result = fetch(queue, client, postJson(services.regionUrl("west") + "v1/newuser/", body));

  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_THAT(result.body, MatchesRegex("[0-9a-f]{24}"));
  const auto requests = services.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  // The service tells the region from the address, which shows that the request reached the right
  // one.
  EXPECT_EQ(requests[0].region, "west");
  EXPECT_EQ(requests[0].contentType, "application/json");
  EXPECT_EQ(requests[0].body, body);
}

TEST_F(HttpClientTest, HttpErrorStatusFailsWithItsCodeAndKeepsTheBody) {
  services.setMode(Service::NewUser, Mode::Fail);
  const HttpResult result = fetch(queue, client, postJson(services.regionUrl("east") + "v1/newuser/", "{}"));

  // The transfer itself went through; the status alone makes it a failure. The code and body are
  // kept so that a caller can tell this from a connection that never worked, which has status 0.
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.status, 500);
  EXPECT_EQ(result.error, "HTTP 500");
  EXPECT_THAT(result.body, HasSubstr("internal error"));
}

// Every way a lookup can fail ends in a failed result whose error never shows the key.
TEST_F(HttpClientTest, FailuresEndInAnErrorThatNeverShowsTheKey) {
  struct Case {
    const char* name;
    Mode mode;
    // True sends the request to a port without a listener, so the service and its mode play no
    // part.
    bool closed;
    // A part of the message only. "onnect" leaves out the first letter, so it matches with or
    // without a capital.
    const char* errorPart;
  };
  const Case cases[] = {
      {"closed port", Mode::Normal, true, "onnect"},
      {"stalled reply", Mode::Stall, false, "timed out"},
      {"huge reply", Mode::Huge, false, "reply larger than 1048576 bytes"},
      {"server error", Mode::Fail, false, "HTTP 500"},
  };
  HttpOptions options = defaultOptions();
  // Short, so that the stalled reply ends in half a second. The other cases are expected to fail
  // for their own reasons before that.
  options.totalTimeout = 0.5;
  HttpClient quick(options, queue.poster());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services.setMode(Service::IpLocation, c.mode);
    const std::string url =
        c.closed ? "http://127.0.0.1:" + std::to_string(closedPort()) + "/v3/ip?key=" + kSecretKey
                 : services.ipLocationUrl() + kSecretKey;
    const HttpResult result = fetch(queue, quick, get(url));
    EXPECT_FALSE(result.ok);
    EXPECT_THAT(result.error, HasSubstr(c.errorPart));
    EXPECT_THAT(result.error, Not(HasSubstr(kSecretKey)));
    if (c.mode == Mode::Huge) {
      // A reply over the limit is dropped as a whole; a caller never gets a cut-off piece that
      // could pass for a full one.
      EXPECT_EQ(result.body, "");
    }
  }
}

TEST_F(HttpClientTest, PlaceholderAddressesFailAtOnceAndAreToldOnce) {
  engine::log::init(true);
  engine::log::clearCaptured();
  HttpOptions options;
  options.connectTimeout = 20.0;  // a lookup or connection attempt would show as a long wait
  HttpClient own(options, queue.poster());
  // The name `invalid` is reserved and never resolves. The rule has to find it as the last label
  // in any case, with a closing dot, and when it is the whole host name.
  for (const char* url : {"https://east.invalid/v1/newuser/", "http://iplocation.invalid/v3/ip?key=00000000",
                          "https://SOUTH.Invalid./v1/validatecode/", "http://invalid/"}) {
    SCOPED_TRACE(url);
    const auto started = std::chrono::steady_clock::now();
    const HttpResult result = fetch(queue, own, get(url));
    // Far below the 20 s connect limit, so the client must have answered without trying to
    // connect.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.status, 0);
    EXPECT_THAT(result.error, testing::HasSubstr("placeholder"));
  }
  int told = 0;
  for (const auto& line : engine::log::recent(100))
    if (line.text.find("online services are not configured") != std::string::npos) ++told;
  // Four requests were refused, but the log mentions it once, so a game that keeps asking does not
  // fill the log.
  EXPECT_EQ(told, 1);
  // A real address still goes out through the same client.
  EXPECT_TRUE(fetch(queue, own, get(services.ipLocationUrl() + kSecretKey)).ok);
}

bool libcurlMapped() {
  // Linux lists here each library mapped into this process, so the test sees a load at run time
  // without asking the client.
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find("libcurl.so") != std::string::npos) return true;
  return false;
}

TEST_F(HttpClientTest, LibcurlIsLoadedWhenTheFirstRequestGoesOutAndNotBefore) {
  // The library may stay mapped once loaded, so the check means something only before the first
  // real request in the process.
  if (libcurlMapped()) GTEST_SKIP() << "an earlier test in this process loaded libcurl already";
  HttpClient own(HttpOptions{}, queue.poster());
  EXPECT_FALSE(fetch(queue, own, get("https://east.invalid/v1/newuser/")).ok);
  EXPECT_FALSE(libcurlMapped()) << "neither a client nor a request to a placeholder needs it";
  EXPECT_TRUE(fetch(queue, own, get(services.ipLocationUrl() + kSecretKey)).ok);
  EXPECT_TRUE(libcurlMapped());
}

TEST_F(HttpClientTest, GarbageIsStillASuccessfulTransfer) {
  services.setMode(Service::IpLocation, Mode::Garbage);
  const HttpResult result = fetch(queue, client, get(services.ipLocationUrl() + "k"));
  // Success means that the exchange worked and the status was good. The client does not look into
  // the body, so callers have to be ready for text that does not parse.
  EXPECT_TRUE(result.ok);
  EXPECT_THAT(result.body, HasSubstr("not JSON"));
}

TEST_F(HttpClientTest, ReplySizeLimitIsInclusive) {
  services.setMode(Service::IpLocation, Mode::Huge);  // 2 MiB
  for (const std::size_t extra : {0, 1}) {
    HttpOptions options = defaultOptions();
    // The reply is 2097152 bytes. A limit of exactly that lets it through; with one byte less,
    // 2097151, the transfer fails.
    options.maxReplyBytes = (std::size_t{2} << 20) - extra;
    HttpClient limited(options, queue.poster());
    const HttpResult result = fetch(queue, limited, get(services.ipLocationUrl() + "k"));
    EXPECT_EQ(result.ok, extra == 0) << "limit " << options.maxReplyBytes << ": " << result.error;
  }
}

TEST_F(HttpClientTest, ConnectLimitEndsAConnectionThatNeverCompletes) {
  // Takes the connection attempt but never finishes it, unlike a closed port, which refuses at
  // once.
  BlackHole hole;
  HttpOptions options;
  options.connectTimeout = 0.3;
  // Set far apart from the connect limit, so the time taken shows which of the two ended the
  // transfer.
  options.totalTimeout = 60.0;
  HttpClient limited(options, queue.poster());
  const auto started = std::chrono::steady_clock::now();
  const HttpResult result =
      fetch(queue, limited, get("http://127.0.0.1:" + std::to_string(hole.port()) + "/"));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.status, 0);
  EXPECT_THAT(result.error, HasSubstr("onnect"));
  // The total limit is far away: only the connect limit can have ended it.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

TEST_F(HttpClientTest, CancelledTransferNeverCompletes) {
  services.setMode(Service::ValidateCode, Mode::Stall);
  bool called = false;
  auto stalled = client.send(postJson(services.regionUrl("south") + "v1/validatecode/", "{}"),
                             [&](const HttpResult&) { called = true; });
  // Cancelling settles the transfer at once, on this thread and without the queue: it is done, has
  // a failed result and no longer counts as in flight when the call returns.
  client.cancel(stalled);
  EXPECT_TRUE(stalled->done());
  EXPECT_TRUE(stalled->cancelled());
  EXPECT_FALSE(stalled->result().ok);
  EXPECT_EQ(client.inFlight(), 0u);

  // The client keeps working, and the cancelled one stays silent.
  services.setMode(Service::ValidateCode, Mode::Normal);
  const HttpResult next = fetch(queue, client, get(services.ipLocationUrl() + "k"));
  EXPECT_TRUE(next.ok);
  EXPECT_FALSE(called);
}

TEST_F(HttpClientTest, CancelAfterTheReplyIsQueuedStillSuppressesTheCompletion) {
  bool called = false;
  auto transfer = client.send(get(services.ipLocationUrl() + "k"),
                              [&](const HttpResult&) { called = true; });
  // Wait without draining, so the completion is already on its way to the main thread.
  ASSERT_TRUE(queue.waitForWork());
  // Too late to stop the work, so the completion already queued has to notice the cancellation
  // when it runs and stay silent. Callers can thus destroy what a completion refers to once they
  // have cancelled.
  client.cancel(transfer);
  queue.drain();
  EXPECT_FALSE(called);
  EXPECT_TRUE(transfer->cancelled());
}

TEST_F(HttpClientTest, ShutdownAbortsTransfersInFlight) {
  services.setMode(Service::IpLocation, Mode::Stall);
  HttpOptions options = defaultOptions();
  // Long enough that the limit cannot end the transfer; only the shutdown can.
  options.totalTimeout = 60.0;
  HttpClient own(options, queue.poster());
  bool called = false;
  auto stalled = own.send(get(services.ipLocationUrl() + "k"), [&](const HttpResult&) { called = true; });
  // Let the request reach the server before pulling the plug.
  ASSERT_TRUE(queue.runUntil([&] { return !services.requests().empty(); }));
  // Open transfers are settled as cancelled, as if each had been cancelled by hand, and their
  // completions do not run.
  own.shutdown();
  queue.drain();

  EXPECT_FALSE(called);
  EXPECT_TRUE(stalled->done());
  EXPECT_TRUE(stalled->cancelled());
  EXPECT_EQ(own.inFlight(), 0u);
  // After a shutdown, `send` still returns a transfer, already done and failed, so a late caller
  // needs no special case and does not wait for ever.
  auto late = own.send(get(services.ipLocationUrl() + "k"));
  EXPECT_TRUE(late->done());
  EXPECT_FALSE(late->result().ok);
}

TEST_F(HttpClientTest, ManyTransfersRunTogether) {
  constexpr int kCount = 24;
  int completed = 0;
  for (int i = 0; i < kCount; ++i) {
    // The requests go round the four regions, six to each.
    const std::string region(standin::kRegions[static_cast<std::size_t>(i) % 4]);
    client.send(postJson(services.regionUrl(region) + "v1/newuser/", "{}"), [&](const HttpResult& r) {
      EXPECT_TRUE(r.ok) << r.error;
      // A plain counter is enough, as the completions run one after another on the main thread.
      ++completed;
    });
  }
  // All 24 still count even if some replies are already here, because nothing has run the queue
  // yet.
  EXPECT_EQ(client.inFlight(), static_cast<std::size_t>(kCount));
  ASSERT_TRUE(queue.runUntil([&] { return completed == kCount; }));
  EXPECT_EQ(client.inFlight(), 0u);
  EXPECT_EQ(services.requests().size(), static_cast<std::size_t>(kCount));
}

class HttpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in `SetUp` keeps the test body from running, so a missing certificate is not
    // mistaken for a refused one.
    ASSERT_TRUE(certificate.made) << "openssl could not make a test certificate";
    standin::Config config;
    config.certFile = certificate.cert;
    config.keyFile = certificate.key;
    services = std::make_unique<standin::Services>(config);
    ASSERT_TRUE(services->start()) << services->error();
    ASSERT_TRUE(services->https());
  }

  // `caFile` says which certificate to trust, and `host` changes only the name asked for; the port
  // and so the server stay the same.
  HttpResult lookup(const std::string& caFile, const std::string& host = "127.0.0.1") {
    HttpOptions options;
    options.caFile = caFile;
    options.totalTimeout = 5.0;
    // The trusted file is one of the client's options, so each lookup makes a client of its own.
    HttpClient client(options, queue.poster());
    return fetch(queue, client,
                 get("https://" + host + ":" + std::to_string(services->port()) + "/v3/ip?key=k"));
  }

  // Declared before `services`, so it outlives the server that was started with its files.
  TestCertificate certificate;
  std::unique_ptr<standin::Services> services;
  MainQueue queue;
};

TEST_F(HttpsTest, TrustedCertificateIsAccepted) {
  // The server's own certificate is given as the authority, so the chain ends there and needs
  // nothing from the system.
  const HttpResult result = lookup(certificate.cert);
  EXPECT_TRUE(result.ok) << result.error;
  EXPECT_THAT(result.body, HasSubstr("110000"));
}

TEST_F(HttpsTest, UntrustedCertificateIsRefused) {
  const HttpResult result = lookup("");
  EXPECT_FALSE(result.ok);
  // Refused during the handshake, before any HTTP was exchanged, so there is no status to report.
  EXPECT_EQ(result.status, 0);
  EXPECT_THAT(result.error, HasSubstr("certificate"));
}

TEST_F(HttpsTest, CertificateForAnotherNameIsRefused) {
  // The certificate is trusted, as in the accepted lookup, so only the check of the host name can
  // refuse it.
  const HttpResult result = lookup(certificate.cert, "localhost");
  EXPECT_FALSE(result.ok);
  EXPECT_THAT(result.error, HasSubstr("localhost"));
}

}  // namespace

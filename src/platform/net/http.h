#pragma once
// HTTP client: transfers run on a network thread of their own (TLS handshakes alone can cost
// milliseconds inside the transfer engine), and only their completions cross to the main thread
// through the poster the application hands in. The main thread never waits: sending is a lock, a
// push and a wake-up.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine::net {

inline constexpr double kDefaultConnectTimeout = 10.0;  // seconds
inline constexpr double kDefaultTotalTimeout = 30.0;    // seconds
inline constexpr std::size_t kMaxReplyBytes = std::size_t{1} << 20;

enum class HttpMethod { Get, Post };

struct HttpHeader {
  std::string name;
  std::string value;
};

struct HttpRequest {
  HttpMethod method = HttpMethod::Get;
  std::string url;
  std::string body;                   // bytes sent with a POST; ignored for a GET
  std::optional<HttpHeader> header;   // the one extra request header, if any
};

struct HttpResult {
  bool ok = false;     // a reply arrived with a status below 400, within the limits
  long status = 0;     // HTTP status code; 0 when no reply arrived
  std::string body;    // reply text (kept for an HTTP error status too; empty when too large)
  std::string error;   // empty on success; transport failure text, "HTTP <code>", or the limit hit
};

struct HttpOptions {
  double connectTimeout = kDefaultConnectTimeout;  // seconds; a value not above 0 means default
  double totalTimeout = kDefaultTotalTimeout;      // seconds; a value not above 0 means default
  std::string caFile;                              // extra CA bundle; empty = system store only
  std::size_t maxReplyBytes = kMaxReplyBytes;      // a longer reply fails the request
};

// Hands work to the main thread (the application wires it to the engine's main-thread queue).
// Called from the network thread.
using Poster = std::function<void(std::function<void()>)>;
using HttpCompletion = std::function<void(const HttpResult&)>;

// One transfer as the main thread sees it. Every member is touched on the main thread only:
// the result lands there together with the completion, so polling needs no locking.
class HttpTransfer {
 public:
  explicit HttpTransfer(std::uint64_t id) : id_(id) {}

  [[nodiscard]] std::uint64_t id() const { return id_; }
  // True once the result is in (also after a cancel or a shutdown, with ok = false).
  [[nodiscard]] bool done() const { return done_; }
  [[nodiscard]] bool cancelled() const { return cancelled_; }
  // Meaningful once done().
  [[nodiscard]] const HttpResult& result() const { return result_; }

 private:
  friend class HttpClient;
  std::uint64_t id_;
  bool done_ = false;
  bool cancelled_ = false;
  HttpResult result_;
};

class HttpClient {
 public:
  // The network thread (and libcurl) starts with the first request to a real address. `poster`
  // must stay callable until shutdown() returns.
  HttpClient(HttpOptions options, Poster poster);
  ~HttpClient();  // shutdown()
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Queues a transfer; `completion` (may be empty) runs on the main thread through the poster,
  // right after the transfer's result is set. Call from the main thread.
  std::shared_ptr<HttpTransfer> send(HttpRequest request, HttpCompletion completion = {});

  // Aborts a transfer: its completion never runs, even if the reply is already on its way to
  // the main thread. The transfer reads as done and cancelled. Call from the main thread.
  void cancel(const std::shared_ptr<HttpTransfer>& transfer);

  // Transfers sent whose completion has not run yet (cancelled ones excluded).
  [[nodiscard]] std::size_t inFlight() const;

  [[nodiscard]] const HttpOptions& options() const;

  // Aborts every transfer (no completion runs afterwards) and joins the network thread.
  // Idempotent; sending afterwards yields a transfer that is done at once with an error.
  void shutdown();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;

  static void finish(HttpTransfer& transfer, HttpResult result, bool cancelled);
};

}  // namespace engine::net

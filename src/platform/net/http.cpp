#include "platform/net/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cmath>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/log.h"
#include "platform/net/service_address.h"

namespace engine::net {
namespace {

constexpr int kIdlePollMs = 1000;  // the wake-up ends a poll early; this only bounds a lost one
constexpr long kMaxRedirects = 5;
constexpr const char* kUserAgent = "kestrune/1.0";

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A zero or negative limit would mean "wait forever" to libcurl, and a player must always get an
// answer, so such settings fall back to the defaults.
double limitOrDefault(double seconds, double fallback) {
  return (std::isfinite(seconds) && seconds > 0.0) ? seconds : fallback;
}

long toMilliseconds(double seconds) {
  const double ms = std::ceil(seconds * 1000.0);
  return static_cast<long>(std::clamp(ms, 1.0, 1.0e9));
}

HttpResult failure(std::string error) {
  HttpResult result;
  result.error = std::move(error);
  return result;
}

// Main-thread bookkeeping of the transfers whose completion has not run. Shared with the
// completions still queued on the poster, which may run after the client itself is gone. The
// completions stay here, so whatever they capture is never touched by the network thread.
struct Pending {
  std::shared_ptr<HttpTransfer> transfer;
  HttpCompletion completion;
};
struct Ledger {
  std::unordered_map<std::uint64_t, Pending> pending;
};

// A transfer handed from the main thread to the network thread.
struct Job {
  std::uint64_t id = 0;
  HttpRequest request;
};

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// A transfer in progress on the network thread. Heap-allocated so the body and buffers that
// libcurl points into never move.
struct Active {
  Job job;
  std::unique_ptr<CURL, EasyDeleter> easy;
  std::unique_ptr<curl_slist, HeaderListDeleter> headers;
  std::string reply;
  std::size_t maxReplyBytes = kMaxReplyBytes;
  bool tooLarge = false;
  char errorBuffer[CURL_ERROR_SIZE] = {};
};

std::size_t collectReply(char* data, std::size_t size, std::size_t count, void* user) {
  auto& active = *static_cast<Active*>(user);
  const std::size_t length = size * count;
  if (active.reply.size() + length > active.maxReplyBytes) {
    active.tooLarge = true;
    return 0;  // anything but `length` aborts the transfer
  }
  active.reply.append(data, length);
  return length;
}

}  // namespace

struct HttpClient::Impl {
  HttpOptions options;
  Poster poster;
  std::thread thread;
  bool running = true;  // main thread: accepting requests
  bool started = false;  // main thread: the network thread was launched
  bool toldNotConfigured = false;  // main thread

  // Main thread only.
  std::shared_ptr<Ledger> ledger = std::make_shared<Ledger>();
  std::uint64_t nextId = 1;

  // Shared between the threads.
  std::mutex mutex;
  std::vector<Job> incoming;
  std::vector<std::uint64_t> cancels;
  bool stopping = false;
  // Made by the network thread as it starts; null before, and for good when libcurl refused.
  CURLM* multi = nullptr;
  bool broken = false;

  // Network thread only.
  std::unordered_map<std::uint64_t, std::unique_ptr<Active>> active;

  void launch();
  void run();
  void wake();  // with `mutex` held
  void start(Job job);
  void drop(std::uint64_t id);
  void complete(CURL* easy, CURLcode code);
  void deliver(std::uint64_t id, HttpResult result);
};

void HttpClient::Impl::launch() {
  if (started) return;
  started = true;
  thread = std::thread([this] { run(); });
}

void HttpClient::Impl::wake() {
  if (multi) curl_multi_wakeup(multi);
}

void HttpClient::Impl::run() {
  // libcurl and its TLS library are started here, at the first request, not with the game: they
  // cost a few megabytes and a millisecond that a game without online services never needs.
  initCurlOnce();
  CURLM* made = curl_multi_init();
  {
    std::lock_guard lock(mutex);
    multi = made;
    broken = made == nullptr;
    if (broken) {
      for (const Job& job : incoming) deliver(job.id, failure("could not start the network client"));
      incoming.clear();
      return;
    }
  }
  std::vector<Job> jobs;
  std::vector<std::uint64_t> dropped;
  for (;;) {
    {
      std::lock_guard lock(mutex);
      if (stopping) break;
      jobs.swap(incoming);
      dropped.swap(cancels);
    }
    // A cancel always follows its send, so starting first lets a cancel in the same batch find it.
    for (Job& job : jobs) start(std::move(job));
    for (std::uint64_t id : dropped) drop(id);
    jobs.clear();
    dropped.clear();

    int runningTransfers = 0;
    curl_multi_perform(multi, &runningTransfers);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg == CURLMSG_DONE) complete(message->easy_handle, message->data.result);
    }
    curl_multi_poll(multi, nullptr, 0, kIdlePollMs, nullptr);
  }
  while (!active.empty()) drop(active.begin()->first);
  curl_multi_cleanup(multi);
}

void HttpClient::Impl::start(Job job) {
  auto transfer = std::make_unique<Active>();
  transfer->job = std::move(job);
  transfer->maxReplyBytes = options.maxReplyBytes;
  transfer->easy.reset(curl_easy_init());
  if (!transfer->easy) {
    deliver(transfer->job.id, failure("could not create a transfer"));
    return;
  }
  CURL* easy = transfer->easy.get();
  const HttpRequest& request = transfer->job.request;
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                   toMilliseconds(limitOrDefault(options.connectTimeout, kDefaultConnectTimeout)));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                   toMilliseconds(limitOrDefault(options.totalTimeout, kDefaultTotalTimeout)));
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, options.caFile.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collectReply);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
  if (request.method == HttpMethod::Post) {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }
  if (request.header) {
    const std::string line = request.header->name + ": " + request.header->value;
    transfer->headers.reset(curl_slist_append(nullptr, line.c_str()));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers.get());
  }
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
    deliver(transfer->job.id, failure("could not start a transfer"));
    return;
  }
  const std::uint64_t id = transfer->job.id;
  curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
  active.emplace(id, std::move(transfer));
}

void HttpClient::Impl::drop(std::uint64_t id) {
  auto found = active.find(id);
  if (found == active.end()) return;  // already finished; its completion is dropped by the ledger
  curl_multi_remove_handle(multi, found->second->easy.get());
  active.erase(found);
}

void HttpClient::Impl::complete(CURL* easy, CURLcode code) {
  void* priv = nullptr;
  curl_easy_getinfo(easy, CURLINFO_PRIVATE, &priv);
  auto& transfer = *static_cast<Active*>(priv);
  HttpResult result;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &result.status);
  if (transfer.tooLarge) {
    result.error = "reply larger than " + std::to_string(transfer.maxReplyBytes) + " bytes";
  } else if (code != CURLE_OK) {
    result.error = transfer.errorBuffer[0] != '\0' ? transfer.errorBuffer : curl_easy_strerror(code);
  } else if (result.status >= 400) {
    result.error = "HTTP " + std::to_string(result.status);
    result.body = std::move(transfer.reply);
  } else {
    result.ok = true;
    result.body = std::move(transfer.reply);
  }
  deliver(transfer.job.id, std::move(result));
  drop(transfer.job.id);
}

void HttpClient::Impl::deliver(std::uint64_t id, HttpResult result) {
  poster([ledger = ledger, id, result = std::move(result)]() mutable {
    auto found = ledger->pending.find(id);
    if (found == ledger->pending.end()) return;  // cancelled or shut down meanwhile
    Pending pending = std::move(found->second);
    ledger->pending.erase(found);
    HttpClient::finish(*pending.transfer, std::move(result), false);
    if (pending.completion) pending.completion(pending.transfer->result());
  });
}

HttpClient::HttpClient(HttpOptions options, Poster poster) : impl_(std::make_unique<Impl>()) {
  assert(poster && "HttpClient needs a poster to deliver completions on the main thread");
  impl_->options = std::move(options);
  impl_->poster = std::move(poster);
}

HttpClient::~HttpClient() { shutdown(); }

std::shared_ptr<HttpTransfer> HttpClient::send(HttpRequest request, HttpCompletion completion) {
  auto transfer = std::make_shared<HttpTransfer>(impl_->nextId++);
  if (!impl_->running) {
    finish(*transfer, failure("network client is shut down"), false);
    return transfer;
  }
  impl_->ledger->pending.emplace(transfer->id(), Pending{transfer, std::move(completion)});
  if (isPlaceholderAddress(request.url)) {
    if (!impl_->toldNotConfigured)
      log::warn("net: the online services are not configured (their addresses are placeholders under "
                "\".invalid\"); requests to them fail at once. Set real addresses in [services] of config.toml.");
    impl_->toldNotConfigured = true;
    // Through the poster like any reply, so callers see the same order of events.
    impl_->deliver(transfer->id(), failure("the service address is a placeholder (not configured)"));
    return transfer;
  }
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->broken) {
      impl_->deliver(transfer->id(), failure("could not start the network client"));
      return transfer;
    }
    impl_->incoming.push_back(Job{transfer->id(), std::move(request)});
    impl_->wake();
  }
  impl_->launch();
  return transfer;
}

void HttpClient::cancel(const std::shared_ptr<HttpTransfer>& transfer) {
  if (!transfer || transfer->done()) return;
  auto found = impl_->ledger->pending.find(transfer->id());
  if (found == impl_->ledger->pending.end()) return;  // not one of this client's transfers
  Pending entry = std::move(found->second);
  impl_->ledger->pending.erase(found);
  finish(*transfer, failure("cancelled"), true);
  if (!impl_->running || !impl_->started) return;
  std::lock_guard lock(impl_->mutex);
  impl_->cancels.push_back(transfer->id());
  impl_->wake();
}

std::size_t HttpClient::inFlight() const { return impl_->ledger->pending.size(); }

const HttpOptions& HttpClient::options() const { return impl_->options; }

void HttpClient::shutdown() {
  if (!impl_ || !impl_->running) return;
  impl_->running = false;
  // Taken out first so that a completion handler destroyed here cannot reenter the ledger.
  auto pending = std::move(impl_->ledger->pending);
  impl_->ledger->pending.clear();
  for (auto& [id, entry] : pending) {
    finish(*entry.transfer, failure("network client is shut down"), true);
  }
  pending.clear();
  if (!impl_->started) return;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
    impl_->wake();
  }
  impl_->thread.join();
  impl_->multi = nullptr;
}

void HttpClient::finish(HttpTransfer& transfer, HttpResult result, bool cancelled) {
  transfer.result_ = std::move(result);
  transfer.cancelled_ = cancelled;
  transfer.done_ = true;
}

}  // namespace engine::net

#include "platform/net/http.h"


#include <algorithm>
#include <cassert>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/log.h"
#include "platform/net/curl_library.h"
#include "platform/net/service_address.h"

namespace engine::net {
namespace {

constexpr int kIdlePollMs = 1000;  // the wake-up ends a poll early; this only bounds a lost one
constexpr long kMaxRedirects = 5;
constexpr const char* kUserAgent = "kestrune/1.0";

// Only reached on the network thread once it has loaded the library (Impl::begin).
const CurlLibrary& curl() { return *curlLibrary(); }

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
  void operator()(CURL* easy) const { curl().easy_cleanup(easy); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl().slist_free_all(list); }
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
  // Made by the network thread once the first request comes (libcurl is loaded then, off every
  // frame's path); read under `mutex` until then.
  CURLM* multi = nullptr;
  std::thread thread;
  bool running = false;  // main thread
  bool toldNotConfigured = false;  // main thread

  // Main thread only.
  std::shared_ptr<Ledger> ledger = std::make_shared<Ledger>();
  std::uint64_t nextId = 1;

  // Shared between the threads.
  std::mutex mutex;
  std::vector<Job> incoming;
  std::vector<std::uint64_t> cancels;
  bool stopping = false;
  std::condition_variable firstRequest;

  // Network thread only.
  std::unordered_map<std::uint64_t, std::unique_ptr<Active>> active;

  void run();
  // Before the first request: loads libcurl and makes the transfer set; false when it cannot.
  bool begin();
  // Without libcurl: every request fails, until the client stops.
  void refuse();
  // Main thread: the network thread looks at its queues again.
  void wakeUp();
  void start(Job job);
  void drop(std::uint64_t id);
  void complete(CURL* easy, CURLcode code);
  void deliver(std::uint64_t id, HttpResult result);
};

bool HttpClient::Impl::begin() {
  {
    std::unique_lock lock(mutex);
    firstRequest.wait(lock, [this] { return stopping || !incoming.empty(); });
    if (stopping) return false;
  }
  const CurlLibrary* lib = curlLibrary();
  CURLM* made = lib ? lib->multi_init() : nullptr;
  std::lock_guard lock(mutex);
  multi = made;
  return made != nullptr;
}

void HttpClient::Impl::refuse() {
  std::vector<Job> jobs;
  for (;;) {
    {
      std::unique_lock lock(mutex);
      firstRequest.wait(lock, [this] { return stopping || !incoming.empty(); });
      if (stopping) return;
      jobs.swap(incoming);
      cancels.clear();
    }
    for (const Job& job : jobs) deliver(job.id, failure("the network library (libcurl) could not be loaded"));
    jobs.clear();
  }
}

void HttpClient::Impl::wakeUp() {
  CURLM* m = nullptr;
  {
    std::lock_guard lock(mutex);
    m = multi;
  }
  if (m) curl().multi_wakeup(m);
  else firstRequest.notify_one();
}

void HttpClient::Impl::run() {
  if (!begin()) {
    refuse();
    return;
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
    curl().multi_perform(multi, &runningTransfers);
    int queued = 0;
    while (CURLMsg* message = curl().multi_info_read(multi, &queued)) {
      if (message->msg == CURLMSG_DONE) complete(message->easy_handle, message->data.result);
    }
    curl().multi_poll(multi, nullptr, 0, kIdlePollMs, nullptr);
  }
  while (!active.empty()) drop(active.begin()->first);
}

void HttpClient::Impl::start(Job job) {
  auto transfer = std::make_unique<Active>();
  transfer->job = std::move(job);
  transfer->maxReplyBytes = options.maxReplyBytes;
  transfer->easy.reset(curl().easy_init());
  if (!transfer->easy) {
    deliver(transfer->job.id, failure("could not create a transfer"));
    return;
  }
  CURL* easy = transfer->easy.get();
  const HttpRequest& request = transfer->job.request;
  curl().easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl().easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl().easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl().easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
  curl().easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                   toMilliseconds(limitOrDefault(options.connectTimeout, kDefaultConnectTimeout)));
  curl().easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                   toMilliseconds(limitOrDefault(options.totalTimeout, kDefaultTotalTimeout)));
  curl().easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl().easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.caFile.empty()) curl().easy_setopt(easy, CURLOPT_CAINFO, options.caFile.c_str());
  curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, collectReply);
  curl().easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
  curl().easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
  if (request.method == HttpMethod::Post) {
    curl().easy_setopt(easy, CURLOPT_POST, 1L);
    curl().easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body.size()));
    curl().easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
  } else {
    curl().easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }
  if (request.header) {
    const std::string line = request.header->name + ": " + request.header->value;
    transfer->headers.reset(curl().slist_append(nullptr, line.c_str()));
    curl().easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers.get());
  }
  if (curl().multi_add_handle(multi, easy) != CURLM_OK) {
    deliver(transfer->job.id, failure("could not start a transfer"));
    return;
  }
  const std::uint64_t id = transfer->job.id;
  curl().easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
  active.emplace(id, std::move(transfer));
}

void HttpClient::Impl::drop(std::uint64_t id) {
  auto found = active.find(id);
  if (found == active.end()) return;  // already finished; its completion is dropped by the ledger
  curl().multi_remove_handle(multi, found->second->easy.get());
  active.erase(found);
}

void HttpClient::Impl::complete(CURL* easy, CURLcode code) {
  void* priv = nullptr;
  curl().easy_getinfo(easy, CURLINFO_PRIVATE, &priv);
  auto& transfer = *static_cast<Active*>(priv);
  HttpResult result;
  curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &result.status);
  if (transfer.tooLarge) {
    result.error = "reply larger than " + std::to_string(transfer.maxReplyBytes) + " bytes";
  } else if (code != CURLE_OK) {
    result.error = transfer.errorBuffer[0] != '\0' ? transfer.errorBuffer : curl().easy_strerror(code);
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
  impl_->running = true;
  impl_->thread = std::thread([impl = impl_.get()] { impl->run(); });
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
    impl_->incoming.push_back(Job{transfer->id(), std::move(request)});
  }
  impl_->wakeUp();
  return transfer;
}

void HttpClient::cancel(const std::shared_ptr<HttpTransfer>& transfer) {
  if (!transfer || transfer->done()) return;
  auto found = impl_->ledger->pending.find(transfer->id());
  if (found == impl_->ledger->pending.end()) return;  // not one of this client's transfers
  Pending entry = std::move(found->second);
  impl_->ledger->pending.erase(found);
  finish(*transfer, failure("cancelled"), true);
  if (!impl_->running) return;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->cancels.push_back(transfer->id());
  }
  impl_->wakeUp();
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
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->wakeUp();
  impl_->thread.join();
  if (impl_->multi) curl().multi_cleanup(impl_->multi);
  impl_->multi = nullptr;
}

void HttpClient::finish(HttpTransfer& transfer, HttpResult result, bool cancelled) {
  transfer.result_ = std::move(result);
  transfer.cancelled_ = cancelled;
  transfer.done_ = true;
}

}  // namespace engine::net

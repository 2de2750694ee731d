#include "platform/net/http.h"

#include <curl/curl.h>  // types and constants only: the library itself is opened at run time
#include <dlfcn.h>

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

// libcurl is opened with the first request instead of being linked: loaded, it and the TLS,
// directory and Kerberos libraries it brings cost a game that never goes online about 5 MB.
struct CurlLibrary {
  decltype(&curl_global_init) globalInit = nullptr;
  decltype(&curl_multi_init) multiInit = nullptr;
  decltype(&curl_multi_cleanup) multiCleanup = nullptr;
  decltype(&curl_multi_wakeup) multiWakeup = nullptr;
  decltype(&curl_multi_perform) multiPerform = nullptr;
  decltype(&curl_multi_info_read) multiInfoRead = nullptr;
  decltype(&curl_multi_poll) multiPoll = nullptr;
  decltype(&curl_multi_add_handle) multiAddHandle = nullptr;
  decltype(&curl_multi_remove_handle) multiRemoveHandle = nullptr;
  decltype(&curl_easy_init) easyInit = nullptr;
  decltype(&curl_easy_cleanup) easyCleanup = nullptr;
  decltype(&curl_easy_setopt) easySetopt = nullptr;
  decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
  decltype(&curl_easy_strerror) easyStrerror = nullptr;
  decltype(&curl_slist_append) slistAppend = nullptr;
  decltype(&curl_slist_free_all) slistFreeAll = nullptr;
  std::string error;  // why it is not there
  [[nodiscard]] bool loaded() const { return error.empty(); }
};

template <typename F>
void bind(void* library, F& slot, const char* name, std::string& error) {
  slot = reinterpret_cast<F>(dlsym(library, name));
  if (!slot && error.empty()) error = std::string("libcurl lacks ") + name;
}

// Opened once, on first use, and kept open for the rest of the run.
const CurlLibrary& curl() {
  static CurlLibrary lib;
  static std::once_flag once;
  std::call_once(once, [] {
    void* so = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!so) {
      const char* why = dlerror();
      lib.error = std::string("cannot open libcurl.so.4 (install libcurl4): ") + (why ? why : "unknown error");
      return;
    }
    bind(so, lib.globalInit, "curl_global_init", lib.error);
    bind(so, lib.multiInit, "curl_multi_init", lib.error);
    bind(so, lib.multiCleanup, "curl_multi_cleanup", lib.error);
    bind(so, lib.multiWakeup, "curl_multi_wakeup", lib.error);
    bind(so, lib.multiPerform, "curl_multi_perform", lib.error);
    bind(so, lib.multiInfoRead, "curl_multi_info_read", lib.error);
    bind(so, lib.multiPoll, "curl_multi_poll", lib.error);
    bind(so, lib.multiAddHandle, "curl_multi_add_handle", lib.error);
    bind(so, lib.multiRemoveHandle, "curl_multi_remove_handle", lib.error);
    bind(so, lib.easyInit, "curl_easy_init", lib.error);
    bind(so, lib.easyCleanup, "curl_easy_cleanup", lib.error);
    bind(so, lib.easySetopt, "curl_easy_setopt", lib.error);
    bind(so, lib.easyGetinfo, "curl_easy_getinfo", lib.error);
    bind(so, lib.easyStrerror, "curl_easy_strerror", lib.error);
    bind(so, lib.slistAppend, "curl_slist_append", lib.error);
    bind(so, lib.slistFreeAll, "curl_slist_free_all", lib.error);
    if (lib.loaded() && lib.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) lib.error = "libcurl failed to initialise";
  });
  return lib;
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
  void operator()(CURL* easy) const { curl().easyCleanup(easy); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl().slistFreeAll(list); }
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
  if (multi) curl().multiWakeup(multi);
}

void HttpClient::Impl::run() {
  // libcurl and its TLS library are started here, at the first request, not with the game: they
  // cost a few megabytes and a millisecond that a game without online services never needs.
  const CurlLibrary& lib = curl();
  if (!lib.loaded()) log::error("net: {}; the online services are unavailable", lib.error);
  CURLM* made = lib.loaded() ? lib.multiInit() : nullptr;
  std::vector<Job> refused;
  {
    std::lock_guard lock(mutex);
    multi = made;
    broken = made == nullptr;
    if (broken) refused.swap(incoming);
  }
  // Outside the lock, as every reply is delivered.
  for (const Job& job : refused) deliver(job.id, failure("could not start the network client"));
  if (!made) return;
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
    lib.multiPerform(multi, &runningTransfers);
    int queued = 0;
    while (CURLMsg* message = lib.multiInfoRead(multi, &queued)) {
      if (message->msg == CURLMSG_DONE) complete(message->easy_handle, message->data.result);
    }
    lib.multiPoll(multi, nullptr, 0, kIdlePollMs, nullptr);
  }
  while (!active.empty()) drop(active.begin()->first);
  lib.multiCleanup(multi);
}

void HttpClient::Impl::start(Job job) {
  auto transfer = std::make_unique<Active>();
  transfer->job = std::move(job);
  transfer->maxReplyBytes = options.maxReplyBytes;
  const CurlLibrary& lib = curl();
  transfer->easy.reset(lib.easyInit());
  if (!transfer->easy) {
    deliver(transfer->job.id, failure("could not create a transfer"));
    return;
  }
  CURL* easy = transfer->easy.get();
  const HttpRequest& request = transfer->job.request;
  lib.easySetopt(easy, CURLOPT_URL, request.url.c_str());
  lib.easySetopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  lib.easySetopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  lib.easySetopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  lib.easySetopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  lib.easySetopt(easy, CURLOPT_NOSIGNAL, 1L);
  lib.easySetopt(easy, CURLOPT_USERAGENT, kUserAgent);
  lib.easySetopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                   toMilliseconds(limitOrDefault(options.connectTimeout, kDefaultConnectTimeout)));
  lib.easySetopt(easy, CURLOPT_TIMEOUT_MS,
                   toMilliseconds(limitOrDefault(options.totalTimeout, kDefaultTotalTimeout)));
  lib.easySetopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  lib.easySetopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.caFile.empty()) lib.easySetopt(easy, CURLOPT_CAINFO, options.caFile.c_str());
  lib.easySetopt(easy, CURLOPT_WRITEFUNCTION, collectReply);
  lib.easySetopt(easy, CURLOPT_WRITEDATA, transfer.get());
  lib.easySetopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
  if (request.method == HttpMethod::Post) {
    lib.easySetopt(easy, CURLOPT_POST, 1L);
    lib.easySetopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body.size()));
    lib.easySetopt(easy, CURLOPT_POSTFIELDS, request.body.data());
  } else {
    lib.easySetopt(easy, CURLOPT_HTTPGET, 1L);
  }
  if (request.header) {
    const std::string line = request.header->name + ": " + request.header->value;
    transfer->headers.reset(lib.slistAppend(nullptr, line.c_str()));
    lib.easySetopt(easy, CURLOPT_HTTPHEADER, transfer->headers.get());
  }
  if (lib.multiAddHandle(multi, easy) != CURLM_OK) {
    deliver(transfer->job.id, failure("could not start a transfer"));
    return;
  }
  const std::uint64_t id = transfer->job.id;
  lib.easySetopt(easy, CURLOPT_PRIVATE, transfer.get());
  active.emplace(id, std::move(transfer));
}

void HttpClient::Impl::drop(std::uint64_t id) {
  auto found = active.find(id);
  if (found == active.end()) return;  // already finished; its completion is dropped by the ledger
  curl().multiRemoveHandle(multi, found->second->easy.get());
  active.erase(found);
}

void HttpClient::Impl::complete(CURL* easy, CURLcode code) {
  const CurlLibrary& lib = curl();
  void* priv = nullptr;
  lib.easyGetinfo(easy, CURLINFO_PRIVATE, &priv);
  auto& transfer = *static_cast<Active*>(priv);
  HttpResult result;
  lib.easyGetinfo(easy, CURLINFO_RESPONSE_CODE, &result.status);
  if (transfer.tooLarge) {
    result.error = "reply larger than " + std::to_string(transfer.maxReplyBytes) + " bytes";
  } else if (code != CURLE_OK) {
    result.error = transfer.errorBuffer[0] != '\0' ? transfer.errorBuffer : lib.easyStrerror(code);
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
  bool refused = false;
  {
    std::lock_guard lock(impl_->mutex);
    refused = impl_->broken;
    if (!refused) {
      impl_->incoming.push_back(Job{transfer->id(), std::move(request)});
      impl_->wake();
    }
  }
  if (refused) {
    impl_->deliver(transfer->id(), failure("could not start the network client"));
    return transfer;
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

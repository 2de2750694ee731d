#include "platform/net/http.h"

#include <emscripten/fetch.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/log.h"
#include "platform/net/service_address.h"

// The browser's side of the HTTP client: the page's own fetch does the transfer, asynchronously on
// the only thread there is, so no network thread is needed. Completions still go through the
// poster, so callers see the same order of events as on the desktop. The browser checks
// certificates against its own store; an extra CA file cannot be added from a page.
namespace engine::net {
namespace {

double limitOrDefault(double seconds, double fallback) {
  return (std::isfinite(seconds) && seconds > 0.0) ? seconds : fallback;
}

HttpResult failure(std::string error) {
  HttpResult result;
  result.error = std::move(error);
  return result;
}

struct Pending {
  std::shared_ptr<HttpTransfer> transfer;
  HttpCompletion completion;
};
struct Ledger {
  std::unordered_map<std::uint64_t, Pending> pending;
};

// What a fetch in flight carries until its callback: the client may be gone by then.
struct Ticket {
  std::weak_ptr<Ledger> ledger;
  std::uint64_t id = 0;
  Poster poster;
  std::size_t maxReplyBytes = kMaxReplyBytes;
  HttpRequest request;                   // the body and header the fetch points into
  std::vector<const char*> headerList;   // name, value, ..., null
};

}  // namespace

struct HttpClient::Impl {
  HttpOptions options;
  Poster poster;
  bool running = true;
  bool toldNotConfigured = false;
  std::shared_ptr<Ledger> ledger = std::make_shared<Ledger>();
  std::uint64_t nextId = 1;

  static void deliver(const std::shared_ptr<Ledger>& ledger, const Poster& poster, std::uint64_t id,
                      HttpResult result) {
    poster([ledger, id, result = std::move(result)]() mutable {
      auto found = ledger->pending.find(id);
      if (found == ledger->pending.end()) return;  // cancelled or shut down meanwhile
      Pending pending = std::move(found->second);
      ledger->pending.erase(found);
      HttpClient::finish(*pending.transfer, std::move(result), false);
      if (pending.completion) pending.completion(pending.transfer->result());
    });
  }

  // Either callback of a fetch: the result goes to the ledger if the client still wants it.
  static void complete(emscripten_fetch_t* fetch, bool transferred) {
    std::unique_ptr<Ticket> ticket(static_cast<Ticket*>(fetch->userData));
    HttpResult result;
    result.status = transferred ? static_cast<long>(fetch->status) : 0;
    const auto bytes = static_cast<std::size_t>(fetch->numBytes);
    if (!transferred || fetch->status == 0) {
      result.status = 0;
      result.error = fetch->statusText[0] != '\0' ? fetch->statusText : "the request failed or timed out";
    } else if (bytes > ticket->maxReplyBytes) {
      result.error = "reply larger than " + std::to_string(ticket->maxReplyBytes) + " bytes";
    } else if (result.status >= 400) {
      result.error = "HTTP " + std::to_string(result.status);
      result.body.assign(fetch->data, bytes);
    } else {
      result.ok = true;
      result.body.assign(fetch->data, bytes);
    }
    emscripten_fetch_close(fetch);
    if (auto ledger = ticket->ledger.lock()) deliver(ledger, ticket->poster, ticket->id, std::move(result));
  }
  static void succeeded(emscripten_fetch_t* fetch) { complete(fetch, true); }
  static void failed(emscripten_fetch_t* fetch) { complete(fetch, fetch->status != 0); }
};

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
    Impl::deliver(impl_->ledger, impl_->poster, transfer->id(),
                  failure("the service address is a placeholder (not configured)"));
    return transfer;
  }
  auto ticket = std::make_unique<Ticket>();
  ticket->ledger = impl_->ledger;
  ticket->id = transfer->id();
  ticket->poster = impl_->poster;
  ticket->maxReplyBytes = impl_->options.maxReplyBytes;
  ticket->request = std::move(request);
  const HttpRequest& r = ticket->request;
  if (r.header) {
    ticket->headerList = {r.header->name.c_str(), r.header->value.c_str()};
  }
  ticket->headerList.push_back(nullptr);

  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, r.method == HttpMethod::Post ? "POST" : "GET");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  // The page's request has one limit for the whole transfer.
  const double total = limitOrDefault(impl_->options.totalTimeout, kDefaultTotalTimeout);
  attr.timeoutMSecs = static_cast<unsigned long>(std::ceil(total * 1000.0));
  attr.requestHeaders = ticket->headerList.data();
  if (r.method == HttpMethod::Post) {
    attr.requestData = r.body.data();
    attr.requestDataSize = r.body.size();
  }
  attr.onsuccess = &Impl::succeeded;
  attr.onerror = &Impl::failed;
  attr.userData = ticket.get();
  const std::string url = r.url;
  if (emscripten_fetch(&attr, url.c_str())) {
    ticket.release();  // the callback owns it now
  } else {
    Impl::deliver(impl_->ledger, impl_->poster, transfer->id(), failure("could not start a transfer"));
  }
  return transfer;
}

void HttpClient::cancel(const std::shared_ptr<HttpTransfer>& transfer) {
  if (!transfer || transfer->done()) return;
  auto found = impl_->ledger->pending.find(transfer->id());
  if (found == impl_->ledger->pending.end()) return;  // not one of this client's transfers
  Pending entry = std::move(found->second);
  impl_->ledger->pending.erase(found);
  // The fetch runs out on its own; its result finds no entry and is dropped.
  finish(*transfer, failure("cancelled"), true);
}

std::size_t HttpClient::inFlight() const { return impl_->ledger->pending.size(); }

const HttpOptions& HttpClient::options() const { return impl_->options; }

void HttpClient::shutdown() {
  if (!impl_ || !impl_->running) return;
  impl_->running = false;
  auto pending = std::move(impl_->ledger->pending);
  impl_->ledger->pending.clear();
  for (auto& [id, entry] : pending) finish(*entry.transfer, failure("network client is shut down"), true);
  pending.clear();
}

void HttpClient::finish(HttpTransfer& transfer, HttpResult result, bool cancelled) {
  transfer.result_ = std::move(result);
  transfer.cancelled_ = cancelled;
  transfer.done_ = true;
}

}  // namespace engine::net

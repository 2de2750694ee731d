/*
 * Runs the game's three web requests as coroutines that share one path: build the request, wait
 * for it in Send, read the reply, call back. Init has to come first, since it creates the helper
 * that supplies the URLs and the log masking; without it a request logs an error and ends with no
 * callback. Send reports failures through the result, and each routine picks its own answer to
 * them: a fallback location, an empty text or a failed code result.
 */
#include "online/web.h"

#include <utility>

#include "host/my_debug.h"
#include "platform/config/settings.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/net/json_record.h"
#include "platform/store/key_value_store.h"
#include "rules/saved_keys.h"

namespace Ambervale::Scripts::Net {
namespace {

using engine::net::HttpRequest;
using engine::net::HttpResult;

// Cancels a request whose routine is destroyed before the reply came (its owner went away), so
// the connection is not held open for nobody.
class TransferGuard {
 public:
  TransferGuard(engine::net::HttpClient& client, std::shared_ptr<engine::net::HttpTransfer> transfer)
      : client_(client), transfer_(std::move(transfer)) {}
  ~TransferGuard() {
    // A done transfer needs nothing, and after a shutdown every transfer is done, so a client
    // that is already gone is never touched.
    if (!transfer_->done()) client_.cancel(transfer_);
  }
  TransferGuard(const TransferGuard&) = delete;
  TransferGuard& operator=(const TransferGuard&) = delete;

 private:
  engine::net::HttpClient& client_;
  // Shared ownership keeps the transfer readable in the destructor even if the client has dropped
  // it.
  std::shared_ptr<engine::net::HttpTransfer> transfer_;
};

// The first `count` characters of UTF-8 text, or nullopt when it has fewer.
std::optional<std::string> leadingCharacters(const std::string& text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t taken = 0; taken < count; ++taken) {
    if (end >= text.size()) return std::nullopt;
    // Steps over the first byte and then its continuation bytes, so a multi-byte character stays
    // whole; "110000" with a count of 2 yields "11".
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return text.substr(0, end);
}

}  // namespace

Web& Web::Instance() {
  static Web web;
  return web;
}

void Web::Init(engine::Scene& scene) {
  Context context;
  context.client = scene.service<engine::net::HttpClient>();
  context.store = scene.service<engine::KeyValueStore>();
  const auto* settings = scene.service<const engine::Settings>();
  context.config = NetConfig::FromSettings(settings ? settings->services : engine::Settings::Services{});
  if (!context.client) engine::log::warn("Web: the scene provides no HTTP client; every request will fail");
  Init(std::move(context));
}

void Web::Init(Context context) {
  context_ = std::move(context);
  // ApiHelper is built on the store, so without one it cannot exist; dropping the old helper makes
  // initialized() false, and later requests stop at their first check.
  if (!context_.store) {
    engine::log::error("Web: the scene provides no key-value store; the web client stays off");
    apiHelper.reset();
    return;
  }
  apiHelper = std::make_shared<const ApiHelper>(context_.config, *context_.store);
}

void Web::Shutdown() {
  apiHelper.reset();
  context_ = Context{};
}

std::size_t Web::InFlight() const { return context_.client ? context_.client->inFlight() : 0; }

std::string Web::GetRawData(std::string_view json) { return std::string(json); }

HttpRequest Web::GetRequest(std::string url, std::string rawData, std::string_view method) {
  HttpRequest request;
  // Anything but the exact text "GET" becomes a POST.
  request.method = method == "GET" ? engine::net::HttpMethod::Get : engine::net::HttpMethod::Post;
  request.url = std::move(url);
  request.body = std::move(rawData);
  request.header = engine::net::HttpHeader{"Content-Type", "application/json"};
  return request;
}

// `result` refers to a local of the awaiting routine, whose frame stays alive while it is
// suspended here.
engine::Routine Web::Send(HttpRequest request, HttpResult& result) {
  // Copied before the wait, so a Shutdown in the meantime does not change the client this call
  // uses.
  engine::net::HttpClient* client = context_.client;
  if (!client) {
    result = HttpResult{};
    result.error = "no network client (Web::Init was not given one)";
    co_return;
  }
  auto transfer = client->send(std::move(request));
  // Must stand before the wait: destroying the suspended routine then runs the guard's destructor,
  // which cancels the unfinished transfer.
  const TransferGuard guard(*client, transfer);
  result = co_await engine::until(transfer);
}

std::string Web::Redact(std::string_view text) const {
  return apiHelper ? apiHelper->Redact(text) : std::string(text);
}

engine::Routine Web::GetLocation(LocationCallback callback) {
  if (!apiHelper) {
    engine::log::error("Web GetLocation before Web::Init; nothing was sent");
    co_return;
  }
  // Kept for the whole routine: a later Init must not change what this lookup reports.
  const std::shared_ptr<const ApiHelper> helper = apiHelper;
  // Read before the wait, as Shutdown or a new Init replaces context_.
  engine::KeyValueStore* store = context_.store;
  MyDebug::print("Web GetLocation url = " + helper->RedactedGDMapUrl());
  HttpRequest request;
  request.method = engine::net::HttpMethod::Get;
  request.url = helper->GetGDMapUrl();
  HttpResult result;
  co_await Send(std::move(request), result);

  UserLocation location;
  if (!result.ok) {
    MyDebug::print("Web GetLocation is error : " + helper->Redact(result.error));
    // From here on a failed lookup is treated like a reply: its adcode "110000" is saved as "11"
    // and the callback runs.
    location = UserLocation::Fallback();
  } else {
    MyDebug::print("Web GetLocation is  : " + helper->Redact(result.body));
    auto read = engine::net::readJson<UserLocation>(result.body);
    if (!read) {
      MyDebug::print("Web GetLocation reply is not a JSON object; nothing saved");
      co_return;
    }
    location = std::move(*read);
  }
  // A missing adcode counts as empty, so it stops here just as one of a single character does.
  const auto prefix = leadingCharacters(location.adcode.value_or(""), 2);
  if (!prefix) {
    MyDebug::print("Web GetLocation reply has no adcode of two characters; nothing saved");
    co_return;
  }
  // Saved before the callback, which may start a registration that is routed by this prefix.
  Varnel::Kestrune::Save(*store, Varnel::Kestrune::SavedKeys::Adcode, *prefix);
  if (callback) callback(location);
}

engine::Routine Web::SaveUser(std::string json, TextCallback callback) {
  if (!apiHelper) {
    engine::log::error("Web SaveUser before Web::Init; nothing was sent");
    co_return;
  }
  HttpResult result;
  // The URL is built before the wait, so a later Init cannot alter this request.
  co_await Send(GetRequest(apiHelper->GetNewUserUrl(), GetRawData(json), "POST"), result);
  if (!result.ok) {
    MyDebug::print("Post saveuser error: " + Redact(result.error));
    // To the callback a failed request looks the same as a reply with an empty body.
    if (callback) callback(std::string());
    co_return;
  }
  MyDebug::print("Post saveuser response: " + Redact(result.body));
  if (callback) callback(result.body);
}

engine::Routine Web::ValidateCode(std::string json, ResultCallback callback) {
  if (!apiHelper) {
    engine::log::error("Web ValidateCode before Web::Init; nothing was sent");
    co_return;
  }
  const std::string url = apiHelper->GetValidateCodeUrl();
  MyDebug::print("ValidateCode url " + Redact(url));
  MyDebug::print("ValidateCode json is " + Redact(json));
  HttpResult result;
  co_await Send(GetRequest(url, GetRawData(json), "POST"), result);

  Utility::RtnResult reply;
  if (!result.ok) {
    reply = Utility::RtnResult::Failed();
    MyDebug::print("Post validatecode response: errro " + Redact(result.error));
  } else {
    MyDebug::print("Post validatecode response: " + Redact(result.body));
    auto read = engine::net::readJson<Utility::RtnResult>(result.body);
    if (!read) {
      MyDebug::print("Post validatecode reply is not a JSON object; ignored");
      // The callback is not called for such a reply; the Failed result is for requests that did
      // not succeed.
      co_return;
    }
    reply = std::move(*read);
  }
  if (callback) callback(reply);
}

}  // namespace Ambervale::Scripts::Net

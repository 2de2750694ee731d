#pragma once
// The game's one web client. Its requests run as routines started on a scene component by the
// caller; each ends by handing its result to a callback, on the main thread. Every request has the
// client's connect and total time limits and a cap on the reply's size, and a request that hits
// one fails like any other failed request, so the caller always gets its fallback answer.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "online/api_helper.h"
#include "online/exchange_records.h"
#include "online/user_records.h"
#include "platform/core/routine.h"
#include "platform/net/http.h"

namespace engine {
class KeyValueStore;
class Scene;
}  // namespace engine

namespace Ambervale::Scripts::Net {

class Web {
 public:
  using LocationCallback = std::function<void(const UserLocation&)>;
  using TextCallback = std::function<void(const std::string&)>;
  using ResultCallback = std::function<void(const Utility::RtnResult&)>;

  // What the client works with; the application owns all of it.
  struct Context {
    engine::net::HttpClient* client = nullptr;
    engine::KeyValueStore* store = nullptr;
    NetConfig config;
  };

  // The shared client, created on first use.
  static Web& Instance();

  // Binds the client to the scene's HTTP client, store and settings and creates apiHelper. Called
  // by the game controller at its creation, before any request.
  void Init(engine::Scene& scene);
  void Init(Context context);
  // Forgets the bound services (their owner is going away). Requests made afterwards fail.
  void Shutdown();
  [[nodiscard]] bool initialized() const { return apiHelper != nullptr; }
  [[nodiscard]] const ApiHelper* GetApiHelper() const { return apiHelper.get(); }
  // `text` with the lookup key masked: everything the online code logs passes through here, since
  // a reply (and the registration body that embeds one) may quote the key.
  [[nodiscard]] std::string Redact(std::string_view text) const;
  // Requests sent whose completion has not arrived yet.
  [[nodiscard]] std::size_t InFlight() const;

  // Routine: IP-location lookup; saves the province prefix that routes later requests.
  engine::Routine GetLocation(LocationCallback callback);
  // Routine: registration; `callback` receives the reply text (empty when the request failed).
  engine::Routine SaveUser(std::string json, TextCallback callback);
  // Routine: gift-code check; `callback` receives the reply, or the failure result.
  engine::Routine ValidateCode(std::string json, ResultCallback callback);

  // The UTF-8 bytes of the text.
  [[nodiscard]] static std::string GetRawData(std::string_view json);
  // A request with `method` ("GET" or "POST"), `rawData` as its body and the JSON content type.
  [[nodiscard]] static engine::net::HttpRequest GetRequest(std::string url, std::string rawData,
                                                           std::string_view method);

 private:
  Web() = default;

  // The request's result once it is in; a failure at once when no client is bound.
  engine::Routine Send(engine::net::HttpRequest request, engine::net::HttpResult& result);

  Context context_;
  // Shared with the routines in flight, so a later Init cannot pull it from under them.
  std::shared_ptr<const ApiHelper> apiHelper;
};

}  // namespace Ambervale::Scripts::Net

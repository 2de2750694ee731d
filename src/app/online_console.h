#pragma once
// The online services' platform side as the application owns it: the HTTP client (its limits and
// CA file from the [services] settings, completions posted to the scene's main-thread queue) and
// the reachability probe ([network] reachable), both provided to the scene.
#include <memory>

#include "platform/config/settings.h"
#include "platform/net/http.h"
#include "platform/net/reachability.h"

namespace engine {
class Scene;
}

namespace app {
class Console;

class OnlineServices {
 public:
  // Provides the client and the probe to `scene`, which must outlive shutdown().
  OnlineServices(const engine::Settings& settings, engine::Scene& scene);
  ~OnlineServices();
  OnlineServices(const OnlineServices&) = delete;
  OnlineServices& operator=(const OnlineServices&) = delete;

  // Aborts the requests in flight and joins the network thread, so nothing is posted to the scene
  // any more; call before the scene goes. The web client forgets the services too.
  void shutdown();

  [[nodiscard]] engine::net::HttpClient& http() { return *http_; }
  [[nodiscard]] engine::net::Reachability& reachability() { return *reachability_; }

 private:
  std::unique_ptr<engine::net::HttpClient> http_;
  std::unique_ptr<engine::net::Reachability> reachability_;
};

// snapshot: "online" {adcode, userId, inFlight}.
void bindOnlineConsole(Console& console, engine::Scene& scene, OnlineServices& online);

}  // namespace app

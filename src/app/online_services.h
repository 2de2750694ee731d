#pragma once
// The online services as the application owns them: the HTTP client (its limits and CA file from
// the [services] settings, completions posted to the scene's main-thread queue), the reachability
// probe ([network] reachable), both provided to the scene, and the game's web client set up on
// them. One owner starts all three and stops them, in reverse, when it goes.
#include <memory>

#include "platform/config/settings.h"
#include "platform/net/http.h"
#include "platform/net/reachability.h"

namespace engine {
class Scene;
}

namespace app {

class OnlineServices {
 public:
  // Provides the client and the probe to `scene` (which must already provide the store and the
  // settings) and sets the web client up on them. `scene` must outlive this owner.
  OnlineServices(const engine::Settings& settings, engine::Scene& scene);
  // Forgets the web client's services, aborts the requests in flight and joins the network thread,
  // so nothing is posted to the scene any more, and withdraws the client and the probe.
  ~OnlineServices();
  OnlineServices(const OnlineServices&) = delete;
  OnlineServices& operator=(const OnlineServices&) = delete;

  [[nodiscard]] engine::net::HttpClient& http() { return *http_; }
  [[nodiscard]] engine::net::Reachability& reachability() { return *reachability_; }

 private:
  engine::Scene& scene_;
  std::unique_ptr<engine::net::HttpClient> http_;
  std::unique_ptr<engine::net::Reachability> reachability_;
};

}  // namespace app

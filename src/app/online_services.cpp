/*
 * Runs the network services for as long as their owner lives. The settings are turned into client
 * options and a probe setting, the two services are built from them and lent to the scene as raw
 * pointers, and the web client is initialised last. The destructor starts with the web client, so
 * it is shut down while the services it was set up with still exist.
 */
#include "app/online_services.h"

#include "online/web.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"

namespace app {
namespace {

engine::net::HttpOptions httpOptions(const engine::Settings::Services& services) {
  engine::net::HttpOptions options;
  options.connectTimeout = services.connectTimeout;
  options.totalTimeout = services.totalTimeout;
  options.caFile = services.caFile;
  return options;
}

engine::net::ReachabilitySetting reachabilitySetting(const std::string& text) {
  if (auto setting = engine::net::parseReachabilitySetting(text)) return *setting;
  // A mistyped value costs only a warning, not the start.
  engine::log::warn("settings [network] reachable = \"{}\" is not auto, yes or no; using auto", text);
  return engine::net::ReachabilitySetting::Auto;
}

}  // namespace

OnlineServices::OnlineServices(const engine::Settings& settings, engine::Scene& scene)
    : scene_(scene),
      http_(std::make_unique<engine::net::HttpClient>(
          httpOptions(settings.services),
          [&scene](std::function<void()> work) { scene.mainThread().post(std::move(work)); })),
      reachability_(std::make_unique<engine::net::Reachability>(
          reachabilitySetting(settings.network.reachable))) {
  scene.provide<engine::net::HttpClient>(http_.get());
  scene.provide<engine::net::Reachability>(reachability_.get());
  Ambervale::Scripts::Net::Web::Instance().Init(scene);
}

OnlineServices::~OnlineServices() {
  Ambervale::Scripts::Net::Web::Instance().Shutdown();
  // After this every transfer reads as done, so a routine destroyed with the scene later never
  // touches the client.
  http_->shutdown();
  // Both objects still exist here; the members are destroyed after this body.
  scene_.provide<engine::net::Reachability>(nullptr);
  scene_.provide<engine::net::HttpClient>(nullptr);
}

}  // namespace app

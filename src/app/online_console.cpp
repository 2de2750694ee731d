#include "app/online_console.h"

#include <nlohmann/json.hpp>

#include "app/console.h"
#include "game/saved_keys.h"
#include "online/web.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/store/key_value_store.h"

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
  engine::log::warn("settings [network] reachable = \"{}\" is not auto, yes or no; using auto", text);
  return engine::net::ReachabilitySetting::Auto;
}

}  // namespace

OnlineServices::OnlineServices(const engine::Settings& settings, engine::Scene& scene)
    : http_(std::make_unique<engine::net::HttpClient>(
          httpOptions(settings.services),
          [&scene](std::function<void()> work) { scene.mainThread().post(std::move(work)); })),
      reachability_(std::make_unique<engine::net::Reachability>(
          reachabilitySetting(settings.network.reachable))) {
  scene.provide<engine::net::HttpClient>(http_.get());
  scene.provide<engine::net::Reachability>(reachability_.get());
}

OnlineServices::~OnlineServices() { shutdown(); }

void OnlineServices::shutdown() {
  http_->shutdown();
  Ambervale::Scripts::Net::Web::Instance().Shutdown();
}

void bindOnlineConsole(Console& console, engine::Scene& scene, OnlineServices& online) {
  console.addSnapshotField("online", [&scene, &online] {
    using Varnel::Kestrune::SavedKeys;
    auto* store = scene.service<engine::KeyValueStore>();
    return Console::Json{
        {"adcode", store ? Varnel::Kestrune::Load(*store, SavedKeys::Adcode) : std::string()},
        {"userId", store ? Varnel::Kestrune::Load(*store, SavedKeys::UserId) : std::string()},
        {"inFlight", online.http().inFlight()}};
  });
}

}  // namespace app

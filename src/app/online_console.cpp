/*
 * Adds an "online" field to the console's snapshot through a callback that reads the saved values
 * and the HTTP client when it runs.
 */
#include "app/online_console.h"

#include <nlohmann/json.hpp>

#include "app/console.h"
#include "platform/core/scene.h"
#include "platform/store/key_value_store.h"
#include "rules/saved_keys.h"

namespace app {
void bindOnlineConsole(Console& console, engine::Scene& scene, OnlineServices& online) {
  console.addSnapshotField("online", [&scene, &online] {
    using Varnel::Kestrune::SavedKeys;
    // Without a store both saved values read as empty text.
    auto* store = scene.service<engine::KeyValueStore>();
    return Console::Json{
        {"adcode", store ? Varnel::Kestrune::Load(*store, SavedKeys::Adcode) : std::string()},
        {"userId", store ? Varnel::Kestrune::Load(*store, SavedKeys::UserId) : std::string()},
        {"inFlight", online.http().inFlight()}};
  });
}

}  // namespace app

/*
 * Binds two snapshot fields whose callbacks look up the store and the player's look again at each
 * snapshot, so a missing one gives null. They hold the scene by reference, so it must outlive
 * them.
 */
#include "app/shop_console.h"

#include <nlohmann/json.hpp>

#include "platform/core/scene.h"
#include "platform/store/key_value_store.h"
#include "rules/saved_keys.h"
#include "shop/player_ball_look.h"

namespace app {

void bindShopConsole(Console& console, engine::Scene& scene) {
  console.addSnapshotField("gold", [&scene]() -> Console::Json {
    auto* store = scene.service<engine::KeyValueStore>();
    if (!store) return nullptr;
    return Varnel::Kestrune::Load(*store, Varnel::Kestrune::SavedKeys::GoldCount);
  });
  console.addSnapshotField("ball", [&scene]() -> Console::Json {
    const auto* look = scene.findComponent<PlayerBallLook>();
    if (!look) return nullptr;
    return look->wornBall();
  });
}

}  // namespace app

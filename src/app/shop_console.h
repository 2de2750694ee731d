#pragma once
// The shop's console fields: `gold`, the saved crystals, and `ball`, the ball the player wears
// (-1 the silver ball, 0 to 4 the shop's; null without a player).
#include "app/console.h"

namespace engine {
class Scene;
}

namespace app {

void bindShopConsole(Console& console, engine::Scene& scene);

}  // namespace app

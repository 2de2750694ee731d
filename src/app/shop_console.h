#pragma once
// The shop's console fields: `gold`, the saved crystals.
#include "app/console.h"

namespace engine {
class Scene;
}

namespace app {

void bindShopConsole(Console& console, engine::Scene& scene);

}  // namespace app

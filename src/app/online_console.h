#pragma once
// The console's view of the online services: the "online" snapshot field.
#include "app/online_services.h"

namespace engine {
class Scene;
}

namespace app {
class Console;

// snapshot: "online" {adcode, userId, inFlight}.
void bindOnlineConsole(Console& console, engine::Scene& scene, OnlineServices& online);

}  // namespace app

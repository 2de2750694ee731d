#pragma once
// The console's `host` command and game-state snapshot fields.
#include "app/console.h"
#include "app/game_host.h"

namespace engine {
class Scene;
}

namespace app {

// `host answer METHOD VALUE`, `host send OBJECT METHOD [ARG]`, `host calls`, `host overlay`,
// `host tap`, `host close`; snapshot fields `state`, `record` and `lives`.
void bindGameConsole(Console& console, engine::Scene& scene, GameHost& host);

}  // namespace app

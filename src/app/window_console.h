#pragma once
// Console commands of the window layer that also work headless.
#include "app/console.h"
#include "platform/window/app_events.h"

namespace engine {
class Scene;
}

namespace app {

// `app focus-lost | focus-gained | minimised | restored`: raises the event as the window would.
void bindAppEventCommands(Console& console, engine::AppEvents& events);

// `uirect PATH`: where the UI element's rectangle is drawn, as {"rect": [left, top, right, bottom]}
// in window pixels from the top left (the bounds of its corners, 3D swings included).
void bindUiRectCommand(Console& console, engine::Scene& scene);

// `worldrect PATH`: where the node's own meshes are drawn by the main camera, in the same
// coordinates as `uirect` (the bounds of their boxes' corners); {"rect": null} when behind it.
void bindWorldRectCommand(Console& console, engine::Scene& scene);

}  // namespace app

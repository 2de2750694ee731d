#pragma once
// Console commands of the window layer that also work headless.
#include "app/console.h"
#include "platform/window/app_events.h"

namespace app {

// `app focus-lost | focus-gained | minimised | restored`: raises the event as the window would.
void bindAppEventCommands(Console& console, engine::AppEvents& events);

}  // namespace app

#pragma once
// The real-time loop: `frame` runs once per frame until it returns false. On the desktop that is a
// plain loop and this returns when it ends; in the browser each frame is an animation frame and
// this never returns, and the caller's stack is gone: `frame` must hold what it uses by value (or
// point at what lives on the heap).
#include <functional>
#include <string>
#include <string_view>

namespace engine::window {

void runMainLoop(std::function<bool()> frame);

// Where no standard input can carry console lines, the platform hands them to `handler` between
// frames and returns its answer: the browser page's `Module.kestruneCommand(line)`. The desktop
// reads its console from standard input and ignores this.
using CommandHandler = std::function<std::string(std::string_view line)>;
void setCommandHandler(CommandHandler handler);

}  // namespace engine::window

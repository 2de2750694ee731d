#pragma once
// The real-time loop: `frame` runs once per frame until it returns false. On the desktop that is a
// plain loop and this returns when it ends; in the browser each frame is an animation frame, and
// this never returns (the caller's locals stay alive for the page's life).
#include <functional>

namespace engine::window {

void runMainLoop(const std::function<bool()>& frame);

}  // namespace engine::window

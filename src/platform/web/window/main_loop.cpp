#include "platform/window/main_loop.h"

#include <emscripten/emscripten.h>

namespace engine::window {
namespace {

bool drawn = false;

void animationFrame(void* arg) {
  const auto& frame = *static_cast<const std::function<bool()>*>(arg);
  const double start = emscripten_get_now();
  const bool more = frame();
  const double spent = emscripten_get_now() - start;
  // The page keeps the frame times, and saves what the frame wrote.
  EM_ASM({ if (Module.kestruneAfterFrame) Module.kestruneAfterFrame($0); }, spent);
  if (!drawn) {
    drawn = true;
    EM_ASM({ if (Module.kestruneReady) Module.kestruneReady(); });
  }
  if (!more) emscripten_cancel_main_loop();
}

}  // namespace

void runMainLoop(const std::function<bool()>& frame) {
  // 0 frames per second: the browser's animation frames. Simulating an endless loop unwinds the
  // stack without running its destructors, so `frame` and what it refers to outlive this call.
  emscripten_set_main_loop_arg(animationFrame, const_cast<std::function<bool()>*>(&frame), 0, 1);
}

}  // namespace engine::window

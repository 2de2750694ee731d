#include "platform/window/main_loop.h"

#include <emscripten/emscripten.h>

#include <string>
#include <utility>

namespace engine::window {
namespace {

bool drawn = false;
CommandHandler& commandHandler() {
  static CommandHandler handler;
  return handler;
}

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

void runMainLoop(std::function<bool()> frame) {
  // Kept for the page's life: simulating an endless loop below unwinds the caller's stack.
  static std::function<bool()> kept;
  kept = std::move(frame);
  // 0 frames per second: the browser's animation frames.
  emscripten_set_main_loop_arg(animationFrame, &kept, 0, 1);
}

void setCommandHandler(CommandHandler handler) { commandHandler() = std::move(handler); }

}  // namespace engine::window

// The page's console: one line in, one JSON answer out (valid until the next call).
extern "C" EMSCRIPTEN_KEEPALIVE const char* kestrune_command(const char* line) {
  static std::string answer;
  const auto& handler = engine::window::commandHandler();
  answer = handler ? handler(line ? line : "") : std::string(R"({"error": "the game is not running"})");
  return answer.c_str();
}

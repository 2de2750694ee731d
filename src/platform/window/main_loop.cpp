/*
 * Calls `frame` back to back; any pacing must happen inside it.
 */
#include "platform/window/main_loop.h"

namespace engine::window {

void runMainLoop(std::function<bool()> frame) {
  while (frame()) {
  }
}

void setCommandHandler(CommandHandler) {}

}  // namespace engine::window

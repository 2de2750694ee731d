#include "platform/window/main_loop.h"

namespace engine::window {

void runMainLoop(const std::function<bool()>& frame) {
  while (frame()) {
  }
}

}  // namespace engine::window

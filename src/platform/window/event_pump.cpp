#include "platform/window/event_pump.h"

#include <SDL2/SDL.h>

namespace engine::window {

PumpResult EventPump::poll(EventListener* input) {
  PumpResult result;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
      case SDL_APP_TERMINATING:
        result.quit = true;
        break;
      case SDL_APP_WILLENTERBACKGROUND:
        appEvents_.raise(AppEvent::Minimised);
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        appEvents_.raise(AppEvent::Restored);
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE: result.quit = true; break;
          case SDL_WINDOWEVENT_FOCUS_LOST: appEvents_.raise(AppEvent::FocusLost); break;
          case SDL_WINDOWEVENT_FOCUS_GAINED: appEvents_.raise(AppEvent::FocusGained); break;
          case SDL_WINDOWEVENT_MINIMIZED: appEvents_.raise(AppEvent::Minimised); break;
          case SDL_WINDOWEVENT_RESTORED:
            if (appEvents_.minimised()) appEvents_.raise(AppEvent::Restored);
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED: result.resized = true; break;
          default: break;
        }
        if (input) input->onEvent(e);
        break;
      default:
        if (input) input->onEvent(e);
        break;
    }
  }
  return result;
}

}  // namespace engine::window

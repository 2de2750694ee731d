#pragma once
// Drains SDL's event queue once per frame: the window's own events (close, resize, focus,
// minimise) are handled here, everything else goes to the input listener.
#include "platform/window/app_events.h"

union SDL_Event;

namespace engine::window {

class EventListener {
 public:
  virtual ~EventListener() = default;
  virtual void onEvent(const SDL_Event& event) = 0;
};

struct PumpResult {
  bool quit = false;     // the window's close button or the system asked to quit
  bool resized = false;  // the drawable size changed
};

class EventPump {
 public:
  explicit EventPump(AppEvents& appEvents) : appEvents_(appEvents) {}
  PumpResult poll(EventListener* input);

 private:
  AppEvents& appEvents_;
};

}  // namespace engine::window

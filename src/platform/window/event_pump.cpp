/*
 * Each SDL event is translated, and those with no engine counterpart are dropped. A window event
 * updates the app state before it is stored and handed on, so the handler already sees the new
 * focus and minimise flags.
 */
#include "platform/window/event_pump.h"

#include <SDL2/SDL.h>

namespace engine::window {

EventPump::EventPump(AppEvents& appEvents) : appEvents_(appEvents) {
  // Enough for a busy frame, so the per-frame refill does not allocate.
  events_.reserve(128);
}

PumpResult EventPump::poll(const Handler& handler) {
  PumpResult result;
  // The capacity is kept, but spans taken from events() before this call no longer refer to live
  // elements.
  events_.clear();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    std::optional<input::Event> event = input::translate(e, screen_);
    if (!event) continue;
    if (const auto* w = std::get_if<input::WindowEvent>(&*event)) onWindow(*w, result);
    events_.push_back(*event);
    if (handler) handler(*event);
  }
  return result;
}

void EventPump::onWindow(input::WindowEvent e, PumpResult& result) {
  using K = input::WindowEvent::Kind;
  switch (e.kind) {
    case K::Quit:
    case K::Close: result.quit = true; break;
    case K::FocusLost: appEvents_.raise(AppEvent::FocusLost); break;
    case K::FocusGained: appEvents_.raise(AppEvent::FocusGained); break;
    // Going to the background counts as a minimise, so listeners hear Minimised twice if a
    // platform sends both kinds.
    case K::Background:
    case K::Minimised: appEvents_.raise(AppEvent::Minimised); break;
    case K::Foreground: appEvents_.raise(AppEvent::Restored); break;
    // Restoring a maximised window is no end of a minimise.
    case K::Restored:
      if (appEvents_.minimised()) appEvents_.raise(AppEvent::Restored);
      break;
    case K::Resized: result.resized = true; break;
  }
}

}  // namespace engine::window

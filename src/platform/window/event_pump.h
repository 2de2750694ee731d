#pragma once
// Drains SDL's event queue once per frame into the frame's engine events, in the order they came.
// The window's own events (close, focus, minimise, resize) also raise the app events and set the
// poll's result. Each event goes to the handler as it comes, so the app events and the inputs keep
// their order, and stays in the frame's list, so the frame's inputs can be read back as a whole.
#include <functional>
#include <span>
#include <vector>

#include "platform/input/input_event.h"
#include "platform/input/sdl_events.h"
#include "platform/window/app_events.h"

namespace engine::window {

struct PumpResult {
  bool quit = false;     // the window's close button or the system asked to quit
  bool resized = false;  // the drawable size changed
};

class EventPump {
 public:
  explicit EventPump(AppEvents& appEvents);

  using Handler = std::function<void(const input::Event&)>;

  // Replaces the previous frame's events with those waiting now, handing each to `handler`.
  PumpResult poll(const Handler& handler = {});
  [[nodiscard]] std::span<const input::Event> events() const { return events_; }
  // Where pointer positions land in drawable pixels; set it again after a resize.
  void setScreen(const input::ScreenMapping& screen) { screen_ = screen; }

 private:
  void onWindow(input::WindowEvent e, PumpResult& result);

  AppEvents& appEvents_;
  input::ScreenMapping screen_;
  std::vector<input::Event> events_;
};

}  // namespace engine::window

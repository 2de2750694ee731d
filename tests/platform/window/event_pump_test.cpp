// SDL's queue drained by the pump: the frame's engine events in order, the window's own events
// raising the app events, and the key that toggles fullscreen.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <vector>

#include "platform/core/input.h"
#include "platform/window/event_pump.h"
#include "platform/window/window.h"

namespace {

using engine::AppEvent;
using engine::AppEvents;
using engine::input::Event;
using engine::input::KeyEvent;
using engine::input::TouchEvent;
using engine::input::WindowEvent;
using W = WindowEvent::Kind;

// Pushes events into SDL's queue by hand and polls them with the events subsystem alone, no window
// open. `heard` collects the app events raised on the way.
class EventPumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    // Anything already queued would come out of a test's first poll.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    appEvents.addListener([this](AppEvent e) { heard.push_back(e); });
  }
  void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

  // A failed ASSERT here returns from this helper, not from the test calling it. SDL_Event is a
  // union, so for types other than SDL_WINDOWEVENT the default 0 leaves its zeroed bytes alone.
  static void push(Uint32 type, Uint8 windowEvent = 0) {
    SDL_Event e{};
    e.type = type;
    e.window.event = windowEvent;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  static void pushKey(SDL_Keycode sym) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }

  // Declared before `pump`, which is constructed from it.
  AppEvents appEvents;
  std::vector<AppEvent> heard;
  engine::window::EventPump pump{appEvents};
};

TEST_F(EventPumpTest, KeepsTheFramesEventsInOrderAndActsOnTheWindowsOwn) {
  // Two pixels per window unit, with y counted from the bottom: the click at (10, 20) becomes x =
  // 10 * 2 = 20 and y = 400 - 20 * 2 = 360.
  pump.setScreen({{200, 400}, {100, 200}});
  pushKey(SDLK_SPACE);
  push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST);
  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.button = SDL_BUTTON_LEFT;
  click.button.x = 10;
  click.button.y = 20;
  ASSERT_EQ(SDL_PushEvent(&click), 1);
  push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_MOVED);  // of no use to the engine
  push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_SIZE_CHANGED);

  std::vector<Event> handled;
  std::size_t handledWhenFocusWent = 0;
  // Runs inside poll() and notes how many events the handler has had so far. A count of 1 means
  // the key alone: the app event is raised before the handler gets the matching WindowEvent.
  appEvents.addListener([&](AppEvent) { handledWhenFocusWent = handled.size(); });
  const auto result = pump.poll([&](const Event& e) { handled.push_back(e); });
  EXPECT_FALSE(result.quit);
  EXPECT_TRUE(result.resized);
  const std::vector<Event> expected = {KeyEvent{32, true, false, 0}, WindowEvent{W::FocusLost},
                                       TouchEvent{TouchEvent::Phase::Down, true, 0, {20.0f, 360.0f}},
                                       WindowEvent{W::Resized}};
  // Five events went in and the move left nothing, so four remain. Stops here on a mismatch,
  // before the loop indexes past the end.
  ASSERT_EQ(pump.events().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(pump.events()[i] == expected[i]) << i;
  EXPECT_TRUE(handled == expected) << "the handler sees the same events in the same order";
  EXPECT_EQ(heard, (std::vector<AppEvent>{AppEvent::FocusLost}));
  EXPECT_EQ(handledWhenFocusWent, 1u) << "focus went after the key and before the click";
  EXPECT_FALSE(appEvents.focused());

  const auto next = pump.poll();
  EXPECT_FALSE(next.resized);
  EXPECT_TRUE(pump.events().empty()) << "each frame holds only its own events";
}

TEST_F(EventPumpTest, MinimiseEndsOnlyWithARestoreAndEitherCloseQuits) {
  struct Step {
    Uint32 type;
    Uint8 window;
    std::vector<AppEvent> heard;
    bool quit;
  };
  // The rows share one pump and run in order, each starting from the state the last one left. A
  // restore is heard after a minimise, with going to the background and back counting as that
  // pair, while a focus gain is heard with no loss before it. Closing sets `quit` and raises no
  // app event.
  const std::vector<Step> steps = {
      {SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESTORED, {}, false},  // un-maximised: no minimise ended
      {SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED, {AppEvent::Minimised}, false},
      {SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESTORED, {AppEvent::Restored}, false},
      {SDL_APP_WILLENTERBACKGROUND, 0, {AppEvent::Minimised}, false},
      {SDL_APP_DIDENTERFOREGROUND, 0, {AppEvent::Restored}, false},
      {SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED, {AppEvent::FocusGained}, false},
      {SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE, {}, true},
      {SDL_QUIT, 0, {}, true},
      {SDL_APP_TERMINATING, 0, {}, true},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    // Each row is compared with its own events alone.
    heard.clear();
    push(steps[i].type, steps[i].window);
    EXPECT_EQ(pump.poll().quit, steps[i].quit);
    EXPECT_EQ(heard, steps[i].heard);
  }
}

// F11 counts with or without Shift, while Return needs Alt and allows Ctrl beside it. Repeats are
// refused, or holding the key would keep flipping the mode.
TEST(FullscreenToggle, IsF11OrAltReturnPressedNotRepeated) {
  namespace keys = engine::keys;
  namespace mod = engine::input::keymod;
  struct Case {
    KeyEvent key;
    bool toggles;
  };
  // A key's fields are code, down, repeat, mods.
  const std::vector<Case> cases = {
      {{keys::kF11, true, false, 0}, true},
      {{keys::kF11, true, false, mod::kShift}, true},
      {{keys::kF11, true, true, 0}, false},  // held down
      {{keys::kF11, false, false, 0}, false},
      {{keys::kReturn, true, false, mod::kAlt}, true},
      {{keys::kReturn, true, false, mod::kAlt | mod::kCtrl}, true},
      {{keys::kReturn, true, false, 0}, false},
      {{keys::kReturn, false, false, mod::kAlt}, false},
      {{keys::kReturn, true, true, mod::kAlt}, false},
      {{keys::kKeypadEnter, true, false, mod::kAlt}, false},
      {{'f', true, false, mod::kAlt}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key.code << " down " << c.key.down << " repeat " << c.key.repeat
                                    << " mods " << int(c.key.mods));
    EXPECT_EQ(engine::window::isFullscreenToggle(c.key), c.toggles);
  }
}

}  // namespace

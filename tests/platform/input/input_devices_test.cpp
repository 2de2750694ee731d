// SDL events as the window delivers them, turned into the engine's events and from those into the
// input state and UI pointer events.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/input/input_devices.h"
#include "platform/input/sdl_events.h"

namespace {

using engine::InputState;
using engine::TouchPhase;
using engine::input::InputDevices;
using engine::input::PointerEvent;
using engine::input::ScreenMapping;

// A high-DPI window: two pixels per window unit.
const ScreenMapping kScreen{{720, 1280}, {360, 640}};

// Feeds SDL events one at a time through translation into the devices. Keys, axes and touches are
// read from `state` after the next `frame`; pointer, text and editing events reach their sinks
// during `deliver`, so tests can check them without a frame.
class InputDevicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::init(true);
    // The size in pixels, not window units; it comes back later as the state's screen size.
    devices.setScreen(kScreen.drawable);
    devices.setPointerSink([this](const PointerEvent& e) { pointer.push_back(e); });
  }
  // As the window delivers it: translated, and dropped where the engine has no use for it.
  void deliver(const SDL_Event& e) {
    // An empty result means the engine ignores this event, and the devices never see it.
    if (const auto event = engine::input::translate(e, kScreen)) devices.handle(*event);
  }
  void frame() {
    // The devices begin the frame before the state does, and the tests read the state only after
    // both.
    devices.beginFrame();
    state.beginFrame();
  }
  void key(Uint32 type, SDL_Keycode sym, bool repeat = false) {
    SDL_Event e{};
    // `e` starts zeroed, so no modifier is held unless a test says so.
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    deliver(e);
  }
  void finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    // SDL gives finger positions as fractions of the window, 0 to 1, with y growing downwards.
    e.tfinger.x = x;
    e.tfinger.y = y;
    deliver(e);
  }
  // Takes window units from the top left, as SDL does. The members of `SDL_Event` share their
  // storage, so only the fields that belong to the event's type are filled in.
  void mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
      // Motion with no left button held is a hover, which translation drops.
      e.motion.state = SDL_BUTTON_LMASK;
    } else {
      e.button.x = x;
      e.button.y = y;
      e.button.button = SDL_BUTTON_LEFT;
    }
    deliver(e);
  }
  // The raw range is -32768 to 32767. The controller id stays 0 here and in `pad`, so both act as
  // the same controller.
  void stick(Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
    e.caxis.value = value;
    deliver(e);
  }
  void pad(Uint32 type, Uint8 button) {
    SDL_Event e{};
    e.type = type;
    e.cbutton.button = button;
    deliver(e);
  }

  // Declared before `devices`, which is built on it.
  InputState state;
  InputDevices devices{state};
  std::vector<PointerEvent> pointer;
};

TEST_F(InputDevicesTest, KeysGoDownAndComeUpByKeyCodeAndRepeatsAreIgnored) {
  key(SDL_KEYDOWN, SDLK_SPACE);
  frame();
  // 32 is the character code of the space bar, which SDL's key code shares.
  EXPECT_TRUE(state.getKeyDown(32));
  // A repeat keeps the key held but is not a second press, so `getKeyDown` stays false while
  // `getKey` is true.
  key(SDL_KEYDOWN, SDLK_SPACE, true);
  frame();
  EXPECT_FALSE(state.getKeyDown(32));
  EXPECT_TRUE(state.getKey(32));
  key(SDL_KEYUP, SDLK_SPACE);
  frame();
  EXPECT_TRUE(state.getKeyUp(32));
  // Left gives -1 and D gives +1, so they sum to 0. Letting go of left leaves D alone, which gives
  // 1.
  key(SDL_KEYDOWN, SDLK_LEFT);
  key(SDL_KEYDOWN, SDLK_d);
  frame();
  EXPECT_EQ(state.getAxis("Horizontal"), 0.0f) << "left and right cancel";
  key(SDL_KEYUP, SDLK_LEFT);
  frame();
  EXPECT_EQ(state.getAxis("Horizontal"), 1.0f);
}

TEST_F(InputDevicesTest, TheControllerStickAndDpadDriveTheHorizontalAxisThenHandItBack) {
  stick(32767);
  frame();
  EXPECT_FLOAT_EQ(state.getAxis("Horizontal"), 1.0f);
  // -16384 is half of the range, so 0.5. The first 0.2 is dead and the remaining 0.8 is stretched
  // to the full range: (0.5 - 0.2) / 0.8 = 0.375, to the left. Without the stretch the axis would
  // jump at the edge of the dead zone.
  stick(-16384);  // half way left, past the dead zone
  frame();
  EXPECT_NEAR(state.getAxis("Horizontal"), -(0.5f - 0.2f) / 0.8f, 1e-3f);
  // 3000 / 32767 is about 0.09, below the 0.2 limit.
  stick(3000);  // inside the dead zone: the stick lets go of the axis
  key(SDL_KEYDOWN, SDLK_RIGHT);
  frame();
  EXPECT_EQ(state.getAxis("Horizontal"), 1.0f) << "the keyboard steers again";
  key(SDL_KEYUP, SDLK_RIGHT);
  // The d-pad has no half way: it gives the full -1 at once, and 0 when released.
  pad(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  frame();
  EXPECT_EQ(state.getAxis("Horizontal"), -1.0f);
  pad(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  frame();
  EXPECT_EQ(state.getAxis("Horizontal"), 0.0f);

  // A value the console set stays while the controller rests.
  state.setAxis("Horizontal", 0.4f);
  // About 0.003, inside the dead zone. The controller has already let go of the axis, so a small
  // drift like this must not write 0 over the value.
  stick(100);
  frame();
  EXPECT_FLOAT_EQ(state.getAxis("Horizontal"), 0.4f);
}

TEST_F(InputDevicesTest, ControllerButtonsPressTheKeysTheyStandFor) {
  // Start pauses like the space bar; A confirms like Return, B goes back like Escape; the d-pad
  // moves the menus' focus like the arrows.
  const std::vector<std::pair<Uint8, int>> cases = {
      {SDL_CONTROLLER_BUTTON_START, engine::keys::kSpace},
      {SDL_CONTROLLER_BUTTON_A, engine::keys::kReturn},
      {SDL_CONTROLLER_BUTTON_B, engine::keys::kEscape},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, engine::keys::kUp},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, engine::keys::kDown},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, engine::keys::kLeft},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, engine::keys::kRight},
  };
  // Each button is released before the next one is pressed, with a frame after each step, so a
  // press and its release are seen apart and no key is left held for the next case.
  for (const auto& [button, code] : cases) {
    SCOPED_TRACE(code);
    pad(SDL_CONTROLLERBUTTONDOWN, button);
    frame();
    EXPECT_TRUE(state.getKeyDown(code));
    pad(SDL_CONTROLLERBUTTONUP, button);
    frame();
    EXPECT_TRUE(state.getKeyUp(code));
  }
  // A button without a key must not fall through to one of those above, so all of them are
  // checked.
  pad(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_Y);
  frame();
  for (const auto& [button, code] : cases) EXPECT_FALSE(state.getKey(code)) << "Y presses nothing";
}

TEST_F(InputDevicesTest, TypedTextAndTheCompositionReachTheirSinks) {
  // The sinks receive views, so the text is copied into strings that stay valid after the call.
  std::vector<std::string> typed, composing;
  devices.setTextSink([&](std::string_view t) { typed.emplace_back(t); });
  // Text and cursor are joined into one string, so a single comparison covers both: "ni" with the
  // cursor at 2 becomes "ni|2".
  devices.setEditingSink([&](std::string_view t, int cursor) { composing.push_back(std::string(t) + "|" + std::to_string(cursor)); });
  SDL_Event e{};
  e.type = SDL_TEXTEDITING;
  // The field is a fixed array, so the copy is bounded by its size and always ends in a zero.
  std::snprintf(e.edit.text, sizeof e.edit.text, "%s", "ni");
  e.edit.start = 2;
  deliver(e);
  // Clears what the editing event left in the shared storage before the text fields are used.
  e = {};
  e.type = SDL_TEXTINPUT;
  std::snprintf(e.text.text, sizeof e.text.text, "%s", "\u4f60");
  deliver(e);
  EXPECT_EQ(composing, (std::vector<std::string>{"ni|2"}));
  EXPECT_EQ(typed, (std::vector<std::string>{"\u4f60"}));
}

TEST_F(InputDevicesTest, FingersBecomeTouchesThroughTheirPhasesInPixelsFromTheBottomLeft) {
  finger(SDL_FINGERDOWN, 77, 0.25f, 0.75f);
  frame();
  ASSERT_EQ(state.touches.size(), 1u);
  EXPECT_EQ(state.touches[0].phase, TouchPhase::Began);
  // x is 0.25 * 720 = 180. y is turned over to count from the bottom: (1 - 0.75) * 1280 = 320.
  EXPECT_EQ(state.touches[0].position, glm::vec2(180.0f, 320.0f));
  // The engine's id need not be SDL's 77; it only has to stay the same until the touch ends.
  const int id = state.touches[0].fingerId;
  // No event came for the finger, so the touch is kept and reported as stationary.
  frame();
  EXPECT_EQ(state.touches[0].phase, TouchPhase::Stationary);
  finger(SDL_FINGERMOTION, 77, 0.5f, 0.5f);
  frame();
  EXPECT_EQ(state.touches[0].phase, TouchPhase::Moved);
  EXPECT_EQ(state.touches[0].position, glm::vec2(360.0f, 640.0f));
  finger(SDL_FINGERUP, 77, 0.5f, 0.5f);
  frame();
  // An ended touch stays in the list for one frame, so the game can see the end, and is gone in
  // the next.
  ASSERT_EQ(state.touches.size(), 1u);
  EXPECT_EQ(state.touches[0].phase, TouchPhase::Ended);
  EXPECT_EQ(state.touches[0].fingerId, id);
  frame();
  EXPECT_TRUE(state.touches.empty());

  // Down and up between two frames still shows as a began and then an ended touch.
  finger(SDL_FINGERDOWN, 5, 0.1f, 0.1f);
  finger(SDL_FINGERUP, 5, 0.1f, 0.1f);
  // A touch shows one phase a frame, so the end is held back until the following frame instead of
  // replacing the beginning.
  frame();
  ASSERT_EQ(state.touches.size(), 1u);
  EXPECT_EQ(state.touches[0].phase, TouchPhase::Began);
  frame();
  ASSERT_EQ(state.touches.size(), 1u);
  EXPECT_EQ(state.touches[0].phase, TouchPhase::Ended);
  frame();
  EXPECT_TRUE(state.touches.empty());
}

TEST_F(InputDevicesTest, TheMouseIsOneTouchAndAPointerForTheUi) {
  mouse(SDL_MOUSEBUTTONDOWN, 100, 200);
  finger(SDL_FINGERDOWN, 9, 0.5f, 0.5f);
  frame();
  ASSERT_EQ(state.touches.size(), 2u);
  EXPECT_EQ(state.touches[0].fingerId, 0) << "the mouse is pointer 0";
  // (100, 200) in window units is (200, 400) in pixels from the top, and 1280 - 400 = 880 from the
  // bottom.
  EXPECT_EQ(state.touches[0].position, glm::vec2(200.0f, 1280.0f - 400.0f));
  // Fingers must stay clear of id 0, or a finger and the mouse would be taken for one pointer.
  EXPECT_NE(state.touches[1].fingerId, 0);
  mouse(SDL_MOUSEMOTION, 110, 200);
  mouse(SDL_MOUSEBUTTONUP, 110, 200);
  // Two presses, one move and one release, all received before the next `frame`: the UI gets each
  // event as it is handled.
  ASSERT_EQ(pointer.size(), 4u);
  EXPECT_EQ(pointer[0].kind, PointerEvent::Kind::Down);
  EXPECT_EQ(pointer[0].pointerId, 0);
  EXPECT_EQ(pointer[1].kind, PointerEvent::Kind::Down);
  EXPECT_EQ(pointer[2].kind, PointerEvent::Kind::Move);
  EXPECT_EQ(pointer[3].kind, PointerEvent::Kind::Up);
  EXPECT_EQ(pointer[3].position, glm::vec2(220.0f, 880.0f));
  frame();
  EXPECT_EQ(state.screenWidth, 720);
  EXPECT_EQ(state.screenHeight, 1280);
}

// SDL's events in, the engine's out: one row per kind of event and per rule that drops one.
TEST(SdlEvents, TranslateIntoEngineEvents) {
  using namespace engine::input;
  using Phase = TouchEvent::Phase;
  // Builds a zeroed event of one type and lets `fill` set the rest. Fields that a row leaves out
  // are therefore 0, such as the controller id in several rows.
  auto sdl = [](Uint32 type, auto fill) {
    SDL_Event e{};
    e.type = type;
    fill(e);
    return e;
  };
  auto none = [](SDL_Event&) {};
  auto key = [&](Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_NONE, bool repeat = false) {
    return sdl(type, [&](SDL_Event& e) {
      e.key.keysym.sym = sym;
      e.key.keysym.mod = mod;
      e.key.repeat = repeat ? 1 : 0;
    });
  };
  // `which` tells a real mouse from the mouse events SDL makes up for a touch. Those are dropped,
  // because the finger itself arrives as its own event and would otherwise count twice.
  auto button = [&](Uint32 type, Uint8 b, int x, int y, Uint32 which = 0) {
    return sdl(type, [&](SDL_Event& e) {
      e.button.button = b;
      e.button.x = x;
      e.button.y = y;
      e.button.which = which;
    });
  };
  // `state` is the set of buttons held during the motion, not the one that changed.
  auto motion = [&](Uint32 state, int x, int y) {
    return sdl(SDL_MOUSEMOTION, [&](SDL_Event& e) {
      e.motion.state = state;
      e.motion.x = x;
      e.motion.y = y;
    });
  };
  auto finger = [&](Uint32 type, SDL_FingerID id, float x, float y) {
    return sdl(type, [&](SDL_Event& e) {
      e.tfinger.fingerId = id;
      e.tfinger.x = x;
      e.tfinger.y = y;
    });
  };
  auto window = [&](Uint8 kind) { return sdl(SDL_WINDOWEVENT, [&](SDL_Event& e) { e.window.event = kind; }); };
  auto touch = [](Phase phase, bool mouse, long long id, glm::vec2 at) { return TouchEvent{phase, mouse, id, at}; };
  using W = WindowEvent::Kind;

  // An empty `out` means that the event has to be dropped.
  struct Case {
    const char* name;
    SDL_Event in;
    std::optional<Event> out;
  };
  // Left and right modifier keys fold into one flag. Mouse rows are doubled into pixels and then
  // turned over: a release at (0, 640) is the bottom left corner (0, 0), and a drag to (180, 0) is
  // on the top edge at (360, 1280). Fingers keep SDL's id, even a negative one, as the devices
  // give out their own ids later.
  const std::vector<Case> cases = {
      {"quit", sdl(SDL_QUIT, none), WindowEvent{W::Quit}},
      {"terminating", sdl(SDL_APP_TERMINATING, none), WindowEvent{W::Quit}},
      {"background", sdl(SDL_APP_WILLENTERBACKGROUND, none), WindowEvent{W::Background}},
      {"foreground", sdl(SDL_APP_DIDENTERFOREGROUND, none), WindowEvent{W::Foreground}},
      {"close", window(SDL_WINDOWEVENT_CLOSE), WindowEvent{W::Close}},
      {"focus lost", window(SDL_WINDOWEVENT_FOCUS_LOST), WindowEvent{W::FocusLost}},
      {"focus gained", window(SDL_WINDOWEVENT_FOCUS_GAINED), WindowEvent{W::FocusGained}},
      {"minimised", window(SDL_WINDOWEVENT_MINIMIZED), WindowEvent{W::Minimised}},
      {"restored", window(SDL_WINDOWEVENT_RESTORED), WindowEvent{W::Restored}},
      {"resized", window(SDL_WINDOWEVENT_SIZE_CHANGED), WindowEvent{W::Resized}},
      {"window moved", window(SDL_WINDOWEVENT_MOVED), std::nullopt},
      {"space down", key(SDL_KEYDOWN, SDLK_SPACE), KeyEvent{32, true, false, 0}},
      {"letter up", key(SDL_KEYUP, SDLK_a), KeyEvent{'a', false, false, 0}},
      {"held left repeats", key(SDL_KEYDOWN, SDLK_LEFT, KMOD_NONE, true),
       KeyEvent{engine::keys::kLeft, true, true, 0}},
      {"alt return", key(SDL_KEYDOWN, SDLK_RETURN, KMOD_RALT), KeyEvent{engine::keys::kReturn, true, false, keymod::kAlt}},
      {"shift ctrl f11", key(SDL_KEYDOWN, SDLK_F11, KMOD_LSHIFT | KMOD_RCTRL),
       KeyEvent{engine::keys::kF11, true, false, keymod::kShift | keymod::kCtrl}},
      {"gui keypad enter", key(SDL_KEYDOWN, SDLK_KP_ENTER, KMOD_LGUI),
       KeyEvent{engine::keys::kKeypadEnter, true, false, keymod::kGui}},
      {"left click", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 200), touch(Phase::Down, true, 0, {200, 880})},
      {"left release", button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 0, 640), touch(Phase::Up, true, 0, {0, 0})},
      {"right click", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 100, 200), std::nullopt},
      {"a touch's mouse click", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1, SDL_TOUCH_MOUSEID), std::nullopt},
      {"drag", motion(SDL_BUTTON_LMASK, 180, 0), touch(Phase::Move, true, 0, {360, 1280})},
      {"hover", motion(0, 180, 0), std::nullopt},
      {"right drag", motion(SDL_BUTTON_RMASK, 180, 0), std::nullopt},
      {"finger down", finger(SDL_FINGERDOWN, 77, 0.25f, 0.75f), touch(Phase::Down, false, 77, {180, 320})},
      {"finger moves", finger(SDL_FINGERMOTION, 77, 0.5f, 0.5f), touch(Phase::Move, false, 77, {360, 640})},
      {"finger up", finger(SDL_FINGERUP, -3, 1.0f, 0.0f), touch(Phase::Up, false, -3, {720, 1280})},
      {"typed", sdl(SDL_TEXTINPUT, [](SDL_Event& e) { std::snprintf(e.text.text, sizeof e.text.text, "ab"); }),
       TextEvent::of("ab")},
      {"composing",
       sdl(SDL_TEXTEDITING,
           [](SDL_Event& e) {
             std::snprintf(e.edit.text, sizeof e.edit.text, "kan");
             // The cursor stands after the third character, at the end of the composition.
             e.edit.start = 3;
           }),
       TextEvent::of("kan", true, 3)},
      {"controller plugged", sdl(SDL_CONTROLLERDEVICEADDED, [](SDL_Event& e) { e.cdevice.which = 1; }),
       ControllerDeviceEvent{true, 1}},
      {"controller pulled", sdl(SDL_CONTROLLERDEVICEREMOVED, [](SDL_Event& e) { e.cdevice.which = 4; }),
       ControllerDeviceEvent{false, 4}},
      {"A pressed",
       sdl(SDL_CONTROLLERBUTTONDOWN,
           [](SDL_Event& e) {
             // The controller's id has to come through, so that several controllers can be told
             // apart.
             e.cbutton.which = 4;
             e.cbutton.button = SDL_CONTROLLER_BUTTON_A;
           }),
       ControllerButtonEvent{4, ControllerButton::A, true}},
      {"B released", sdl(SDL_CONTROLLERBUTTONUP, [](SDL_Event& e) { e.cbutton.button = SDL_CONTROLLER_BUTTON_B; }),
       ControllerButtonEvent{0, ControllerButton::B, false}},
      {"d-pad right",
       sdl(SDL_CONTROLLERBUTTONDOWN, [](SDL_Event& e) { e.cbutton.button = SDL_CONTROLLER_BUTTON_DPAD_RIGHT; }),
       ControllerButtonEvent{0, ControllerButton::DpadRight, true}},
      {"stick fully left",
       sdl(SDL_CONTROLLERAXISMOTION,
           [](SDL_Event& e) {
             e.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
             // The range reaches one step further to the left than to the right. Both ends must
             // still come out as exactly -1 and 1, since the comparison allows no tolerance.
             e.caxis.value = -32768;
           }),
       ControllerAxisEvent{0, ControllerAxis::LeftX, -1.0f}},
      {"trigger pressed",
       sdl(SDL_CONTROLLERAXISMOTION,
           [](SDL_Event& e) {
             e.caxis.axis = SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
             e.caxis.value = 32767;
           }),
       ControllerAxisEvent{0, ControllerAxis::RightTrigger, 1.0f}},
      {"accelerometer",
       sdl(SDL_SENSORUPDATE,
           [](SDL_Event& e) {
             e.sensor.which = 2;
             // Translation passes the reading on in SDL's own units; turning it into g is a
             // separate step with its own test.
             e.sensor.data[2] = SDL_STANDARD_GRAVITY;
           }),
       SensorEvent{2, {0.0f, 0.0f, SDL_STANDARD_GRAVITY}}},
      {"joystick axis", sdl(SDL_JOYAXISMOTION, none), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Event> out = translate(c.in, kScreen);
    // Stops this test when only one side has a value, since the lines below read both.
    ASSERT_EQ(out.has_value(), c.out.has_value());
    if (out) {
      // Compared first, so a wrong kind of event is reported apart from wrong fields in the right
      // kind.
      EXPECT_EQ(out->index(), c.out->index());
      EXPECT_TRUE(*out == *c.out);
    }
  }
}

TEST(Accelerometer, ReadsInUnitsOfGWithGravityDown) {
  // A sensor at rest measures the push against gravity, so a device lying face up reads +1 g on z.
  // The conversion divides by standard gravity and turns the sign, which gives -1.
  const float faceUp[3] = {0.0f, 0.0f, SDL_STANDARD_GRAVITY};
  const glm::vec3 a = engine::input::accelerationFromSensor(faceUp);
  EXPECT_NEAR(a.z, -1.0f, 1e-5f);
  // Held upright, the same push is along y, so the sign has to turn on this axis as well.
  const float upright[3] = {0.0f, SDL_STANDARD_GRAVITY, 0.0f};
  EXPECT_NEAR(engine::input::accelerationFromSensor(upright).y, -1.0f, 1e-5f);
}

}  // namespace

// SDL events as the window delivers them, turned into the engine's input state and UI pointer
// events.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <vector>

#include "platform/core/log.h"
#include "platform/input/input_devices.h"

namespace {

using engine::InputState;
using engine::TouchPhase;
using engine::input::InputDevices;
using engine::input::PointerEvent;

class InputDevicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::init(true);
    devices.setScreen({720, 1280}, {360, 640});  // a high-DPI window: two pixels per window unit
    devices.setPointerSink([this](const PointerEvent& e) { pointer.push_back(e); });
  }
  void frame() {
    devices.beginFrame();
    state.beginFrame();
  }
  void key(Uint32 type, SDL_Keycode sym, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    devices.onEvent(e);
  }
  void finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    devices.onEvent(e);
  }
  void mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
      e.motion.state = SDL_BUTTON_LMASK;
    } else {
      e.button.x = x;
      e.button.y = y;
      e.button.button = SDL_BUTTON_LEFT;
    }
    devices.onEvent(e);
  }
  void stick(Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
    e.caxis.value = value;
    devices.onEvent(e);
  }
  void pad(Uint32 type, Uint8 button) {
    SDL_Event e{};
    e.type = type;
    e.cbutton.button = button;
    devices.onEvent(e);
  }

  InputState state;
  InputDevices devices{state};
  std::vector<PointerEvent> pointer;
};

TEST_F(InputDevicesTest, KeysGoDownAndComeUpByKeyCodeAndRepeatsAreIgnored) {
  key(SDL_KEYDOWN, SDLK_SPACE);
  frame();
  EXPECT_TRUE(state.getKeyDown(32));
  key(SDL_KEYDOWN, SDLK_SPACE, true);
  frame();
  EXPECT_FALSE(state.getKeyDown(32));
  EXPECT_TRUE(state.getKey(32));
  key(SDL_KEYUP, SDLK_SPACE);
  frame();
  EXPECT_TRUE(state.getKeyUp(32));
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
  stick(-16384);  // half way left, past the dead zone
  frame();
  EXPECT_NEAR(state.getAxis("Horizontal"), -(0.5f - 0.2f) / 0.8f, 1e-3f);
  stick(3000);  // inside the dead zone: the stick lets go of the axis
  key(SDL_KEYDOWN, SDLK_RIGHT);
  frame();
  EXPECT_EQ(state.getAxis("Horizontal"), 1.0f) << "the keyboard steers again";
  key(SDL_KEYUP, SDLK_RIGHT);
  pad(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  frame();
  EXPECT_EQ(state.getAxis("Horizontal"), -1.0f);
  pad(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  frame();
  EXPECT_EQ(state.getAxis("Horizontal"), 0.0f);

  // A value the console set stays while the controller rests.
  state.setAxis("Horizontal", 0.4f);
  stick(100);
  frame();
  EXPECT_FLOAT_EQ(state.getAxis("Horizontal"), 0.4f);
}

TEST_F(InputDevicesTest, StartPausesLikeTheSpaceBar) {
  pad(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_START);
  frame();
  pad(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_START);
  frame();
  EXPECT_TRUE(state.getKeyUp(32));
}

TEST_F(InputDevicesTest, FingersBecomeTouchesThroughTheirPhasesInPixelsFromTheBottomLeft) {
  finger(SDL_FINGERDOWN, 77, 0.25f, 0.75f);
  frame();
  ASSERT_EQ(state.touches.size(), 1u);
  EXPECT_EQ(state.touches[0].phase, TouchPhase::Began);
  EXPECT_EQ(state.touches[0].position, glm::vec2(180.0f, 320.0f));
  const int id = state.touches[0].fingerId;
  frame();
  EXPECT_EQ(state.touches[0].phase, TouchPhase::Stationary);
  finger(SDL_FINGERMOTION, 77, 0.5f, 0.5f);
  frame();
  EXPECT_EQ(state.touches[0].phase, TouchPhase::Moved);
  EXPECT_EQ(state.touches[0].position, glm::vec2(360.0f, 640.0f));
  finger(SDL_FINGERUP, 77, 0.5f, 0.5f);
  frame();
  ASSERT_EQ(state.touches.size(), 1u);
  EXPECT_EQ(state.touches[0].phase, TouchPhase::Ended);
  EXPECT_EQ(state.touches[0].fingerId, id);
  frame();
  EXPECT_TRUE(state.touches.empty());

  // Down and up between two frames still shows as a began and then an ended touch.
  finger(SDL_FINGERDOWN, 5, 0.1f, 0.1f);
  finger(SDL_FINGERUP, 5, 0.1f, 0.1f);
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
  EXPECT_EQ(state.touches[0].position, glm::vec2(200.0f, 1280.0f - 400.0f));
  EXPECT_NE(state.touches[1].fingerId, 0);
  mouse(SDL_MOUSEMOTION, 110, 200);
  mouse(SDL_MOUSEBUTTONUP, 110, 200);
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

TEST(Accelerometer, ReadsInUnitsOfGWithGravityDown) {
  const float faceUp[3] = {0.0f, 0.0f, SDL_STANDARD_GRAVITY};
  const glm::vec3 a = engine::input::accelerationFromSensor(faceUp);
  EXPECT_NEAR(a.z, -1.0f, 1e-5f);
  const float upright[3] = {0.0f, SDL_STANDARD_GRAVITY, 0.0f};
  EXPECT_NEAR(engine::input::accelerationFromSensor(upright).y, -1.0f, 1e-5f);
}

}  // namespace

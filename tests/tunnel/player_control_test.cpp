// Speed and steering formulas, input sources, the probe, invincibility and the fatal crash.
#include <gtest/gtest.h>

#include "autoplay/autoplay.h"
#include "platform/audio/audio_clip.h"
#include "platform/core/platform_info.h"
#include "platform/core/random.h"
#include "sound/sound_manager.h"
#include "tunnel/interactable.h"
#include "tunnel_fixture.h"

namespace tunnel_test {
namespace {

using K::GameState;

// Restores the desktop platform after a test that pretends to be a phone.
struct PlatformGuard {
  // A destructor restores the platform even when a failed ASSERT leaves the test early, so later
  // tests do not run as a phone.
  ~PlatformGuard() { engine::setPlatform({}); }
};

// Starts every test inside a run. Tests drive the player by hand: Update samples the input into
// currentSteer, and step applies it, ramps the speed and probes for obstacles. Use w.frame or
// w.frames when the clock, the fades or the rest of the scene must advance too.
class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override { w.startBareRun(); }
  // One physics step with the tunnel held still.
  void step() {
    // Each call stands for 0.02 s. The scene clock does not advance, so the speed noise stays the
    // same between steps.
    w.player->FixedUpdate();
  }
  TunnelWorld w;
};

TEST_F(PlayerTest, SpeedAndSteerSpeedFollowTheRampTheMultiplierAndTheNoise) {
  w.player->acceleration = 0.75f;
  w.player->speedMultiplier = 1.5f;
  // The noise is sampled at the scene's time, so the test can compute the same value. It is mapped
  // from 0..1 to -2..2 and added to 0.75 × 1.5 × 60 = 67.5; the steering speed, 90, has no noise.
  const float n = engine::perlinNoise(w.scene->time().time, 0.0f);
  EXPECT_FLOAT_EQ(w.player->Speed(), 0.75f * 1.5f * 60.0f + 2.0f * (2.0f * n - 1.0f));
  EXPECT_FLOAT_EQ(w.player->SteerSpeed(), 0.75f * 1.5f * 80.0f);
  // The noise wanders by at most 2 m/s either way.
  for (int i = 0; i < 200; ++i) {
    w.frame(0.05f);
    // Acceleration is read again on each pass because it may ramp while frames run, which moves
    // the centre of the allowed band.
    EXPECT_NEAR(w.player->Speed(), w.player->acceleration * 1.5f * 60.0f, 2.0f + 1e-4f);
  }
  w.player->crashed = true;
  EXPECT_EQ(w.player->Speed(), 0.0f);
  EXPECT_EQ(w.player->SteerSpeed(), 0.0f);
}

TEST_F(PlayerTest, TheMultiplierIsCappedAtTwo) {
  w.player->SpeedMultiplier(2.5f);
  EXPECT_EQ(w.player->SpeedMultiplier(), 2.0f);
  w.player->SpeedMultiplier(1.0f);
  std::vector<float> seen;
  for (int i = 0; i < 5; ++i) {
    seen.push_back(w.player->SpeedMultiplier());
    // Four raises of 20 percent give 1.2, 1.44, 1.728 and then 2.0736, which the setter cuts to 2.
    w.player->SpeedMultiplier(w.player->SpeedMultiplier() * 1.2f);
  }
  EXPECT_FLOAT_EQ(seen[1], 1.2f);
  EXPECT_FLOAT_EQ(seen[2], 1.44f);
  EXPECT_FLOAT_EQ(seen[3], 1.728f);
  EXPECT_EQ(seen[4], 2.0f);
}

TEST_F(PlayerTest, ResetRampsFromHalfToFullSpeedOverTwoAndAHalfSeconds) {
  w.root->setLocalEulerAngles(glm::vec3(0.0f, 0.0f, 70.0f));
  w.player->crashed = true;
  w.player->insideTunnel = false;
  w.player->speedMultiplier = 1.7f;
  w.player->invincibleTimer = 1.0f;
  w.player->Reset();
  EXPECT_FALSE(w.player->crashed);
  EXPECT_TRUE(w.player->insideTunnel);
  EXPECT_EQ(w.player->acceleration, 0.5f);
  EXPECT_EQ(w.player->speedMultiplier, 1.0f);
  EXPECT_EQ(w.player->invincibleTimer, 1.0f);  // not touched
  EXPECT_NEAR(glm::angle(w.root->rotation()), 0.0f, 1e-6f);
  // Fifty steps are one second, and the ramp gains 0.2 per second: 0.5 + 0.2 = 0.7. The next 75
  // steps complete the 2.5 seconds, and after that the value must stay at 1.
  for (int i = 0; i < 50; ++i) step();
  EXPECT_NEAR(w.player->acceleration, 0.7f, 1e-4f);
  for (int i = 0; i < 75; ++i) step();
  EXPECT_EQ(w.player->acceleration, 1.0f);
  for (int i = 0; i < 10; ++i) step();
  EXPECT_EQ(w.player->acceleration, 1.0f);
}

TEST_F(PlayerTest, ThePositiveInputMovesTheBallTowardsPlusXInsideAndOutside) {
  w.scene->input().setAxis("Horizontal", 1.0f);
  // Update has to come first: step turns the root by the steer value that was sampled, not by the
  // axis itself.
  w.player->Update();
  step();
  const float inside = K::rootAngle(w.root->localRotation());
  EXPECT_NEAR(inside, 0.02f * 80.0f, 1e-3f);
  EXPECT_GT(w.playerNode->position().x, 0.0f);

  w.root->setRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  w.player->insideTunnel = false;
  // Outside, the ball rides above the axis, so moving towards plus x takes the opposite turn. The
  // root goes 1.6 degrees backwards, which reads as 358.4.
  w.playerNode->setLocalPosition(glm::vec3(0.0f, 8.0f, 0.0f));
  step();
  EXPECT_NEAR(K::rootAngle(w.root->localRotation()), 360.0f - 0.02f * 80.0f, 1e-3f);
  EXPECT_GT(w.playerNode->position().x, 0.0f);
}

TEST_F(PlayerTest, PhonesSteerByTiltOrByTouchingEitherHalfOfTheScreen) {
  PlatformGuard guard;
  engine::setPlatform({engine::Os::Android, true});
  engine::InputState& input = w.scene->input();
  input.screenWidth = 1080;
  input.acceleration = glm::vec3(0.9f, 0.0f, -0.4f);
  w.player->inputMode = K::MobileInputMode::Accelerometer;
  w.player->Update();
  // 7.2, well beyond the -1 to 1 range of touch steering, so code using currentSteer cannot assume
  // that range.
  EXPECT_FLOAT_EQ(w.player->currentSteer, 8.0f * 0.9f);  // not clamped

  w.player->inputMode = K::MobileInputMode::Touch;
  w.player->Update();
  // With no finger down the steer returns to 0, so the 7.2 left from tilting does not linger.
  EXPECT_EQ(w.player->currentSteer, 0.0f);
  struct Case {
    float x;
    float steer;
  };
  // The screen is 1080 wide, so the halves meet at 540. Pixel 539 still steers left and 540
  // already steers right.
  for (const Case c : {Case{0.0f, -1.0f}, Case{539.0f, -1.0f}, Case{540.0f, 1.0f}, Case{1079.0f, 1.0f}}) {
    input.touches = {engine::Touch{0, glm::vec2(c.x, 100.0f), engine::TouchPhase::Stationary}};
    w.player->Update();
    EXPECT_EQ(w.player->currentSteer, c.steer) << c.x;
  }
}

TEST_F(PlayerTest, TheProbeReachesAQuarterStepBeyondTheTravelPlusTheBall) {
  w.player->acceleration = 1.0f;
  // With Speed 60 the probe reaches 60 × 1.25 × 0.02 + 1 = 2.5 m from 0.5 m behind the ball.
  w.player->baseSpeed = 60.0f - (w.player->Speed() - 60.0f);
  EXPECT_NEAR(w.player->Speed(), 60.0f, 1e-3f);
  EXPECT_NEAR(w.player->ProbeLength(0.02f), 2.5f, 1e-4f);
  w.player->isInvincible = true;  // hits are harmless here; we look at what the cast sees
  engine::Node* far = w.obstacleAhead(2.5f + 0.02f);  // the ball's front would need 2.52 m
  step();
  EXPECT_FALSE(w.player->crashed);
  w.scene->destroy(far);
  // A frame of zero seconds keeps the noise sample, and with it the speed of 60, unchanged for the
  // second half.
  w.frame(0.0f);
  w.player->isInvincible = false;
  // Two centimetres inside the 2.5 m reach, so this one has to be hit.
  w.obstacleAhead(2.48f);
  step();
  EXPECT_TRUE(w.player->crashed);
}

TEST_F(PlayerTest, AFatalCrashStopsTheRunAndHandsItToTheGameFlow) {
  auto* sound = w.scene->createNode("SoundManager")->addComponent<Varnel::SoundManager>();
  sound->sounds = {engine::AudioClip::make("Explosion", 1, 48000, std::vector<float>(480, 0.1f))};
  w.frames(70);  // the start's own fade is over
  w.obstacleAhead(1.0f);
  step();
  EXPECT_EQ(Varnel::SoundManager::SfxState().clip, "Explosion");
  // The screen flashes white and clears over two seconds.
  EXPECT_TRUE(w.fader->node().activeSelf());
  EXPECT_EQ(w.fader->alpha, 1.0f);
  EXPECT_TRUE(w.player->crashed);
  EXPECT_EQ(w.player->Speed(), 0.0f);
  EXPECT_EQ(w.game->CurrentState(), GameState::Dead);
  // The fatal shake is 0.5; a hit that is survived gives only 0.2.
  EXPECT_FLOAT_EQ(w.shake->ShakeAmount(), 0.5f);
  // Crashed: no more steps of any kind.
  const float acceleration = w.player->acceleration;
  step();
  EXPECT_EQ(w.player->acceleration, acceleration);
  // 108 frames are 1.8 s, with the flash still showing. The next 18 bring it to 2.1 s, so the two
  // checks enclose the two-second fade.
  w.frames(108);
  EXPECT_TRUE(w.fader->node().activeSelf());
  w.frames(18);
  EXPECT_FALSE(w.fader->node().activeSelf());
}

TEST_F(PlayerTest, AHitSurvivedAfterAContinueShakesALittleAndFlashesBriefly) {
  w.frames(70);  // the start's own fade is over
  ASSERT_FALSE(w.fader->node().activeSelf());
  // Revive starts the protection that lets the player survive the hit below.
  w.player->Revive();
  engine::Node* obstacle = w.obstacleAhead(1.0f);
  step();
  EXPECT_FALSE(w.player->crashed);
  EXPECT_FLOAT_EQ(w.shake->ShakeAmount(), 0.2f);
  EXPECT_TRUE(w.fader->node().activeSelf());
  EXPECT_EQ(w.fader->alpha, 1.0f);
  // Removed so that the coming frames cannot hit it again and restart the flash.
  w.scene->destroy(obstacle);
  // After 24 frames, 0.4 s, the flash is still there; after 36, 0.6 s, it is gone. That is far
  // shorter than the flash of a fatal crash.
  w.frames(24);
  EXPECT_TRUE(w.fader->node().activeSelf());
  w.frames(12);
  EXPECT_FALSE(w.fader->node().activeSelf());
}

TEST_F(PlayerTest, ReviveSurvivesObstaclesForTwoSeconds) {
  w.obstacleAhead(0.0f);  // overlapping the ball all along
  w.player->Revive();
  EXPECT_EQ(w.player->acceleration, 0.75f);
  // 1.9 s of steps: every one shakes a little and flashes, none crashes.
  for (int i = 0; i < 95; ++i) {
    // Cleared before each step, so the 0.2 read afterwards must come from this step's own hit and
    // not from an earlier one.
    w.shake->Shake(0.0f);
    step();
    ASSERT_FALSE(w.player->crashed) << "step " << i;
    ASSERT_FLOAT_EQ(w.shake->ShakeAmount(), 0.2f);
  }
  // By 2.1 s the protection is gone.
  for (int i = 0; i < 10 && !w.player->crashed; ++i) step();
  EXPECT_TRUE(w.player->crashed);
  EXPECT_FLOAT_EQ(w.shake->ShakeAmount(), 0.5f);
}

TEST_F(PlayerTest, AnInvinciblePlayerIgnoresObstaclesEntirely) {
  // A working sound manager with the clip is present, so the silence checked at the end comes from
  // the player and not from a missing sound.
  auto* sound = w.scene->createNode("SoundManager")->addComponent<Varnel::SoundManager>();
  sound->sounds = {engine::AudioClip::make("Explosion", 1, 48000, std::vector<float>(480, 0.1f))};
  // Unlike the timed protection after Revive, this flag suppresses the shake and the sound as well
  // as the crash.
  w.player->isInvincible = true;
  w.obstacleAhead(0.5f);
  for (int i = 0; i < 10; ++i) step();
  EXPECT_FALSE(w.player->crashed);
  EXPECT_EQ(w.shake->ShakeAmount(), 0.0f);
  EXPECT_FALSE(Varnel::SoundManager::SfxState().clip.has_value());
}

TEST_F(PlayerTest, NothingCollidesInTheMenus) {
  w.game->EnterMenusBare();
  w.obstacleAhead(0.5f);
  w.scene->input().setAxis("Horizontal", 1.0f);
  w.player->Update();
  EXPECT_EQ(w.player->currentSteer, 1.0f);  // still sampled
  for (int i = 0; i < 10; ++i) step();
  EXPECT_FALSE(w.player->crashed);
  // The sampled steer of 1 is not applied in the menus: after ten steps the root has not turned.
  EXPECT_NEAR(glm::angle(w.root->rotation()), 0.0f, 1e-6f);
}

TEST_F(PlayerTest, InteractablesAreCollectedOnceAndNeverCrash) {
  engine::Node* gate = w.scene->createNode("Gate");
  gate->setLayer(kInteractable);
  gate->setLocalPosition(glm::vec3(0.0f, 0.0f, 1.0f));
  auto* sectionBreak = gate->addComponent<K::SectionBreak>();
  sectionBreak->increaseFactor = 1.5f;
  auto* c = gate->addComponent<engine::physics::ColliderComponent>();
  c->addBox(glm::vec3(10.0f, 10.0f, 0.25f));
  // The gate and its box were built by hand, so the physics world has to pick them up before the
  // step probes ahead.
  w.physics.sync();
  step();
  EXPECT_FALSE(w.player->crashed);
  EXPECT_FLOAT_EQ(w.player->speedMultiplier, 1.5f);
  EXPECT_EQ(gate->getComponent<K::SectionBreak>(), nullptr);  // removed; the node and collider stay
  EXPECT_TRUE(c->live());
  // The collider is still in the probe's way, but the component that raises the speed is gone. A
  // second collection would push the multiplier past 1.5.
  step();
  EXPECT_FLOAT_EQ(w.player->speedMultiplier, 1.5f);
  EXPECT_FALSE(w.player->crashed);
}

}  // namespace
}  // namespace tunnel_test

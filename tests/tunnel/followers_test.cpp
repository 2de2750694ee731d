// Objects and the camera on the bent tunnel, the inside/outside switch, shake, rotation, turbulence.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "platform/render/particle_system.h"
#include "tunnel/particle_turbulence.h"
#include "tunnel/position_in_tunnel.h"
#include "tunnel/rotator.h"
#include "tunnel/switch_inside_outside.h"
#include "tunnel_fixture.h"

namespace tunnel_test {
namespace {

class FollowersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    w.section("Menu", 1, {w.block("M")});
    w.section("Run", 1, {w.block("R")});
    w.level->bendFreq = 0.1f;
    w.level->bendAmp = 10.0f;
    w.start();
  }
  // A follower created at local (x, y, z) under a plain holder node.
  engine::Node* follower(const glm::vec3& local) {
    engine::Node* n = w.scene->createNode("Follower");
    n->setLocalPosition(local);
    n->addComponent<K::PositionInTunnel>();
    return n;
  }
  TunnelWorld w;
};

TEST_F(FollowersTest, AFollowerAtThePlayerSitsAtItsStartOffsetWhateverTheBend) {
  engine::Node* f = follower(glm::vec3(2.0f, -3.0f, 0.0f));
  for (int i = 0; i < 30; ++i) {
    w.frame();
    EXPECT_NEAR(f->position().x, 2.0f, 1e-4f);
    EXPECT_NEAR(f->position().y, -3.0f, 1e-4f);
  }
}

TEST_F(FollowersTest, AFollowerFarAheadIsDisplacedByTheBendAtItsDistance) {
  w.level->Reset();
  w.scene->setTimeScale(0.0f);  // keep zOffset at 0
  w.frame();
  engine::Node* f = follower(glm::vec3(0.0f, 0.0f, 500.0f));
  w.frame();
  EXPECT_NEAR(f->position().x, 1.239f, 2e-3f);
  EXPECT_NEAR(f->position().y, 1.436f, 2e-3f);
  EXPECT_EQ(f->position().z, 500.0f);
  w.level->bendAmp = 0.0f;
  w.frame();
  EXPECT_NEAR(f->position().x, 0.0f, 1e-5f);
  EXPECT_NEAR(f->position().y, 0.0f, 1e-5f);
}

TEST_F(FollowersTest, TheSwitchMovesThePlayerOutsideAndTurnsTheCameraAndTheSteering) {
  // Switches act when their block is made: here, copies of inactive templates.
  engine::Node* holder = w.scene->createNode("Holder");
  holder->setActive(false);
  engine::Node* outside = w.scene->createNode("Outside", holder);
  outside->addComponent<K::SwitchInsideOutside>()->insideTunnel = false;
  engine::Node* inside = w.scene->createNode("Inside", holder);
  inside->addComponent<K::SwitchInsideOutside>();

  w.scene->instantiate(*outside);
  EXPECT_EQ(w.playerNode->localPosition(), glm::vec3(0.0f, 8.0f, 0.0f));
  EXPECT_FALSE(w.player->insideTunnel);
  EXPECT_FALSE(w.lookAhead->insideTunnel);
  w.frame();
  // Outside, the camera's top points away from the axis.
  EXPECT_GT(glm::dot(w.camera->up(), glm::normalize(glm::vec3(w.camera->position().x, w.camera->position().y, 0.0f))),
            0.9f);

  w.scene->instantiate(*inside);
  EXPECT_EQ(w.playerNode->localPosition(), glm::vec3(0.0f, -8.0f, 0.0f));
  EXPECT_TRUE(w.player->insideTunnel);
  EXPECT_TRUE(w.lookAhead->insideTunnel);
}

TEST_F(FollowersTest, TheCameraLooksAheadOnTheBentTunnelWithItsTopTowardsTheAxis) {
  w.level->bendAmp = 15.0f;
  w.level->bendFreq = 0.3f;
  w.frames(20);
  const glm::vec3 p = w.camera->position();
  glm::vec3 a = p + glm::vec3(0.0f, 0.0f, 20.0f);
  a = a + w.level->CalcOffset(a.z) - w.level->cameraOffset;
  const glm::vec3 f = glm::normalize(a - p);
  EXPECT_GT(glm::dot(w.camera->forward(), f), 0.99999f);
  // The top of the view is the direction to the axis, as far as it can be at right angles to the view.
  const glm::vec3 hint = -glm::normalize(p);
  const glm::vec3 expectedUp = glm::normalize(hint - glm::dot(hint, f) * f);
  EXPECT_GT(glm::dot(w.camera->up(), expectedUp), 0.9999f);
}

TEST_F(FollowersTest, ANewShakeReplacesTheOldOneAndDiesAway) {
  w.shake->Shake(0.5f);
  w.shake->Shake(0.2f);
  EXPECT_EQ(w.shake->ShakeAmount(), 0.2f);
  w.shake->Shake(0.5f);
  w.frames(60);
  EXPECT_NEAR(w.shake->ShakeAmount(), 0.5f * std::pow(1.0f - 1.0f / 30.0f, 60.0f), 1e-4f);
  EXPECT_NEAR(w.shake->ShakeAmount(), 0.065f, 1e-3f);
  EXPECT_LE(glm::length(w.camera->localPosition()), 0.5f);
}

TEST_F(FollowersTest, ShakeOffsetsStayWithinTheShakeAndPauseFreezesThem) {
  w.shake->Shake(0.5f);
  w.frame();
  const glm::vec3 offset = w.camera->localPosition();
  EXPECT_GT(glm::length(offset), 0.0f);
  EXPECT_LE(glm::length(offset), 0.5f);
  w.scene->setTimeScale(0.0f);
  const float amount = w.shake->ShakeAmount();
  w.frames(10);
  EXPECT_EQ(w.camera->localPosition(), offset);
  EXPECT_EQ(w.shake->ShakeAmount(), amount);
  w.scene->setTimeScale(1.0f);
  // A long frame (the engine clamps frames to 0.1 s, so take a slowed clock of half a second):
  w.shake->Shake(0.5f);
  w.scene->setTimeScale(5.0f);
  w.frame(0.1f);
  EXPECT_EQ(w.shake->ShakeAmount(), 0.0f);
  EXPECT_GT(glm::length(w.camera->localPosition()), 0.0f);  // that frame's offset was still drawn
  w.frame(0.1f);
  EXPECT_EQ(w.camera->localPosition(), glm::vec3(0.0f));
}

TEST_F(FollowersTest, ARotatorTurns100DegreesASecondAboutItsOwnZ) {
  engine::Node* n = w.scene->createNode("Spinner");
  n->setLocalEulerAngles(glm::vec3(90.0f, 0.0f, 0.0f));  // its own z now points along the world's −y
  n->addComponent<K::Rotator>();
  const glm::vec3 axisBefore = n->forward();
  w.frames(30);  // half a second
  const glm::quat turned = glm::inverse(glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0))) * n->localRotation();
  EXPECT_NEAR(glm::degrees(glm::angle(turned)), 50.0f, 0.05f);
  EXPECT_GT(glm::dot(n->forward(), axisBefore), 0.99999f);  // turning about its own z keeps that axis
}

class CountingTurbulence : public engine::ComponentOf<CountingTurbulence, K::ParticleTurbulence> {
 public:
  void UpdateParticles(std::vector<R::Particle>& buffer, int count) override {
    ++calls;
    lastCount = count;
    bufferAddress = buffer.data();
    K::ParticleTurbulence::UpdateParticles(buffer, count);
  }
  int calls = 0;
  int lastCount = -1;
  const R::Particle* bufferAddress = nullptr;
};

TEST_F(FollowersTest, TurbulenceMovesLiveParticlesByTheNoiseField) {
  engine::Node* n = w.scene->createNode("Dust");
  auto* system = n->addComponent<R::ParticleSystem>();
  system->maxParticles = 8;
  system->emissionRate = 0.0f;
  system->playOnAwake = true;
  auto* turbulence = n->addComponent<CountingTurbulence>();
  turbulence->amplitude = 10.0f;
  turbulence->frequency = 0.5f;
  turbulence->evolutionSpeed = 1.0f;
  w.frame();
  EXPECT_EQ(turbulence->lastCount, 0);  // nothing live, nothing moves

  std::vector<R::Particle> seed(3);
  for (int i = 0; i < 3; ++i) {
    seed[static_cast<std::size_t>(i)].position = glm::vec3(1.0f * i, 2.0f, -1.0f);
    seed[static_cast<std::size_t>(i)].lifetime = 100.0f;
  }
  system->setParticles(seed, 3);
  const float dt = kFrame;
  w.frame(dt);
  const float o = w.scene->time().time * 1.0f;
  const auto live = system->particles();
  ASSERT_EQ(live.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const glm::vec3 p = seed[static_cast<std::size_t>(i)].position;
    const glm::vec3 q = (p + glm::vec3(o)) * 0.5f;
    const glm::vec3 moved = p + dt * 10.0f *
                                    glm::vec3(engine::perlinNoise(q.y, q.z) - 0.5f, engine::perlinNoise(q.z, q.x) - 0.5f,
                                              engine::perlinNoise(q.x, q.y) - 0.5f);
    EXPECT_NEAR(live[static_cast<std::size_t>(i)].position.x, moved.x, 1e-4f);
    EXPECT_NEAR(live[static_cast<std::size_t>(i)].position.y, moved.y, 1e-4f);
    EXPECT_NEAR(live[static_cast<std::size_t>(i)].position.z, moved.z, 1e-4f);
  }
  // The buffer is kept from frame to frame.
  const R::Particle* buffer = turbulence->bufferAddress;
  w.frame();
  EXPECT_EQ(turbulence->bufferAddress, buffer);

  // A paused system is left alone.
  system->pause();
  const int calls = turbulence->calls;
  const glm::vec3 before = system->particles()[0].position;
  w.frames(3);
  EXPECT_EQ(turbulence->calls, calls);
  EXPECT_EQ(system->particles()[0].position, before);
}

}  // namespace
}  // namespace tunnel_test

/*
 * Steps a particle system through scene frames and direct calls, and checks its counts, its buffer
 * access, its pause and its fading. The fixture allows 50 particles, emits 100 a second and gives
 * each exactly one second to live, so the expected counts can be worked out by hand. Tests that
 * step the system start the scene first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/scene.h"
#include "platform/render/particle_system.h"

namespace {

using engine::render::Particle;
using engine::render::ParticleSystem;

class ParticleTest : public ::testing::Test {
 protected:
  engine::Scene scene;
  // Members are initialised in the order declared: the node needs the scene above it, and the
  // system below needs the node.
  engine::Node* node = scene.createNode("Swirl");
  ParticleSystem* ps = [this] {
    auto* p = node->addComponent<ParticleSystem>();
    p->maxParticles = 50;
    p->emissionRate = 100.0f;
    p->startLifetime = {1.0f, 1.0f};
    return p;
  }();
};

TEST_F(ParticleTest, EmitsAtItsRateUpToItsMaximumAndAgesThemOut) {
  scene.start();
  EXPECT_TRUE(ps->isPlaying());
  for (int i = 0; i < 12; ++i) scene.frame(1.0f / 60.0f);  // 0.2 s at 100/s
  EXPECT_NEAR(ps->particleCount(), 20, 2);
  for (int i = 0; i < 30; ++i) scene.frame(1.0f / 60.0f);
  // By now 0.7 s have passed, which would make 70 particles, and none is old enough to have died.
  EXPECT_EQ(ps->particleCount(), 50);  // capped
  ps->stop();
  // 70 frames last about 1.17 s, so even the particle emitted last outlives its second.
  for (int i = 0; i < 70; ++i) scene.frame(1.0f / 60.0f);
  EXPECT_EQ(ps->particleCount(), 0);  // lifetime 1 s
}

TEST_F(ParticleTest, LiveParticlesCanBeReadAndWrittenBack) {
  scene.start();
  // With the rate at zero, the five from emit are the only ones and the counts are exact.
  ps->emissionRate = 0.0f;
  ps->emit(5);
  std::vector<Particle> buf(static_cast<std::size_t>(ps->maxParticleCount()));
  const int n = ps->getParticles(buf);
  ASSERT_EQ(n, 5);
  for (int i = 0; i < n; ++i) buf[static_cast<std::size_t>(i)].position = {float(i), 0, 0};
  ps->setParticles(buf, n);
  ASSERT_EQ(ps->particleCount(), 5);
  EXPECT_FLOAT_EQ(ps->particles()[3].position.x, 3.0f);
  // Writing back fewer drops the rest; a zero lifetime dies on the next step.
  buf[0].lifetime = 0.0f;
  ps->setParticles(buf, 2);
  EXPECT_EQ(ps->particleCount(), 2);
  ps->simulate(0.01f);
  EXPECT_EQ(ps->particleCount(), 1);
}

TEST_F(ParticleTest, StandsStillWhileTheTimeScaleIsZero) {
  scene.start();
  scene.frame(0.1f);
  const int before = ps->particleCount();
  const glm::vec3 p0 = ps->particles()[0].position;
  scene.setTimeScale(0.0f);
  for (int i = 0; i < 10; ++i) scene.frame(1.0f / 60.0f);
  EXPECT_EQ(ps->particleCount(), before);
  EXPECT_EQ(ps->particles()[0].position, p0);
}

TEST_F(ParticleTest, FadesInAndOutOverTheLifetime) {
  Particle p;
  p.startLifetime = 1.0f;
  p.colour.a = 1.0f;
  ps->fadeIn = 0.1f;
  ps->fadeOut = 0.5f;
  p.lifetime = 1.0f;
  EXPECT_FLOAT_EQ(ps->alphaOf(p), 0.0f);
  p.lifetime = 0.7f;
  EXPECT_FLOAT_EQ(ps->alphaOf(p), 1.0f);
  // Lifetime is the time left. At 0.7 the age of 0.3 is past the fade-in and the fade-out has not
  // begun; at 0.25 half of the 0.5 fade-out remains.
  p.lifetime = 0.25f;
  EXPECT_NEAR(ps->alphaOf(p), 0.5f, 1e-5f);
}

}  // namespace

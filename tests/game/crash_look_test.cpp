// What a crash leaves on screen, headless: the flash's colour, the ball's burst, and the camera
// kept out of the obstacles; and the cover back to its own colour for the next change of state.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "game/screen_fader.h"
#include "game_life.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/physics/physics_world.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "tunnel/camera_shake.h"
#include "tunnel/level_manager.h"
#include "tunnel/player_control.h"

namespace {

using Varnel::Kestrune::GameManager;
using Varnel::Kestrune::ScreenFader;

glm::vec4 colourOf(const nlohmann::json& c) {
  return {c[0].get<float>(), c[1].get<float>(), c[2].get<float>(), c[3].get<float>()};
}

class CrashLook : public GameLife {
 protected:
  engine::render::ParticleSystem& system(const char* path) {
    engine::Node* n = app->scene().findNode(path);
    EXPECT_NE(n, nullptr) << path;
    return *n->getComponent<engine::render::ParticleSystem>();
  }
};

TEST_F(CrashLook, TheFlashLightsInTheSectionColourAndTheCoverTurnsBlackAgainForTheNextFade) {
  open();
  const glm::vec4 cover = colourOf(run("node ScreenFade")["color"]);
  EXPECT_LT(cover.r + cover.g + cover.b, 0.1f) << "the cover of the changes of state is black";
  startRun();
  ASSERT_GE(runUntilCrash(), 0);
  const glm::vec4 accent = GameManager::LevelManager()->SectionColourAt(0.0f);
  const glm::vec4 flash = colourOf(run("node ScreenFade")["color"]);
  const glm::vec4 expected = ScreenFader::FlashColour(accent);
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(flash[c], expected[c], 1e-3f) << "component " << c;
  EXPECT_GT(flash.r + flash.g + flash.b, 1.2f) << "a bright flash";
  EXPECT_LT(flash.a, 1.0f) << "the crash shows through";
  // The flash still takes its 2 s, and the continue screen its 1.5 s.
  seconds(1.6f);
  EXPECT_EQ(currentScreen(), "ContinueMenu");
  EXPECT_TRUE(snapshot()["fader"]["active"]);
  seconds(0.6f);
  EXPECT_FALSE(snapshot()["fader"]["active"]);

  click("ContinueMenu/Panel/GiveUpButton");
  seconds(1.2f);
  click("RestartMenu/Panel/MainMenuButton");
  seconds(0.4f);
  const glm::vec4 again = colourOf(run("node ScreenFade")["color"]);
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(again[c], cover[c], 1e-6f) << "component " << c;
}

TEST_F(CrashLook, TheBallBurstsInItsOwnColourWhereItHit) {
  open();
  startRun();
  frames(1);
  // A ball of another colour, put on after the run start has dressed the ball in the saved choice.
  auto* ball = GameManager::Player()->node().getComponent<engine::render::MeshRenderer>();
  ball->material()->colour = {1.0f, 0.2f, 0.6f, 1.0f};
  auto& debris = system("PlayerRoot/Player/CrashBurst/Debris");
  auto& shock = system("PlayerRoot/Player/CrashBurst/Shock");
  EXPECT_EQ(debris.particleCount() + shock.particleCount(), 0) << "nothing before the crash";
  ASSERT_GE(runUntilCrash(), 0);
  frames(1);
  ASSERT_GT(debris.particleCount(), 30);
  ASSERT_GT(shock.particleCount(), 30);
  const glm::vec3 at = GameManager::Player()->node().position();
  for (const auto& p : debris.particles()) {
    // Between the ball's colour and a brighter core of it: red stays the strongest, green the weakest.
    EXPECT_GT(p.colour.r, p.colour.b);
    EXPECT_GT(p.colour.b, p.colour.g);
    EXPECT_LT(glm::distance(p.position, at), 3.0f) << "thrown from where the ball hit";
  }
  // The ring spreads out across the tunnel, about the ball.
  seconds(0.3f);
  for (const auto& p : shock.particles()) {
    const glm::vec2 off(p.position - at);
    EXPECT_GT(glm::length(off), 1.0f);
    EXPECT_NEAR(p.position.z, at.z, 0.6f);
  }
}

TEST_F(CrashLook, AfterACrashTheCameraStaysOutOfAnObstacleThatMovesIntoIt) {
  open();
  startRun();
  ASSERT_GE(runUntilCrash(), 0);
  engine::Node* camera = app->scene().findNode("PlayerRoot/Player/CameraRig/MainCamera");
  ASSERT_NE(camera, nullptr);
  auto* physics = app->scene().service<engine::physics::PhysicsWorld>();
  ASSERT_NE(physics, nullptr);
  // A slab across the camera's place, between it and the ball, as a turning blade would come.
  const glm::vec3 ball = GameManager::Player()->node().position();
  const glm::vec3 rest = camera->parent()->position();
  const glm::vec3 centre = glm::mix(ball, rest, 0.7f);
  engine::physics::ColliderDesc slab;
  slab.shape = engine::physics::BoxShape{glm::vec3(6.0f, 6.0f, 0.5f)};
  slab.pose.position = centre;
  const engine::physics::Collider collider = physics->createCollider(slab);
  frames(2);
  const glm::vec3 now = camera->position();
  EXPECT_LT(glm::distance(now, ball), glm::distance(centre, ball)) << "the camera came in front of the slab";
  const auto hit = physics->sphereCast(ball, 0.1f, now - ball, glm::length(now - ball));
  EXPECT_FALSE(hit.has_value() && hit->distance > 0.0f) << "something between the ball and the camera";
}

}  // namespace

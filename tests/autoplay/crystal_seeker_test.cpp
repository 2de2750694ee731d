// The crystal-seeking goal of the autoplay bot: it turns onto a crystal only when it can reach it
// in time and its own readings show the way there clear.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "autoplay/crystal_seeker.h"
#include "shop/crystal.h"
#include "shop/crystal_layout.h"
#include "tunnel/tunnel_fixture.h"

namespace {

namespace K = Varnel::Kestrune;

class Seeker : public ::testing::Test {
 protected:
  // One unturned run block with a crystal at `degrees`, `z` metres in.
  void build(float degrees, float z) {
    K::LevelBlock* b = w.block("WithCrystal", 400.0f);  // one block covers all the seeker looks at
    engine::Node* crystal = w.scene->createNode("Crystal", &b->node());
    crystal->addComponent<K::Crystal>();
    crystal->setLocalPosition(shop::crystalPoint(degrees, 8.0f, z));
    w.section("Menu", 2, {w.block("M")});
    w.section("Run", 4, {b})->randomiseRotation = false;
    w.level->tunnelLength = 300.0f;
    w.start();
    w.play();
    w.frame();
  }
  float refined(std::vector<float> clear, bool safe = true) {
    K::SteeringPlanner::Plan plan;
    plan.targetAngle = 0.0f;
    plan.safe = safe;
    seeker.refine(plan, clear, 0.0f, 0.75f);
    return plan.targetAngle;
  }
  tunnel_test::TunnelWorld w;
  K::CrystalSeeker seeker;
};

TEST_F(Seeker, TurnsOntoACrystalItCanReachWithTheWayClear) {
  build(30.0f, 60.0f);
  EXPECT_NEAR(refined(std::vector<float>(72, 110.0f)), 30.0f, 1e-3f);
  // Not when the plan itself is not safe.
  EXPECT_EQ(refined(std::vector<float>(72, 110.0f), false), 0.0f);
  // Not when something stands on the way round to it, or just past it.
  std::vector<float> wallOnTheWay(72, 110.0f);
  wallOnTheWay[3] = 8.0f;  // 15 degrees, 8 m ahead
  EXPECT_EQ(refined(wallOnTheWay), 0.0f);
  std::vector<float> wallPastIt(72, 110.0f);
  wallPastIt[6] = 58.0f;  // at the crystal's angle, just behind it
  EXPECT_EQ(refined(wallPastIt), 0.0f);
}

TEST_F(Seeker, LeavesACrystalTooFarRoundToReachInTime) {
  build(170.0f, 40.0f);  // 170 degrees in under 40 m: faster than the ball turns
  EXPECT_EQ(refined(std::vector<float>(72, 110.0f)), 0.0f);
}

}  // namespace

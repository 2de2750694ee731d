// The bot: its planner on made-up tunnels, its scanner on real colliders, and whole runs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "autoplay/autoplay.h"
#include "autoplay/direct_runs.h"
#include "autoplay/steering_planner.h"
#include "platform/physics_scene/physics_scene.h"
#include "scene/tunnel_content.h"
#include "scene/tunnel_geometry.h"
#include "tunnel/tunnel_fixture.h"

namespace tunnel_test {
namespace {

namespace K = Varnel::Kestrune;

TEST(SteeringPlanner, StaysPutInAClearTunnel) {
  K::SteeringPlanner planner(72, 1);
  const auto plan = planner.choose(std::vector<float>(72, 100.0f), 123.0f, 0.75f, 3.0f, 100.0f);
  EXPECT_TRUE(plan.safe);
  EXPECT_NEAR(plan.targetAngle, 123.0f, 0.51f);
}

}  // namespace
}  // namespace tunnel_test


namespace tunnel_test {
namespace {

TEST(SteeringPlanner, TurnsAsideEarlyAndFarEnoughToClearTheWall) {
  K::SteeringPlanner planner(72, 1);
  // A wall over 330..30 degrees 40 m ahead (readings within it, and those touching its edges).
  std::vector<float> clear(72, 100.0f);
  for (int a = 325; a <= 395; a += 5) clear[static_cast<std::size_t>((a % 360) / 5)] = 40.0f;
  const auto plan = planner.choose(clear, 10.0f, 0.75f, 2.0f, 100.0f);
  EXPECT_TRUE(plan.safe);
  // Out past the edge on the near side at once, not at the last moment.
  EXPECT_GE(plan.targetAngle, 40.0f);
  EXPECT_LE(plan.targetAngle, 60.0f);
}

TEST(SteeringPlanner, GoesTheShortWayRoundToTheOpeningOfARing) {
  K::SteeringPlanner planner(72, 1);
  // A ring 100 m ahead open over 200..260.
  std::vector<float> clear(72, 100.0f);
  for (int i = 0; i < 72; ++i)
    if (i * 5 < 195 || i * 5 > 265) clear[static_cast<std::size_t>(i)] = 100.0f;
    else clear[static_cast<std::size_t>(i)] = 1000.0f;
  const auto plan = planner.choose(clear, 330.0f, 0.75f, 2.0f, 1000.0f);
  EXPECT_TRUE(plan.safe);
  EXPECT_LT(plan.targetAngle, 330.0f);  // down through 300, not up through 0
  EXPECT_GE(plan.targetAngle, 200.0f);
  EXPECT_LE(plan.targetAngle, 265.0f);
}

TEST(SteeringPlanner, WhenNothingLastsItKeepsTheLongestPath) {
  K::SteeringPlanner planner(72, 1);
  std::vector<float> clear(72, 10.0f);
  clear[30] = 25.0f;  // 150°, the least bad
  const auto plan = planner.choose(clear, 140.0f, 0.75f, 2.0f, 100.0f);
  EXPECT_FALSE(plan.safe);
  EXPECT_NEAR(plan.targetAngle, 150.0f, 3.0f);
  // Blocked where it stands: it makes for the reading clear the furthest.
  std::vector<float> walled(72, -1.0f);
  walled[60] = 5.0f;
  EXPECT_NEAR(planner.choose(walled, 10.0f, 0.75f, 2.0f, 100.0f).targetAngle, -60.0f, 1e-3f);
}

class ScannerTest : public ::testing::Test {
 protected:
  ScannerTest() {
    engine::log::init(true);
    physics.attach(scene);
    scene.start();
  }
  // A tunnel-frame slab on the wall covering `a0..a1` degrees from z to z + 3.
  void wall(float a0, float a1, float z) {
    engine::Node* n = scene.createNode("Wall");
    n->setActive(false);
    auto* c = n->addComponent<engine::physics::ColliderComponent>();
    c->frame = engine::physics::ColliderFrame::Tunnel;
    for (const auto& b : scene::geometry::arcBoxes(a0, a1, 6.0f, 8.5f, z, z + 3.0f, 15.0f))
      c->addBox(b.halfExtents, b.center, b.rotation);
    n->setActive(true);
    physics.sync();
  }
  engine::physics::PhysicsScene physics;
  engine::Scene scene;
};

TEST_F(ScannerTest, ReadsTheFirstObstacleAtEachAngleAndKeepsItAsTheTunnelSlides) {
  wall(-30.0f, 30.0f, 40.0f);
  wall(90.0f, 120.0f, 20.0f);
  K::TunnelScanner scanner;
  const glm::vec3 ball(0.0f, -8.0f, 0.0f);
  // A quarter of the angles each frame at first; those not read yet count as clear a short way.
  scanner.scan(physics.world(), engine::physics::LayerMask::defaultQueries(), ball, 0.5f, 0.0f);
  EXPECT_NEAR(scanner.clearAhead(0, 0.0f), 40.0f - 0.75f, 0.05f);
  EXPECT_EQ(scanner.clearAhead(36, 0.0f), 15.0f);
  for (int frame = 0; frame < 3; ++frame)
    scanner.scan(physics.world(), engine::physics::LayerMask::defaultQueries(), ball, 0.5f, 0.0f);
  // Clear up to where the widened ball (0.75 m) would touch the face at 40 m.
  EXPECT_NEAR(scanner.clearAhead(0, 0.0f), 40.0f - 0.75f, 0.05f);
  EXPECT_NEAR(scanner.clearAhead(21, 0.0f), 20.0f - 0.75f, 0.05f);  // 105°
  EXPECT_NEAR(scanner.clearAhead(36, 0.0f), 120.0f - 0.5f, 0.05f);  // 180°: nothing within range
  // Ten metres on the same reading stands ten metres nearer, before any new cast.
  physics.world().slideTunnel(10.0f);
  EXPECT_NEAR(scanner.clearAhead(0, 10.0f), 40.0f - 0.75f - 10.0f, 0.05f);
  // Once the ball is past the near wall, its angles are read again first and see on: the nine
  // angles the wall covered take three frames of four casts.
  physics.world().slideTunnel(16.0f);
  for (int frame = 0; frame < 3; ++frame)
    scanner.scan(physics.world(), engine::physics::LayerMask::defaultQueries(), ball, 0.5f, 26.0f);
  EXPECT_GT(scanner.clearAhead(21, 26.0f), 60.0f);
  EXPECT_NEAR(scanner.clearAhead(0, 26.0f), 40.0f - 0.75f - 26.0f, 0.05f);
}

// Whole runs of the designed level, without continues: the bot gets to the third section.
TEST(AutoplayRuns, TheBotReachesTheThirdSectionInMostRuns) {
  int reached = 0;
  constexpr int kRuns = 5;
  for (int run = 0; run < kRuns; ++run) {
    TunnelWorld w(false);
    const scene::TunnelNodes nodes = scene::buildTunnelContent(*w.scene);
    auto* bot = w.scene->createNode("Autoplay")->addComponent<K::Autoplay>();
    bot->runs = std::make_shared<K::DirectRuns>(0);
    w.scene->random().seed(static_cast<std::uint32_t>(77 + run));
    w.scene->start();
    auto* level = nodes.level->getComponent<K::LevelManager>();
    auto* player = nodes.player->getComponent<K::PlayerControl>();
    int section = 0;
    for (int f = 0; f < 60 * 90 && !player->crashed; ++f) {
      w.frame();
      if (K::GameManager::CurrentState() != K::GameState::Playing) continue;
      for (const K::LevelBlock* b : level->activeBlocks) {
        const float z = b->node().position().z;
        if (z > 0.0f || z + b->BlockLength() <= 0.0f) continue;
        for (std::size_t i = 0; i < level->sections.size(); ++i)
          if (b->node().parent() == level->sections[i]->activeBlocks) section = std::max(section, static_cast<int>(i));
      }
      if (section >= 3) break;
    }
    if (section >= 3) ++reached;
  }
  EXPECT_GE(reached, 3) << "of " << kRuns;
}

}  // namespace
}  // namespace tunnel_test

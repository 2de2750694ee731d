// Crystals in the run's tunnel: laid by the spawner clear of obstacles, picked up by the probe,
// saved at once and counted per run.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/store/key_value_store.h"
#include "shop/crystal.h"
#include "support/temp_dir.h"
#include "tunnel/tunnel_fixture.h"

namespace {

namespace K = Varnel::Kestrune;
using tunnel_test::TunnelWorld;

class CrystalRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = freshTestDir("crystal");
    store = engine::KeyValueStore::open(dir / "store.sqlite3");
    w.scene->provide<engine::KeyValueStore>(store.get());

    engine::Node* holder = w.scene->createNode("CrystalTemplate");
    holder->setActive(false);
    gem = w.scene->createNode("Crystal", holder);
    gem->setLayer(tunnel_test::kInteractable);
    auto* c = gem->addComponent<engine::physics::ColliderComponent>();
    c->frame = engine::physics::ColliderFrame::Tunnel;
    c->addSphere(0.9f);
    gem->addComponent<K::Crystal>();

    engine::Node* crystals = w.scene->createNode("Crystals");
    tally = crystals->addComponent<K::RunCrystals>();
    spawner = crystals->addComponent<K::CrystalSpawner>();
    spawner->crystalPrefab = gem;
  }
  void TearDown() override {
    w.scene.reset();
    store.reset();
    std::filesystem::remove_all(dir);
  }

  // A run block with one crystal laid by hand, on the ball's line at `z`.
  K::LevelBlock* blockWithCrystal(float z) {
    K::LevelBlock* b = w.block("WithCrystal", 50.0f);
    engine::Node* c = w.scene->instantiate(*gem, &b->node());
    c->setLocalPosition(glm::vec3(0.0f, -8.0f, z));
    return b;
  }
  // A run block with a wall across the bottom half of the tunnel in its middle.
  K::LevelBlock* blockWithWall() {
    K::LevelBlock* b = w.block("Wall", 50.0f);
    auto* c = b->node().addComponent<engine::physics::ColliderComponent>();
    c->frame = engine::physics::ColliderFrame::Tunnel;
    c->addBox(glm::vec3(8.5f, 4.25f, 2.0f), glm::vec3(0.0f, -4.25f, 25.0f));
    return b;
  }
  std::vector<engine::Node*> liveCrystals() const {
    std::vector<engine::Node*> out;
    for (K::Crystal* c : w.scene->findComponents<K::Crystal>()) out.push_back(&c->node());
    return out;
  }

  TunnelWorld w;
  std::filesystem::path dir;
  std::unique_ptr<engine::KeyValueStore> store;
  engine::Node* gem = nullptr;
  K::RunCrystals* tally = nullptr;
  K::CrystalSpawner* spawner = nullptr;
};

TEST_F(CrystalRun, ThePickupIsSavedAtOnceAndCountedForTheRun) {
  spawner->layout.trailEvery = 1e9f;  // only the hand-laid crystals
  spawner->trailInFirstBlock = false;
  w.section("Menu", 2, {w.block("M")});
  // Unturned blocks: every crystal lies on the ball's line.
  w.section("Run", 4, {blockWithCrystal(20.0f)})->randomiseRotation = false;
  w.level->tunnelLength = 200.0f;
  w.start();
  w.play();
  w.frame();
  ASSERT_EQ(liveCrystals().size(), w.level->activeBlocks.size());  // one in each block ahead
  const std::size_t ahead = liveCrystals().size();
  EXPECT_EQ(K::RunCrystals::Count(), 0);

  w.frames(60);  // about 30 m at half speed: the first crystal is behind
  EXPECT_EQ(store->getInt("goldCount", -1), 1);
  EXPECT_EQ(K::RunCrystals::Count(), 1);
  EXPECT_EQ(liveCrystals().size(), ahead - 1 + (w.level->activeBlocks.size() - ahead));
  w.frames(120);
  const std::int32_t picked = store->getInt("goldCount", 0);
  EXPECT_GE(picked, 3);
  EXPECT_EQ(K::RunCrystals::Count(), picked);

  // A crash keeps them; the next run starts its own count.
  w.player->crashed = true;
  w.game->EnterDeadBare();
  w.frames(30);
  EXPECT_EQ(K::RunCrystals::Count(), picked);
  w.play();
  w.frame();
  EXPECT_EQ(K::RunCrystals::Count(), 0);
  EXPECT_EQ(store->getInt("goldCount", 0), picked);

  // Saved on disk: a new process reads them back.
  store.reset();
  store = engine::KeyValueStore::open(dir / "store.sqlite3");
  w.scene->provide<engine::KeyValueStore>(store.get());
  EXPECT_EQ(store->getInt("goldCount", 0), picked);
}

TEST_F(CrystalRun, APickupAtTheMostCrystalsKeepsThemAtTheMost) {
  spawner->layout.trailEvery = 1e9f;
  spawner->layout.openingTrailLength = 0;
  w.section("Menu", 2, {w.block("M")});
  w.section("Run", 4, {blockWithCrystal(20.0f)})->randomiseRotation = false;
  w.level->tunnelLength = 200.0f;
  store->setInt("goldCount", 2147483647);
  w.start();
  w.play();
  w.frames(60);
  ASSERT_EQ(K::RunCrystals::Count(), 1);
  EXPECT_EQ(store->getInt("goldCount", -1), 2147483647) << "crystals never wrap to negative";
}

TEST_F(CrystalRun, EveryRunOpensWithATrailOnTheBallsOwnLane) {
  spawner->layout.trailEvery = 1e9f;  // no other trails
  w.section("Menu", 2, {w.block("M")});
  w.section("Run", 4, {w.block("Open", 80.0f)});  // turned at random
  w.level->tunnelLength = 200.0f;
  w.start();
  // Each run's first block is turned its own way; the trail still lies where the ball starts.
  for (int run = 0; run < 6; ++run) {
    w.play();
    w.frame();
    const auto crystals = liveCrystals();
    ASSERT_EQ(crystals.size(), static_cast<std::size_t>(spawner->layout.openingTrailLength)) << "run " << run;
    const glm::vec3 ball = w.playerNode->position();
    for (engine::Node* c : crystals) {
      EXPECT_EQ(c->parent(), &w.level->activeBlocks.front()->node());
      const glm::vec3 p = c->position();
      EXPECT_NEAR(p.x, ball.x, 1e-3f);
      EXPECT_NEAR(p.y, ball.y, 1e-3f);
    }
    for (engine::Node* c : crystals) w.scene->destroy(c);
    w.frame();
  }
}

TEST_F(CrystalRun, APickedUpCrystalVanishesWithItsCollider) {
  // A collider left behind would be the probe's nearest hit and hide an obstacle just past it.
  spawner->layout.trailEvery = 1e9f;
  w.section("Menu", 2, {w.block("M")});
  w.section("Run", 4, {blockWithCrystal(20.0f)})->randomiseRotation = false;
  w.start();
  w.play();
  w.frame();
  engine::Node* first = nullptr;
  for (engine::Node* c : liveCrystals())
    if (!first || c->position().z < first->position().z) first = c;
  ASSERT_TRUE(first);
  engine::Handle<engine::Node> crystal(first);
  const auto interactables = engine::physics::LayerMask::of(tunnel_test::kInteractable);
  auto colliderAt = [&](glm::vec3 p) {
    w.physics.sync();
    return w.physics.world().sphereCast(p, 0.1f, glm::vec3(0.0f, 0.0f, 1.0f), 0.0f, interactables).has_value();
  };
  ASSERT_TRUE(colliderAt(crystal->position()));
  while (store->getInt("goldCount", 0) == 0 && w.scene->time().frameCount < 200) w.frame();
  ASSERT_EQ(store->getInt("goldCount", 0), 1);
  ASSERT_TRUE(crystal);
  EXPECT_FALSE(crystal->activeSelf());
  EXPECT_FALSE(colliderAt(crystal->position()));
  EXPECT_EQ(crystal->getComponent<K::Crystal>(), nullptr) << "collected once only";
}

TEST_F(CrystalRun, TrailsComeOnlyInRunsAndKeepClearOfObstacles) {
  spawner->layout.trailEvery = 1e-3f;  // a trail in every block that has room
  spawner->trailInFirstBlock = false;
  w.section("Menu", 4, {w.block("M")});
  w.section("Run", 6, {blockWithWall()});
  w.level->tunnelLength = 300.0f;
  w.start();
  w.frames(30);
  EXPECT_TRUE(liveCrystals().empty()) << "the menus' tunnel carries none";

  w.play();
  w.frame();
  w.physics.sync();
  const auto crystals = liveCrystals();
  EXPECT_EQ(crystals.size(), w.level->activeBlocks.size() * static_cast<std::size_t>(spawner->layout.trailLength));
  const auto obstacles = engine::physics::LayerMask::defaultQueries() &
                         ~engine::physics::LayerMask::of(tunnel_test::kInteractable);
  for (engine::Node* c : crystals) {
    // On the ball's circle, and the ball can take it without touching the wall.
    const glm::vec3 local = c->localPosition();
    EXPECT_NEAR(std::hypot(local.x, local.y), 8.0f, 1e-3f);
    EXPECT_FALSE(w.physics.world().sphereCast(c->position(), 0.9f + 0.5f, glm::vec3(0.0f, 0.0f, 1.0f), 0.0f, obstacles))
        << "a crystal at " << local.x << ", " << local.y << ", " << local.z << " touches the wall";
  }

  // A block made while the run waits on the continue screen gets none either.
  w.game->EnterDeadBare();
  const std::size_t before = liveCrystals().size();
  w.level->Reset();
  w.frame();
  EXPECT_LE(liveCrystals().size(), before);
  for (engine::Node* c : liveCrystals()) EXPECT_NE(c->parent()->parent(), w.level->sections[0]->activeBlocks);
}

}  // namespace

// A seeded run lays the same crystals at the same places whatever the spawner does to be cheap:
// the figures below were recorded from the spawner that copied every crystal on the spot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/core/log.h"
#include "shop/crystal.h"
#include "support/designed_level.h"
#include "tunnel/level_block.h"
#include "tunnel/level_manager.h"
#include "tunnel/level_section.h"

namespace {

namespace K = Varnel::Kestrune;

struct Laid {
  int crystals = 0;
  std::uint64_t digest = 14695981039346656037ull;  // FNV-1a over the rounded places
  void add(long value) {
    for (int i = 0; i < 8; ++i) {
      digest ^= static_cast<std::uint64_t>(value >> (8 * i)) & 0xffu;
      digest *= 1099511628211ull;
    }
  }
};

// Three minutes of the designed level under the bot, seed 7: every crystal laid, with what the
// run went through.
struct SeededRun {
  Laid laid;
  int gates = 0, placedFromReady = 0;
  std::size_t learnedTemplates = 0;
};
SeededRun recordRun(bool learnTemplates) {
  SeededRun run;
  DesignedLevel world(7, true);
  auto* spawner = world.scene.findComponent<K::CrystalSpawner>(true);
  if (!spawner) return run;
  spawner->learnTemplates = learnTemplates;
  Laid& laid = run.laid;
  float speed = world.player->speedMultiplier;
  std::size_t ready = spawner->readyCount();
  for (int f = 0; f < 60 * 180; ++f) {
    world.scene.frame(1.0f / 60.0f);
    if (world.player->speedMultiplier > speed) ++run.gates;
    speed = world.player->speedMultiplier;
    if (spawner->readyCount() < ready) ++run.placedFromReady;
    ready = spawner->readyCount();
    // The blocks made this frame are the newest; their crystals were laid in the same frame.
    const auto& blocks = world.level->activeBlocks;
    for (std::size_t i = blocks.size() - static_cast<std::size_t>(world.level->lastGeneratedBlocks); i < blocks.size(); ++i)
      for (std::size_t c = 0; c < blocks[i]->node().childCount(); ++c) {
        const engine::Node& crystal = *blocks[i]->node().child(c);
        if (!crystal.getComponent<K::Crystal>()) continue;
        const glm::vec3 p = crystal.position();
        ++laid.crystals;
        // Run distance to the centimetre, angle round the axis to a tenth of a degree.
        laid.add(std::lround(100.0f * (p.z + world.level->zOffset)));
        laid.add(std::lround(10.0f * glm::degrees(std::atan2(p.x, -p.y))));
      }
  }
  run.learnedTemplates = spawner->learnedTemplates();
  return run;
}

TEST(SeededCrystals, ASeededRunLaysTheSameCrystalsAtTheSameDistances) {
  engine::log::init(true);
  const SeededRun run = recordRun(true);
  const Laid& laid = run.laid;
  const int gates = run.gates, placedFromReady = run.placedFromReady;
  EXPECT_GT(gates, 3) << "the run should pass gates, where the tunnel refills at once";
  EXPECT_GT(placedFromReady, 0) << "no crystal came from the copies made ahead";
  // Recorded on x86-64 with GCC; a compiler rounding the trigonometry differently may shift one.
  EXPECT_EQ(laid.crystals, 357);
  EXPECT_EQ(laid.digest, 12297354573386421712ull);
}

// The templates' obstacles and ways worked out ahead lay the very crystals that working them out
// for each block on the spot does.
TEST(SeededCrystals, TemplatesWorkedOutAheadLayTheCrystalsWorkedOutOnTheSpot) {
  engine::log::init(true);
  const SeededRun ahead = recordRun(true);
  const SeededRun onTheSpot = recordRun(false);
  EXPECT_GT(ahead.learnedTemplates, 10u) << "the run's sections should have had their templates worked out";
  EXPECT_EQ(onTheSpot.learnedTemplates, 0u);
  EXPECT_GT(ahead.laid.crystals, 100);
  EXPECT_EQ(ahead.laid.crystals, onTheSpot.laid.crystals);
  EXPECT_EQ(ahead.laid.digest, onTheSpot.laid.digest);
}

// What a template is worked out from stands for every copy: a copy placed anywhere and turned
// gives the template's obstacles to the last bit.
TEST(SeededCrystals, EveryCopyOfATemplateHasItsObstacles) {
  engine::log::init(true);
  DesignedLevel world(3, true);
  world.scene.frame(1.0f / 60.0f);
  std::vector<engine::physics::ColliderComponent*> scratch;
  shop::BlockObstacles fromTemplate, fromCopy;
  int compared = 0;
  for (K::LevelSection* section : world.level->sections)
    for (const auto& pooled : section->blockPool->children()) {
      K::CrystalSpawner::gatherObstacles(*pooled, scratch, fromTemplate);
      engine::Node* copy = world.scene.instantiate(*pooled, section->activeBlocks);
      copy->setPosition(glm::vec3(0.0f, 0.0f, 377.31f));
      copy->setLocalEulerAngles(glm::vec3(0.0f, 0.0f, 135.0f));
      K::CrystalSpawner::gatherObstacles(*copy, scratch, fromCopy);
      ASSERT_EQ(fromCopy.boxes.size(), fromTemplate.boxes.size()) << pooled->name();
      ASSERT_EQ(fromCopy.bands.size(), fromTemplate.bands.size()) << pooled->name();
      for (std::size_t i = 0; i < fromCopy.boxes.size(); ++i) {
        EXPECT_EQ(fromCopy.boxes[i].min, fromTemplate.boxes[i].min) << pooled->name() << " box " << i;
        EXPECT_EQ(fromCopy.boxes[i].max, fromTemplate.boxes[i].max) << pooled->name() << " box " << i;
      }
      for (std::size_t i = 0; i < fromCopy.bands.size(); ++i) {
        EXPECT_EQ(fromCopy.bands[i].z0, fromTemplate.bands[i].z0) << pooled->name() << " band " << i;
        EXPECT_EQ(fromCopy.bands[i].z1, fromTemplate.bands[i].z1) << pooled->name() << " band " << i;
      }
      compared += fromCopy.boxes.empty() ? 0 : 1;
      world.scene.destroy(copy);
    }
  EXPECT_GT(compared, 10) << "the designed level's templates should have obstacles to compare";
}

}  // namespace

// A seeded run lays the same crystals at the same places whatever the spawner does to be cheap:
// the figures below were recorded from the spawner that copied every crystal on the spot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "platform/core/log.h"
#include "shop/crystal.h"
#include "support/designed_level.h"
#include "tunnel/level_block.h"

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

TEST(SeededCrystals, ASeededRunLaysTheSameCrystalsAtTheSameDistances) {
  engine::log::init(true);
  DesignedLevel world(7, true);
  const auto* spawner = world.scene.findComponent<K::CrystalSpawner>(true);
  ASSERT_NE(spawner, nullptr);

  Laid laid;
  int gates = 0, placedFromReady = 0;
  float speed = world.player->speedMultiplier;
  std::size_t ready = spawner->readyCount();
  for (int f = 0; f < 60 * 180; ++f) {
    world.scene.frame(1.0f / 60.0f);
    if (world.player->speedMultiplier > speed) ++gates;
    speed = world.player->speedMultiplier;
    if (spawner->readyCount() < ready) ++placedFromReady;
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
  EXPECT_GT(gates, 3) << "the run should pass gates, where the tunnel refills at once";
  EXPECT_GT(placedFromReady, 0) << "no crystal came from the copies made ahead";
  // Recorded on x86-64 with GCC; a compiler rounding the trigonometry differently may shift one.
  EXPECT_EQ(laid.crystals, 357);
  EXPECT_EQ(laid.digest, 12297354573386421712ull);
}

}  // namespace

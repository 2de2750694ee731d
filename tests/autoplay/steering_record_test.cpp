// The bot's steering, frame by frame, over seeded runs of the designed level: pinned as a hash of
// every value it put on the "Horizontal" axis, so that making its planning cheaper can be shown not
// to change a single decision. The pinned values were recorded before that work; a change to what
// the bot decides (or to the level, the player or the physics it reads) shows here first.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>

#include "autoplay/autoplay.h"
#include "autoplay/crystal_seeker.h"
#include "autoplay/direct_runs.h"
#include "scene/shop_content.h"
#include "scene/tunnel_content.h"
#include "tunnel/tunnel_fixture.h"

namespace tunnel_test {
namespace {

struct Recording {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a over the steering values' bits
  int steeringFrames = 0;                         // frames in which the bot steered off centre
  int crashes = 0;
  long plans = 0;
};

void mix(std::uint64_t& hash, std::uint32_t word) {
  for (int i = 0; i < 4; ++i) {
    hash ^= (word >> (8 * i)) & 0xffu;
    hash *= 1099511628211ull;
  }
}

// Two minutes of play: runs started, continued twice and given up, as in the benchmarks.
Recording record(std::uint32_t seed, bool seekCrystals) {
  TunnelWorld w(false);
  scene::buildTunnelContent(*w.scene);
  if (seekCrystals) scene::buildCrystalContent(*w.scene);
  auto* bot = w.scene->createNode("Autoplay")->addComponent<K::Autoplay>();
  bot->runs = std::make_shared<K::DirectRuns>(2);
  if (seekCrystals) bot->goal = std::make_shared<K::CrystalSeeker>();
  w.scene->random().seed(seed);
  w.scene->start();
  Recording r;
  for (int f = 0; f < 60 * 120; ++f) {
    w.frame();
    mix(r.hash, std::bit_cast<std::uint32_t>(bot->steer()));
    if (bot->steer() != 0.0f) ++r.steeringFrames;
  }
  r.crashes = bot->crashes;
  r.plans = bot->plans;
  return r;
}

TEST(AutoplaySteering, IsTheSameFrameByFrameAsRecorded) {
  struct Case {
    std::uint32_t seed;
    bool seekCrystals;
    std::uint64_t hash;
  };
  const Case cases[] = {
      {11, false, 0xd1aee50af8ca460eull},
      {23, false, 0x779c6a3016b8cf40ull},
      {37, false, 0xf103db62e4861296ull},
      {41, false, 0x92895b0b7c3ade0bull},
      {53, true, 0x506a6c1afc256dbcull},
      {67, true, 0xfd299492b3d55528ull},
  };
  for (const Case& c : cases) {
    const Recording r = record(c.seed, c.seekCrystals);
    // A run in which the bot never steered, or never met anything, would pin nothing.
    EXPECT_GT(r.steeringFrames, 600) << "seed " << c.seed;
    EXPECT_GT(r.crashes, 0) << "seed " << c.seed;
    EXPECT_EQ(r.hash, c.hash) << "seed " << c.seed << std::hex << ": steering hash 0x" << r.hash << std::dec
                              << " over " << r.plans << " plans, " << r.crashes << " crashes";
  }
}

}  // namespace
}  // namespace tunnel_test

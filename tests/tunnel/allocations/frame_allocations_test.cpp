// Frames that make no block must not touch the heap, those that copy one ahead included: the
// designed level under the bot for two minutes, through crashes, continues, crystals, gates and
// passed blocks.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/log.h"
#include "support/allocation_counter.h"
#include "support/designed_level.h"

namespace {

TEST(FrameAllocations, QuietFramesOfTheDesignedLevelAllocateNothing) {
  engine::log::init(true);
  DesignedLevel world(11);
  auto* level = world.level;
  ASSERT_NE(level, nullptr);

  long quiet = 0, copying = 0, allocating = 0, worst = 0;
  for (int f = 0; f < 60 * 120; ++f) {
    const long before = allocationCount();
    world.scene.frame(1.0f / 60.0f);
    const long made = allocationCount() - before;
    // The first seconds fill the lists that keep their room afterwards.
    if (f < 300 || level->lastGeneratedBlocks > 0) continue;
    ++quiet;
    if (level->lastPreparedCopies > 0) ++copying;
    if (made > 0) ++allocating;
    worst = std::max(worst, made);
  }
  EXPECT_GT(quiet, 5000);
  EXPECT_GT(copying, 0) << "the run should copy blocks ahead";
  EXPECT_GT(world.bot->crashes, 0) << "the run should include crashes and their flashes and logs";
  EXPECT_EQ(allocating, 0) << "quiet frames allocated, up to " << worst << " times in one";
}

}  // namespace

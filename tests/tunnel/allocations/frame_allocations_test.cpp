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

TEST(FrameAllocations, NoBlockIsCopiedAheadInTheFramesRightAfterBlocksAreMade) {
  engine::log::init(true);
  DesignedLevel world(11);
  auto* level = world.level;
  ASSERT_NE(level, nullptr);
  const int settle = level->settleFramesBeforeCopying;
  ASSERT_GT(settle, 0);

  int sinceMade = 1000, copies = 0, tooSoon = 0;
  for (int f = 0; f < 60 * 60; ++f) {
    world.scene.frame(1.0f / 60.0f);
    if (level->lastGeneratedBlocks > 0) {
      sinceMade = 0;
      continue;
    }
    ++sinceMade;
    if (level->lastPreparedCopies == 0) continue;
    ++copies;
    if (sinceMade <= settle) ++tooSoon;
  }
  EXPECT_GT(copies, 0) << "the run should still copy blocks ahead";
  EXPECT_EQ(tooSoon, 0) << "copies made within " << settle << " frames of new blocks";
}

}  // namespace

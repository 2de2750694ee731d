// The software rasteriser's thread count: spare threads beyond the CPUs, and the user's own choice kept.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>

#include "platform/window/rasteriser_threads.h"

namespace {

using engine::window::chooseSoftwareRasteriserThreads;
using engine::window::softwareRasteriserThreads;

// The count is CPUs + 2, from 3 up to 32: 15 gives 17, 64 is cut to 32, and an unknown count of 0
// is treated as one CPU.
TEST(RasteriserThreads, TwoSpareBeyondTheCpusWithinTheRasterisersCeiling) {
  struct Case {
    int cpus, threads;
  };
  for (const Case c : {Case{0, 3}, Case{1, 3}, Case{2, 4}, Case{15, 17}, Case{30, 32}, Case{64, 32}})
    EXPECT_EQ(softwareRasteriserThreads(c.cpus), c.threads) << c.cpus << " CPUs";
}

TEST(RasteriserThreads, SetOnlyWhenTheUserHasNotChosen) {
  SDL_setenv("LP_NUM_THREADS", "7", 1);
  chooseSoftwareRasteriserThreads();
  EXPECT_STREQ(SDL_getenv("LP_NUM_THREADS"), "7");

  unsetenv("LP_NUM_THREADS");
  chooseSoftwareRasteriserThreads();
  ASSERT_NE(SDL_getenv("LP_NUM_THREADS"), nullptr);
  // The exact number depends on the machine; 3 is the least the rule gives.
  EXPECT_GE(std::stoi(SDL_getenv("LP_NUM_THREADS")), 3);
  // The environment belongs to the whole process, so later tests would see the value.
  unsetenv("LP_NUM_THREADS");
}

}  // namespace

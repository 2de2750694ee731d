#include "app/launch_frames.h"

#include <gtest/gtest.h>

namespace {

struct Frame {
  float time;        // the scene's frame time for a measured 0.05 s
  bool dropsHidden;  // what the cover hides is left out
  bool clockStarts;  // game time starts with the next frame
  bool over;         // the frames that first draw the scene are done
};

// Runs five frames; `covered` is what the first frame finds.
std::vector<Frame> launchOf(bool covered) {
  app::LaunchFrames launch;
  std::vector<Frame> frames;
  for (int i = 0; i < 5; ++i) {
    Frame f{launch.frameTime(0.05f), false, false, false};
    if (launch.first()) launch.firstFrameCovered(covered);
    f.dropsHidden = launch.dropsHidden();
    f.clockStarts = launch.frameDone();
    f.over = launch.over();
    frames.push_back(f);
  }
  return frames;
}

TEST(LaunchFrames, UnderACoverTheFirstFrameDrawsOnlyItAndTheSecondPreparesTheRestWhileTimeStandsStill) {
  const auto frames = launchOf(true);
  EXPECT_EQ(frames[0].time, 0.0f);
  EXPECT_TRUE(frames[0].dropsHidden);
  EXPECT_EQ(frames[1].time, 0.0f) << "the preparing frame's picture must be the first one's";
  EXPECT_FALSE(frames[1].dropsHidden);
  EXPECT_TRUE(frames[1].clockStarts);
  EXPECT_FALSE(frames[0].over);
  EXPECT_TRUE(frames[1].over) << "idle work may start once the preparing frame is shown";
  for (std::size_t i = 2; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].time, 0.05f);
    EXPECT_FALSE(frames[i].dropsHidden);
    EXPECT_FALSE(frames[i].clockStarts);
  }
}

TEST(LaunchFrames, WithoutACoverTheFirstFrameDrawsEverythingAndOnlyItIsHeld) {
  const auto frames = launchOf(false);
  EXPECT_EQ(frames[0].time, 0.0f);
  for (const Frame& f : frames) {
    EXPECT_FALSE(f.dropsHidden);
    EXPECT_FALSE(f.clockStarts);
    EXPECT_TRUE(f.over) << "the first frame drew everything";
  }
  for (std::size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i].time, 0.05f);
}

}  // namespace

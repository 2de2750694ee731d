/*
 * Checks how app events reach their listeners and how the frame pacer turns real time into frame
 * times. The pacer tests really sleep, so measured times are given lower bounds alone: a busy
 * machine can run late without failing them.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <thread>
#include <vector>

#include "platform/window/app_events.h"
#include "platform/window/frame_pacer.h"

namespace {

using engine::AppEvent;
using engine::AppEvents;

TEST(AppEvents, ListenersHearEveryEventAndMayLeaveWhileTheyRun) {
  AppEvents events;
  std::vector<int> heard;
  int second = 0;
  // `first` is captured by reference and read when an event is raised, by which time it has its
  // value.
  const int first = events.addListener([&](AppEvent e) {
    heard.push_back(static_cast<int>(e));
    events.removeListener(first);
  });
  second = events.addListener([&](AppEvent e) { heard.push_back(10 + static_cast<int>(e)); });
  events.raise(AppEvent::FocusLost);
  events.raise(AppEvent::Minimised);
  // FocusLost gives 0 and 10 + 0. The first listener left during that call without costing the
  // second its turn, so Minimised (2) adds just 12.
  EXPECT_EQ(heard, (std::vector<int>{0, 10, 12}));
  EXPECT_FALSE(events.focused());
  EXPECT_TRUE(events.minimised());
  events.removeListener(second);
  events.raise(AppEvent::Restored);
  events.raise(AppEvent::FocusGained);
  // With no listener left, the focus and minimise states still follow the events.
  EXPECT_EQ(heard.size(), 3u);
  EXPECT_TRUE(events.focused());
  EXPECT_FALSE(events.minimised());
}

TEST(FramePacer, ClampsTheFrameTimeAfterAStallAndCanDropIt) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0);
  engine::window::FramePacer pacer(60.0f, false);
  EXPECT_FLOAT_EQ(pacer.beginFrame(), 1.0f / 60.0f) << "the first frame is one target frame";
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_FLOAT_EQ(pacer.beginFrame(), engine::window::FramePacer::kMaxDelta);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  pacer.resetClock();
  EXPECT_FLOAT_EQ(pacer.beginFrame(), 1.0f / 60.0f);
  // Idling while minimised sleeps, and the sleep is no game time either.
  const auto before = std::chrono::steady_clock::now();
  pacer.idle(0.12f);
  // 10 ms of leeway below the 120 ms asked for.
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(110));
  EXPECT_FLOAT_EQ(pacer.beginFrame(), 1.0f / 60.0f);
}

TEST(FramePacer, LimitsToTheTargetRate) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0);
  engine::window::FramePacer pacer(50.0f, true);
  (void)pacer.beginFrame();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) {
    (void)pacer.beginFrame();
    pacer.endFrame();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // 5 * 20 ms is 100 ms; the bound is 75 ms.
  EXPECT_GE(seconds, 5 * 0.015) << "five frames at 50 per second take about a tenth of a second";
}

}  // namespace

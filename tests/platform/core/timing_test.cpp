/*
 * Checks the work a scene does over time: delayed calls and messages found by method name,
 * coroutine routines, and tasks posted from other threads, along with the random numbers and
 * noise. The tests pass their own frame lengths to scene.frame(), so moments are measured in
 * frames and not by the real clock. Target and Runner write down what reaches them as text, partly
 * with the frame number. Delayed calls and waitSeconds follow the scaled clock and stand still at
 * time scale 0, waitRealSeconds does not, and posted tasks run within the next frame.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/core/random.h"
#include "platform/core/scene.h"

namespace {

using engine::ComponentOf;
using engine::MethodTable;
using engine::Routine;
using engine::Scene;

class Target : public ComponentOf<Target> {
 public:
  std::vector<std::string> calls;
  void Ping() { calls.push_back("Ping@" + std::to_string(time().frameCount)); }
  void Say(const std::string& s) { calls.push_back("Say:" + s); }
  // invoke() and sendMessage() find methods through this table, so a method not listed here cannot
  // be called by name. The table is static: built on first use, shared by all instances, and valid
  // for as long as the returned reference is needed.
  const MethodTable& methods() const override {
    static const MethodTable t = MethodTable::of<Target>({{"Ping", &Target::Ping}, {"Say", &Target::Say}});
    return t;
  }
};

TEST(DelayedCalls, RunOnGameTimeNeverInTheSchedulingFrameAndStopAtTimeScaleZero) {
  Scene scene;
  auto* t = scene.createNode("T")->addComponent<Target>();
  scene.start();
  t->invoke("Ping", 0.0f);
  // Even with no delay and a frame of zero length, the call waits for a frame; "Ping@1" shows it
  // did not run inside invoke(), when the count was still 0.
  scene.frame(0.0f);
  EXPECT_EQ(t->calls, std::vector<std::string>{"Ping@1"});

  t->calls.clear();
  t->invoke("Ping", 0.5f);
  scene.setTimeScale(0.0f);
  // Two seconds of frames, four times the delay, yet none of it counts at scale 0.
  for (int i = 0; i < 120; ++i) scene.frame(1.0f / 60.0f);
  EXPECT_TRUE(t->calls.empty()) << "a paused game clock holds delayed calls";
  EXPECT_TRUE(t->isInvoking("Ping"));
  scene.setTimeScale(1.0f);
  // 29 frames of 1/60 come to about 0.483 seconds, just short of 0.5. The 30th should reach it,
  // but the float sum may fall slightly under, so a 31st is allowed; the size of 1 then also shows
  // that the call does not repeat.
  for (int i = 0; i < 29; ++i) scene.frame(1.0f / 60.0f);
  EXPECT_TRUE(t->calls.empty());
  scene.frame(1.0f / 60.0f);
  scene.frame(1.0f / 60.0f);
  EXPECT_EQ(t->calls.size(), 1u);

  t->calls.clear();
  t->invoke("Ping", 0.1f);
  t->cancelInvoke("Ping");
  for (int i = 0; i < 20; ++i) scene.frame(1.0f / 60.0f);
  EXPECT_TRUE(t->calls.empty());
}

TEST(Messages, ByNameWithOptionalArgument) {
  Scene scene;
  auto* t = scene.createNode("GameManager")->addComponent<Target>();
  scene.start();
  const std::string arg = "hello";
  EXPECT_TRUE(scene.sendMessage("GameManager", "Say", &arg));
  // The argument is passed as a pointer and may be left out; Say then receives an empty string.
  // The result is true only when both the node and the method were found.
  EXPECT_TRUE(scene.sendMessage("GameManager", "Say"));
  EXPECT_FALSE(scene.sendMessage("GameManager", "Nope"));
  EXPECT_FALSE(scene.sendMessage("Nobody", "Say"));
  EXPECT_EQ(t->calls, (std::vector<std::string>{"Say:hello", "Say:"}));
}

// The shape engine::until() waits on: done() says when to resume and result() becomes the value of
// the co_await. Its fields need no lock here because the test changes them on the main thread.
struct Flag {
  bool isDone = false;
  int value = 0;
  bool done() const { return isDone; }
  int result() const { return value; }
};

class Runner : public ComponentOf<Runner> {
 public:
  std::vector<std::string> log;
  std::thread::id mainThread = std::this_thread::get_id();
  bool onMain = true;
  Routine Child() {
    log.push_back("child");
    co_await engine::nextFrame();
    log.push_back("child-end");
  }
  // The flag is taken by value, so the suspended routine owns a share of it. A reference could
  // dangle once the caller's variable is gone.
  Routine Body(std::shared_ptr<Flag> flag) {
    log.push_back("begin@" + std::to_string(time().frameCount));
    co_await engine::nextFrame();
    log.push_back("next@" + std::to_string(time().frameCount));
    co_await engine::waitSeconds(0.1f);
    log.push_back("game@" + std::to_string(time().frameCount));
    co_await engine::waitRealSeconds(0.1f);
    log.push_back("real@" + std::to_string(time().frameCount));
    // Awaiting another routine runs it to its end before this one goes on, so "child-end" comes
    // before the wait for the flag.
    co_await Child();
    const int v = co_await engine::until(flag);
    onMain = onMain && std::this_thread::get_id() == mainThread;
    log.push_back("op=" + std::to_string(v));
  }
};

TEST(Routines, ResumeOnTheMainThreadByConditionAndDieWithTheirOwner) {
  Scene scene;
  auto* r = scene.createNode("R")->addComponent<Runner>();
  scene.start();
  auto flag = std::make_shared<Flag>();
  r->startRoutine(r->Body(flag));
  EXPECT_EQ(r->log, std::vector<std::string>{"begin@0"}) << "runs at once up to its first wait";
  scene.frame(0.05f);
  EXPECT_EQ(r->log.back(), "next@1");
  scene.setTimeScale(0.0f);
  for (int i = 0; i < 20; ++i) scene.frame(0.05f);
  EXPECT_EQ(r->log.back(), "next@1") << "game-time waits stand still at time scale 0";
  scene.setTimeScale(1.0f);
  // Half a second in ten frames covers the 0.1 of game time, the 0.1 of real time and the child's
  // one frame. The routine then stops at until(), because the flag is not done.
  for (int i = 0; i < 10; ++i) scene.frame(0.05f);
  EXPECT_EQ(r->log.back(), "child-end");

  // The operation completes on another thread, handed over through the main-thread queue.
  std::thread worker([&] { scene.mainThread().post([flag] { flag->value = 7, flag->isDone = true; }); });
  // Joining first makes sure the task is in the queue. One frame is then enough to run it and to
  // resume the routine with 7.
  worker.join();
  scene.frame(0.01f);
  EXPECT_EQ(r->log.back(), "op=7");
  EXPECT_TRUE(r->onMain);
  EXPECT_EQ(scene.routines().running(), 0u);

  // A routine dies with its owner.
  auto never = std::make_shared<Flag>();
  r->startRoutine(r->Body(never));
  EXPECT_EQ(scene.routines().running(), 1u);
  scene.destroy(&r->node());
  // The node and its Runner go away in these frames, so r must not be used afterwards; only the
  // scene is asked how many routines still run.
  scene.frame(0.01f);
  scene.frame(0.01f);
  EXPECT_EQ(scene.routines().running(), 0u);
}

TEST(MainThreadQueue, TasksFromManyThreadsRunInOrderPerThreadAtTheNextFrame) {
  Scene scene;
  scene.start();
  // Needs no lock: the worker threads only post, and the tasks that write to it run on the main
  // thread during the frame.
  std::vector<int> seen;
  // Holds the threads until all are created, so that their posts really compete.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < 100; ++i) scene.mainThread().post([&seen, t, i] { seen.push_back(t * 1000 + i); });
    });
  go = true;
  for (auto& th : threads) th.join();
  EXPECT_TRUE(seen.empty()) << "nothing runs on the posting thread";
  scene.frame(0.01f);
  ASSERT_EQ(seen.size(), 400u);
  // Each value is thread * 1000 + index, so 2005 is item 5 of thread 2. Order is required only
  // within a thread, and -1 lets item 0 pass the strict comparison.
  std::vector<int> last(4, -1);
  for (int v : seen) {
    EXPECT_GT(v % 1000, last[static_cast<std::size_t>(v / 1000)]);
    last[static_cast<std::size_t>(v / 1000)] = v % 1000;
  }
}

TEST(Random, RangesBallAndNoise) {
  engine::Random a(42), b(42);
  for (int i = 0; i < 1000; ++i) {
    // The upper bound is left out, so the values run from 0 to 3. An empty range such as (3, 3)
    // gives its lower bound.
    const int v = a.range(0, 4);
    EXPECT_EQ(v, b.range(0, 4)) << "the same seed gives the same run";
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 4);
    const glm::vec3 p = a.insideUnitSphere();
    // The result is dropped on purpose: b must use up the same draws as a, or the next comparison
    // would fail.
    b.insideUnitSphere();
    EXPECT_LE(glm::length(p), 1.0f + 1e-6f);
  }
  EXPECT_EQ(a.range(3, 3), 3);
  // Each starts at the opposite end of the range, so the samples pull them apart to the true
  // extremes.
  float lo = 1, hi = 0;
  for (int i = 0; i < 2000; ++i) {
    const float n = engine::perlinNoise(i * 0.137f, 0.5f + i * 0.011f);
    lo = std::min(lo, n);
    hi = std::max(hi, n);
  }
  EXPECT_GE(lo, 0.0f);
  EXPECT_LE(hi, 1.0f);
  EXPECT_GT(hi - lo, 0.4f) << "noise should span a good part of [0, 1]";
  EXPECT_FLOAT_EQ(engine::perlinNoise(3.0f, 7.0f), 0.5f) << "integer lattice points are 0 before scaling";
}

}  // namespace

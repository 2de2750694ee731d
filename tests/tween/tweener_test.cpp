// The registry: its walk while callbacks add and remove tweens, its scene object, and its place
// in the frame.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "tween/simple_tweener.h"

namespace {

using Varnel::SimpleTween::Easing;
using Varnel::SimpleTween::SimpleTweener;
using Varnel::SimpleTween::TweenPtr;

// A tween slot that counts how often its tween wrote a value.
struct Slot {
  float value = 0.0f;
  // Already 1 when add() returns, because creating a tween writes its start value; n steps
  // therefore leave it at n + 1.
  int writes = 0;
  int callbacks = 0;
  // Kept after the tween has left the registry, so tests can still ask it for IsComplete or try to
  // remove it again.
  TweenPtr tween;
};

// Each test gets its own scene and drives the walk with pass(). Tweens from add() are linear and
// run from the slot's value to 1, so with a one-second duration the value equals the seconds
// stepped.
class TweenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::init(true);
    scene.start();
  }
  TweenPtr add(Slot& s, float duration) {
    // The lambdas hold a reference to the slot, so it must not move while its tween can still be
    // stepped. The setter first runs inside this call, before s.tween is assigned.
    s.tween = SimpleTweener::AddTween<float>(
        scene, [&s] { return s.value; },
        [&s](float v) {
          s.value = v;
          ++s.writes;
        },
        1.0f, duration);
    s.tween->Ease(Easing::EaseLinear);
    return s.tween;
  }
  void pass(float dT) { SimpleTweener::Find(scene)->Advance(dT, dT); }

  engine::Scene scene;
};

// Named from the view of the tween whose callback does the removing: Older was registered before
// it and already stepped in this pass, Newer comes after it and is still to be stepped.
enum class Victim { Self, Older, Newer, OlderAndNewer };

const char* victimText(Victim victim) {
  // Indexed by the enumerator's value, so the order must follow Victim. The texts also become test
  // names and may hold only letters, digits and underscores.
  static constexpr const char* kNames[] = {"Self", "Older", "Newer", "OlderAndNewer"};
  return kNames[static_cast<int>(victim)];
}
void PrintTo(Victim victim, std::ostream* os) { *os << victimText(victim); }
std::string victimName(const ::testing::TestParamInfo<Victim>& victim) { return victimText(victim.param); }

class RemovalFromCallback : public TweenerTest, public ::testing::WithParamInterface<Victim> {};

// Four tweens; the second completes on the first pass and its callback removes someone. The
// others are each stepped exactly once per pass, unless removed before the walk reached them.
TEST_P(RemovalFromCallback, NeverSkipsRepeatsOrDropsAnother) {
  // A fixed array, not a growing vector, because each tween refers to its slot by address.
  std::array<Slot, 4> s;
  add(s[0], 1.0f);
  add(s[1], 0.1f);
  add(s[2], 1.0f);
  add(s[3], 1.0f);
  const Victim victim = GetParam();
  s[1].tween->OnCompleted([&] {
    ++s[1].callbacks;
    // At this point the tween is still registered, so Self removes an entry the walk is standing
    // on, and completion afterwards must not take out a neighbour in its place.
    if (victim == Victim::Self) SimpleTweener::RemoveTween(scene, s[1].tween);
    if (victim == Victim::Older || victim == Victim::OlderAndNewer) SimpleTweener::RemoveTween(scene, s[0].tween);
    if (victim == Victim::Newer || victim == Victim::OlderAndNewer) SimpleTweener::RemoveTween(scene, s[2].tween);
  });
  // The second pass exposes damage from the first: a skipped entry would have too few writes and a
  // repeated one too many.
  pass(0.1f);
  pass(0.1f);

  const bool olderRemoved = victim == Victim::Older || victim == Victim::OlderAndNewer;
  const bool newerRemoved = victim == Victim::Newer || victim == Victim::OlderAndNewer;
  // Untouched tweens have three writes, the start and two steps. The older victim got its first
  // step before the callback and keeps two; the newer one has only its start.
  EXPECT_EQ(s[0].writes, olderRemoved ? 2 : 3) << "stepped in the first pass, before its removal";
  EXPECT_EQ(s[1].writes, 2);
  EXPECT_EQ(s[1].callbacks, 1);
  EXPECT_EQ(s[2].writes, newerRemoved ? 1 : 3) << "removed before the walk reached it: never stepped";
  EXPECT_EQ(s[3].writes, 3);
  EXPECT_FLOAT_EQ(s[3].value, 0.2f);
  // Of four tweens the second is gone in every case, which leaves three less the victims: 3, 2, 2
  // and 1 in the order of the parameters.
  EXPECT_EQ(SimpleTweener::Find(scene)->activeTweens, 3 - int(olderRemoved) - int(newerRemoved));
}

INSTANTIATE_TEST_SUITE_P(Victims, RemovalFromCallback,
                         ::testing::Values(Victim::Self, Victim::Older, Victim::Newer, Victim::OlderAndNewer),
                         victimName);

TEST_F(TweenerTest, SeveralCompletionsInOnePassEachRunOnceInOrder) {
  std::array<Slot, 5> s;
  std::vector<int> order;
  for (int i = 0; i < 5; ++i) {
    // Short and long tweens alternate, so each completion has a surviving neighbour that a faulty
    // removal would skip.
    add(s[i], i % 2 == 0 ? 0.1f : 1.0f);
    // The index is captured by value because the loop variable is gone by the time the callback
    // runs.
    s[i].tween->OnCompleted([&order, i] { order.push_back(i); });
  }
  pass(0.1f);
  pass(0.1f);
  // The second pass adds nothing to the list, so no completion ran twice.
  EXPECT_EQ(order, (std::vector<int>{0, 2, 4}));
  EXPECT_EQ(s[1].writes, 3);
  EXPECT_EQ(s[3].writes, 3);
  EXPECT_EQ(SimpleTweener::Find(scene)->registeredCount(), 2u);
}

// The walk has to look at the registry's current end, not at a count taken when it began, or a
// follow-up tween would sit on its start value for a frame.
TEST_F(TweenerTest, ATweenAddedByACallbackIsSteppedInTheSameFrame) {
  Slot first, second, chained;
  add(first, 0.1f);
  add(second, 1.0f);
  first.tween->OnCompleted([&] {
    // As a screen's show does inside a hide's completion: cancel, then start anew.
    SimpleTweener::RemoveTween(scene, first.tween);
    add(chained, 1.0f);
  });
  pass(0.25f);
  EXPECT_EQ(chained.writes, 2) << "the start value, then one step in the same pass";
  EXPECT_FLOAT_EQ(chained.value, 0.25f) << "stepped with the same frame time";
  // Second was registered before chained and still gets exactly one step, although the callback
  // both removed and added an entry ahead of it.
  EXPECT_EQ(second.writes, 2);
  pass(0.25f);
  EXPECT_EQ(chained.writes, 3);
  EXPECT_EQ(second.writes, 3);
}

// Growth during a setter is a different moment from growth during a completion callback: the
// spawner's own step is still under way and it stays registered afterwards.
TEST_F(TweenerTest, ATweenAddedByASetterIsReachedAfterTheOlderOnes) {
  Slot spawner, spawned, older;
  add(older, 1.0f);
  bool spawnedOnce = false;
  spawner.tween = SimpleTweener::AddTween<float>(
      scene, [] { return 0.0f; },
      [&](float v) {
        ++spawner.writes;
        // The start value 0 is written while the spawner is being created, so v > 0 holds the
        // spawn back until a real step; the flag keeps later steps from adding more.
        if (v > 0.0f && !spawnedOnce) {
          spawnedOnce = true;
          add(spawned, 1.0f);
        }
      },
      1.0f, 1.0f);
  pass(0.5f);
  EXPECT_EQ(spawned.writes, 2);
  EXPECT_FLOAT_EQ(spawned.value, 0.5f);
  EXPECT_EQ(older.writes, 2);
}

TEST_F(TweenerTest, RemovedTweenKeepsItsLastValueAndNeverCallsBack) {
  Slot s;
  add(s, 1.0f);
  s.tween->OnCompleted([&] { ++s.callbacks; });
  pass(0.5f);
  SimpleTweener::RemoveTween(scene, s.tween);
  // Two more seconds, well past the one-second duration, so a tween still being stepped would have
  // finished and called back.
  for (int i = 0; i < 4; ++i) pass(0.5f);
  EXPECT_EQ(s.value, 0.5f);
  EXPECT_EQ(s.writes, 2);
  EXPECT_EQ(s.callbacks, 0);
  // Removal is not completion: code that holds the handle can tell a cancelled tween from a
  // finished one.
  EXPECT_FALSE(s.tween->IsComplete());
}

// The last step writes the end value first and runs the callback after it, so registration has to
// be checked again between the two.
TEST_F(TweenerTest, ASetterThatRemovesItsOwnTweenOnTheLastStepCancelsTheCallback) {
  Slot s;
  int callbacks = 0;
  s.tween = SimpleTweener::AddTween<float>(
      scene, [] { return 0.0f; },
      [&](float v) {
        // False for the start write of 0, which happens before s.tween has been assigned.
        if (v >= 1.0f) SimpleTweener::RemoveTween(scene, s.tween);
      },
      1.0f, 0.1f);
  s.tween->OnCompleted([&] { ++callbacks; });
  pass(0.1f);
  EXPECT_EQ(callbacks, 0);
  EXPECT_EQ(SimpleTweener::Find(scene)->registeredCount(), 0u);
}

TEST_F(TweenerTest, RemovingNothingAFinishedTweenOrBeforeAnyTweenIsHarmless) {
  // Has to come before the first add(), since only then can the test show that removal leaves the
  // scene without a tweener.
  SimpleTweener::RemoveTween(scene, nullptr);
  EXPECT_EQ(SimpleTweener::Find(scene), nullptr);
  EXPECT_EQ(scene.findNode("TweenHandler"), nullptr) << "removing never creates the tweener";

  Slot done, running;
  add(done, 0.1f);
  add(running, 1.0f);
  pass(0.1f);
  ASSERT_TRUE(done.tween->IsComplete());
  // The tween left the registry on completion, so this and the repeat find no entry; the running
  // tween must not be taken out in its stead.
  SimpleTweener::RemoveTween(scene, done.tween);
  SimpleTweener::RemoveTween(scene, done.tween);
  SimpleTweener::RemoveTween(scene, nullptr);
  pass(0.1f);
  EXPECT_EQ(running.writes, 3);
  EXPECT_EQ(SimpleTweener::Find(scene)->registeredCount(), 1u);
}

// The assignment replaces the very callable that is executing, so running it must not depend on
// the tween's stored copy staying in place.
TEST_F(TweenerTest, ACallbackMayReplaceItsOwnCallbackWhileItRuns) {
  Slot s;
  add(s, 0.1f);
  int firstRuns = 0;
  bool replacementRan = false;
  s.tween->OnCompleted([&] {
    ++firstRuns;
    s.tween->OnCompleted([&] { replacementRan = true; });
  });
  pass(0.1f);
  EXPECT_EQ(firstRuns, 1);
  EXPECT_FALSE(replacementRan) << "a callback runs only once, on completion";
  // The replacement is kept by the tween but not called, as completion has already been reached.
  ASSERT_TRUE(s.tween->callback());
}

// The callback pulls the tweener out from under its own walk. After it returns the walk has to
// notice this and stop, even though later is still in the old registry.
TEST_F(TweenerTest, ACallbackThatDestroysTheHandlerEndsThePass) {
  Slot first, later, replacement;
  add(first, 0.1f);
  add(later, 1.0f);
  first.tween->OnCompleted([&] {
    scene.destroy(scene.findNode("TweenHandler"));
    SimpleTweener::RemoveTween(scene, later.tween);  // no live tweener: nothing happens
    // With the old handler gone this creates a second one with its own registry, while the first
    // one's pass is still on the call stack.
    add(replacement, 1.0f);
  });
  SimpleTweener* old = SimpleTweener::Find(scene);
  pass(0.1f);
  EXPECT_EQ(later.writes, 1) << "a destroyed tweener steps nothing more";
  // Shows that the RemoveTween call in the callback did not reach the old registry. The old
  // pointer is read only before the next scene.frame.
  EXPECT_TRUE(old->isRegistered(later.tween.get()));
  ASSERT_NE(SimpleTweener::Find(scene), old);
  EXPECT_EQ(SimpleTweener::Find(scene)->registeredCount(), 1u);
  scene.frame(0.0625f);
  EXPECT_EQ(later.writes, 1);
  // The start value plus the step from scene.frame: the pass on the old tweener did not step the
  // new one.
  EXPECT_EQ(replacement.writes, 2);
}

// Records the value of a tweened property when its own frame step runs.
class Probe : public engine::ComponentOf<Probe> {
 public:
  // Keeps a plain pointer that it does not own, so the watched float has to stay valid for as long
  // as frames run.
  Probe(const float* watched, int order) : watched_(watched), order_(order) {}
  void Update() override { seen.push_back(*watched_); }
  // Decides where in the frame Update takes its sample, and so whether it sees the value before or
  // after the tweens' step.
  [[nodiscard]] int executionOrder() const override { return order_; }
  std::vector<float> seen;

 private:
  const float* watched_;
  int order_;
};

// Two probes watch one value at different places in the frame. A linear one-second tween adds
// 0.0625 per frame, so the probe before the tweener lags one frame behind the probe after it.
TEST(TweenHandler, IsCreatedOnFirstUseAndStepsAfterOrdinaryComponentsBeforeFollowers) {
  engine::log::init(true);
  engine::Scene scene;
  Slot s;
  auto* ordinary = scene.createNode("Ordinary")->addComponent<Probe>(&s.value, engine::order::kDefault);
  scene.start();
  EXPECT_EQ(scene.findNode("TweenHandler"), nullptr);

  s.tween = SimpleTweener::AddTween<float>(scene, [&] { return s.value; }, [&](float v) { s.value = v; }, 1.0f, 1.0f);
  s.tween->Ease(Easing::EaseLinear);
  engine::Node* handler = scene.findNode("TweenHandler");
  ASSERT_NE(handler, nullptr);
  SimpleTweener* tweener = handler->getComponent<SimpleTweener>();
  ASSERT_NE(tweener, nullptr);
  EXPECT_EQ(tweener, SimpleTweener::Find(scene));
  EXPECT_EQ(tweener->executionOrder(), engine::order::kTweens);
  auto* follower = scene.createNode("Follower")->addComponent<Probe>(&s.value, engine::order::kFollowers);

  scene.frame(0.0625f);
  scene.frame(0.0625f);
  EXPECT_EQ(ordinary->seen, (std::vector<float>{0.0f, 0.0625f})) << "ordinary steps see last frame's value";
  EXPECT_EQ(follower->seen, (std::vector<float>{0.0625f, 0.125f})) << "followers see this frame's value";
  EXPECT_EQ(tweener->activeTweens, 1);

  Slot other;
  // A second AddTween must find the existing tweener instead of creating another handler node.
  SimpleTweener::AddTween<float>(scene, [&] { return other.value; }, [&](float v) { other.value = v; }, 1.0f, 1.0f);
  EXPECT_EQ(scene.findComponents<SimpleTweener>().size(), 1u) << "one tweener per scene";
}

TEST(TweenHandler, IsRecreatedEmptyAfterItsObjectWasDestroyed) {
  engine::log::init(true);
  engine::Scene scene;
  scene.start();
  Slot old;
  old.tween = SimpleTweener::AddTween<float>(scene, [&] { return old.value; }, [&](float v) {
    old.value = v;
    ++old.writes;
  }, 1.0f, 1.0f);
  scene.frame(0.0625f);
  ASSERT_EQ(old.writes, 2);

  scene.destroy(scene.findNode("TweenHandler"));
  EXPECT_EQ(SimpleTweener::Find(scene), nullptr) << "a destroyed tweener counts as absent at once";
  SimpleTweener::RemoveTween(scene, old.tween);  // nothing to remove from: a no-op
  // Runs a whole frame without a tweener to show that neither the removal nor the frame brings one
  // back.
  scene.frame(0.0625f);
  EXPECT_EQ(scene.findNode("TweenHandler"), nullptr);
  EXPECT_EQ(old.writes, 2);

  Slot fresh;
  fresh.tween = SimpleTweener::AddTween<float>(scene, [&] { return fresh.value; }, [&](float v) {
    fresh.value = v;
    ++fresh.writes;
  }, 1.0f, 1.0f);
  SimpleTweener* second = SimpleTweener::Find(scene);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(scene.findNode("TweenHandler"), &second->node());
  EXPECT_EQ(second->registeredCount(), 1u) << "the new registry starts empty";
  EXPECT_FALSE(second->isRegistered(old.tween.get()));
  for (int i = 0; i < 3; ++i) scene.frame(0.0625f);
  // The start value and three frames.
  EXPECT_EQ(fresh.writes, 4);
  EXPECT_EQ(old.writes, 2) << "the old registry's tweens never run again";
}

TEST(TweenHandler, EachSceneHasItsOwnRegistry) {
  engine::log::init(true);
  engine::Scene a, b;
  a.start();
  b.start();
  Slot inA, inB;
  inA.tween = SimpleTweener::AddTween<float>(a, [&] { return inA.value; }, [&](float v) { inA.value = v; }, 1.0f, 1.0f);
  inB.tween = SimpleTweener::AddTween<float>(b, [&] { return inB.value; }, [&](float v) { inB.value = v; }, 1.0f, 1.0f);
  ASSERT_NE(SimpleTweener::Find(a), SimpleTweener::Find(b));
  // The lookup is by tween within the given scene's registry, so the tween goes on running in a,
  // as the count of 1 below confirms.
  SimpleTweener::RemoveTween(b, inA.tween);  // not b's tween: a no-op
  // Only a is advanced, so any change in inB would mean that the scenes share state.
  a.frame(0.0625f);
  EXPECT_GT(inA.value, 0.0f);
  EXPECT_EQ(inB.value, 0.0f);
  EXPECT_EQ(SimpleTweener::Find(a)->registeredCount(), 1u);
}

// Frames of 0.0625 s are exact in binary, so eight of them make exactly the 0.5 s duration and the
// values can be compared for equality.
TEST(TweenHandler, ScaledTweensHoldAtTimeScaleZeroWhileRealTimeTweensFinish) {
  engine::log::init(true);
  engine::Scene scene;
  scene.start();
  Slot scaled, real, realDelayed;
  int realCallbacks = 0;
  auto make = [&](Slot& s) {
    s.tween = SimpleTweener::AddTween<float>(scene, [&s] { return s.value; }, [&s](float v) {
      s.value = v;
      ++s.writes;
    }, 1.0f, 0.5f);
    s.tween->Ease(Easing::EaseLinear);
  };
  make(scaled);
  make(real);
  make(realDelayed);
  real.tween->UseRealTime(true).OnCompleted([&] { ++realCallbacks; });
  realDelayed.tween->UseRealTime(true).Delay(0.25f);
  scene.setTimeScale(0.0f);

  // A quarter second of real time takes real half way and uses up the 0.25 s delay exactly, which
  // leaves realDelayed on its start value.
  for (int i = 0; i < 4; ++i) scene.frame(0.0625f);
  EXPECT_EQ(real.value, 0.5f);
  EXPECT_EQ(realDelayed.value, 0.0f) << "a real-time delay counts in real time too";
  for (int i = 0; i < 4; ++i) scene.frame(0.0625f);  // half a second of real time in all
  EXPECT_EQ(real.value, 1.0f);
  EXPECT_EQ(realCallbacks, 1);
  EXPECT_EQ(realDelayed.value, 0.5f);
  EXPECT_EQ(scaled.value, 0.0f) << "scaled time stands still";

  for (int i = 0; i < 100; ++i) scene.frame(0.0625f);
  EXPECT_EQ(scaled.value, 0.0f);
  EXPECT_FALSE(scaled.tween->IsComplete());

  scene.setTimeScale(1.0f);
  // The frames at time scale 0 counted for nothing, so the scaled tween still needs its full 0.5
  // s.
  for (int i = 0; i < 8; ++i) scene.frame(0.0625f);
  EXPECT_EQ(scaled.value, 1.0f);
}

}  // namespace

namespace {

using Varnel::SimpleTween::Callback;
using Varnel::SimpleTween::Setter;

// The delegates behave as std::function did: empty from nothing, from nullptr, from a null
// function pointer or an empty std::function; copies call the same thing; what a large callable
// holds lives as long as the last delegate holding it.
TEST(Delegates, BehaveAsStdFunction) {
  EXPECT_FALSE(Callback());
  EXPECT_FALSE(Callback(nullptr));
  void (*none)() = nullptr;
  EXPECT_FALSE(Callback(none));
  EXPECT_FALSE(Callback(std::function<void()>()));
  // Calling an empty delegate throws the standard exception, as an empty std::function does.
  EXPECT_THROW(Callback()(), std::bad_function_call);

  auto held = std::make_shared<int>(0);
  std::array<int, 32> padding{};  // too big to sit inside: the pooled path
  Callback big = [held, padding] { *held += 1 + padding[0]; };
  Callback small = [held] { *held += 10; };
  Callback copy = big;
  Callback moved = std::move(small);
  EXPECT_FALSE(small);  // NOLINT(bugprone-use-after-move): a moved-from delegate is empty
  big();
  copy();
  moved();
  // 1 from big, 1 from its copy and 10 from moved; padding[0] is 0 and adds nothing.
  EXPECT_EQ(*held, 12);
  // One count for held itself and one each for big, copy and moved; small gave its capture up when
  // it was moved from.
  EXPECT_EQ(held.use_count(), 4);
  big = nullptr;
  copy = moved;  // the pooled callable's block goes back; the small one is copied in
  // Clearing big drops one. Assigning to copy releases its old capture and takes a new one, so
  // that line leaves the count unchanged.
  EXPECT_EQ(held.use_count(), 3);
  moved = Callback();
  copy = Callback();
  EXPECT_EQ(held.use_count(), 1) << "every captured copy was destroyed";

  float last = 0.0f;
  Setter<float> set = [&last](float v) { last = v; };
  // The copy holds the same reference to last, so calling it changes the original variable.
  Setter<float> again = set;
  again(2.5f);
  EXPECT_FLOAT_EQ(last, 2.5f);
}

}  // namespace

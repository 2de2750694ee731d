// Starting a tween allocates nothing once the block pool has warmed up: not the tween, not a
// setter holding a handle, not a completion action holding another one; nor does starting a
// routine.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "support/allocation_counter.h"
#include "tween/handle_tweens.h"
#include "tween/simple_tweener.h"

namespace {

using Varnel::SimpleTween::Callback;
using Varnel::SimpleTween::Color;
using Varnel::SimpleTween::SimpleTweener;

struct Target : engine::ComponentOf<Target> {
  float alpha = 0.0f;
  int count = 0;
  [[nodiscard]] std::string_view typeName() const override { return "Target"; }
};

TEST(TweenAllocations, StartingTweensAllocatesNothingOnceThePoolIsWarm) {
  engine::log::init(true);
  engine::Scene scene;
  auto* target = scene.createNode("Target")->addComponent<Target>();
  scene.start();
  engine::Handle<Target> handle(target);
  int completed = 0;
  // A screen's worth of tweens of every kind; the completion action wraps another, as a screen
  // transition's does.
  auto startBatch = [&] {
    Callback inner = [&completed, handle] {
      if (handle) ++completed;
    };
    Varnel::SimpleTween::TweenFloatField(scene, handle, &Target::alpha, 1.0f, 0.05f)
        ->OnCompleted([handle, inner] { inner(); });
    SimpleTweener::AddTween<int>(
        scene, [handle] { return handle ? handle->count : 0; }, [handle](int v) { if (handle) handle->count = v; },
        100, 0.05f);
    Varnel::SimpleTween::TweenLocalScale(scene, target->node(), glm::vec3(2.0f), 0.05f);
    SimpleTweener::AddTween<Color>(scene, [] { return Color(0.0f); }, [handle](Color) {}, Color(1.0f), 0.05f)
        ->UseRealTime(true);
  };
  for (int round = 0; round < 3; ++round) {
    startBatch();
    for (int f = 0; f < 10; ++f) scene.frame(1.0f / 60.0f);
  }
  const int before = completed;
  const long allocations = allocationCount();
  for (int round = 0; round < 20; ++round) {
    startBatch();
    for (int f = 0; f < 10; ++f) scene.frame(1.0f / 60.0f);
  }
  EXPECT_EQ(allocationCount() - allocations, 0) << "starting and running warmed-up tweens allocated";
  EXPECT_EQ(completed - before, 20) << "every batch's fade ran its nested completion action";
  EXPECT_FLOAT_EQ(target->alpha, 1.0f);
  EXPECT_EQ(target->count, 100);
}

// Waits a frame and a little game time, as a music fade does.
engine::Routine pause(int& finished) {
  co_await engine::nextFrame();
  co_await engine::waitSeconds(0.05f);
  ++finished;
}

TEST(RoutineAllocations, StartingRoutinesAllocatesNothingOnceThePoolIsWarm) {
  engine::log::init(true);
  engine::Scene scene;
  auto* owner = scene.createNode("Owner")->addComponent<Target>();
  scene.start();
  int finished = 0;
  auto round = [&] {
    owner->startRoutine(pause(finished));
    owner->startRoutine(pause(finished));
    for (int f = 0; f < 6; ++f) scene.frame(1.0f / 60.0f);
  };
  for (int i = 0; i < 3; ++i) round();
  const long allocations = allocationCount();
  for (int i = 0; i < 20; ++i) round();
  EXPECT_EQ(allocationCount() - allocations, 0) << "starting and running warmed-up routines allocated";
  EXPECT_EQ(finished, 46) << "every routine ran to its end";
}

}  // namespace

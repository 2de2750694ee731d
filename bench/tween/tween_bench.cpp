// Cost of the tweener's per-frame pass over 50 live tweens of every kind, and the heap
// allocations it makes: none in steady state, nor, once the block pool has warmed up, in creating
// tweens.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "support/allocation_counter.h"
#include "tween/simple_tweener.h"

namespace {

using Varnel::SimpleTween::Color;
using Varnel::SimpleTween::Easing;
using Varnel::SimpleTween::SimpleTweener;

constexpr int kTweens = 50;
constexpr float kFrame = 1.0f / 60.0f;

// The properties a screen's worth of UI would animate.
struct Targets {
  std::array<float, kTweens> alpha{};
  std::array<int, kTweens> counter{};
  std::array<glm::vec2, kTweens> anchor{};
  std::array<glm::vec3, kTweens> scale{};
  std::array<Color, kTweens> colour{};
};

// Adds tween `i`, cycling through the five kinds and seven curves.
void addTween(engine::Scene& scene, Targets& t, int i, float duration) {
  // The periods 5 and 7 share no factor, so any 35 consecutive indices pair every kind with every
  // curve. For example, i = 12 gives curve value 5 (12 % 7) and case 2 (12 % 5), a vec2 tween.
  const auto ease = static_cast<Easing>(i % 7);
  const auto k = static_cast<std::size_t>(i);
  switch (i % 5) {
    case 0:
      // Both lambdas hold `t` by reference and the slot by value, so `t` must stay alive and in
      // place for as long as the tween may be advanced.
      SimpleTweener::AddTween<float>(scene, [&t, k] { return t.alpha[k]; }, [&t, k](float v) { t.alpha[k] = v; },
                                     1.0f, duration)->Ease(ease);
      break;
    case 1:
      SimpleTweener::AddTween<int>(scene, [&t, k] { return t.counter[k]; }, [&t, k](int v) { t.counter[k] = v; },
                                   5000, duration)->Ease(ease);
      break;
    case 2:
      SimpleTweener::AddTween<glm::vec2>(scene, [&t, k] { return t.anchor[k]; },
                                         [&t, k](glm::vec2 v) { t.anchor[k] = v; }, glm::vec2(300.0f, -40.0f),
                                         duration)->Ease(ease);
      break;
    case 3:
      SimpleTweener::AddTween<glm::vec3>(scene, [&t, k] { return t.scale[k]; },
                                         [&t, k](glm::vec3 v) { t.scale[k] = v; }, glm::vec3(1.5f), duration)
          ->Ease(ease);
      break;
    default:
      // Remainder 4 lands here. This is the one kind switched to real time, so a single pass mixes
      // tweens with and without that setting.
      SimpleTweener::AddTween<Color>(scene, [&t, k] { return t.colour[k]; }, [&t, k](Color v) { t.colour[k] = v; },
                                     Color(1.0f, 0.5f, 0.0f, 1.0f), duration)->Ease(ease).UseRealTime(true);
      break;
  }
}

struct Figures {
  double median, p99, max;
  double allocationsPerPass;
};

// Times each call of `pass` on its own and adds up how far the allocation counter moves across it.
// Needs at least one pass, because the largest time is read from the last sample.
template <typename Pass>
Figures measure(int passes, Pass&& pass) {
  // Sized up front and filled by index, so storing a sample allocates nothing between passes.
  std::vector<double> us(static_cast<std::size_t>(passes));
  long allocations = 0;
  for (int i = 0; i < passes; ++i) {
    // The counter is read outside the two clock readings, which keeps its own cost out of the
    // time.
    const long before = allocationCount();
    const auto t0 = std::chrono::steady_clock::now();
    pass();
    const auto t1 = std::chrono::steady_clock::now();
    allocations += allocationCount() - before;
    us[static_cast<std::size_t>(i)] = std::chrono::duration<double, std::micro>(t1 - t0).count();
  }
  std::sort(us.begin(), us.end());
  // Needs the sorted samples: p times the count, cut to a whole number, is the index. With 1000
  // samples the median is us[500] and p99 is us[990]; the clamp keeps p = 1 inside the vector.
  auto pct = [&](double p) { return us[std::min(us.size() - 1, static_cast<std::size_t>(p * us.size()))]; };
  // The division is done in double to keep fractions, but a single allocation in 100000 passes
  // still prints as 0.000.
  return {pct(0.5), pct(0.99), us.back(), static_cast<double>(allocations) / passes};
}

}  // namespace

int main(int argc, char** argv) {
  const int passes = argc > 1 ? std::atoi(argv[1]) : 100000;
  engine::log::init(true);

  {
    // Steady state: 50 long tweens that stay live for the whole measurement.
    engine::Scene scene;
    scene.start();
    Targets targets;
    // Default runs advance about 1670 simulated seconds, far short of the million each tween
    // lasts, so none finishes while being measured.
    for (int i = 0; i < kTweens; ++i) addTween(scene, targets, i, 1.0e6f);
    SimpleTweener& tweener = *SimpleTweener::Find(scene);
    for (int i = 0; i < 100; ++i) tweener.Advance(kFrame, kFrame);  // warm up
    const Figures f = measure(passes, [&] { tweener.Advance(kFrame, kFrame); });
    std::printf("tween pass over %d live tweens (%d passes): median %.3f us, p99 %.3f us, max %.1f us, "
                "%.3f allocations per pass (live after: %d)\n",
                kTweens, passes, f.median, f.p99, f.max, f.allocationsPerPass, tweener.activeTweens);
  }
  {
    // Churn: short tweens; each completion starts a replacement, so creation cost is included.
    engine::Scene scene;
    scene.start();
    Targets targets;
    int started = 0;
    // Durations run from 0.25 s to 0.74 s, roughly 15 to 44 frames, so the endings are spread over
    // many passes instead of falling in one.
    for (int i = 0; i < kTweens; ++i, ++started) addTween(scene, targets, i, 0.25f + 0.01f * static_cast<float>(i));
    SimpleTweener& tweener = *SimpleTweener::Find(scene);
    // A tenth of the passes, but never zero: 5 requested passes still give 1, which the averages
    // below divide by.
    const int churnPasses = std::max(1, passes / 10);
    long completions = 0;
    const Figures f = measure(churnPasses, [&] {
      tweener.Advance(kFrame, kFrame);
      // The shortfall is read once, before any replacement is added. If 47 tweens are live,
      // `missing` starts at 3 and three are added, whatever happens to the live count meanwhile.
      for (int missing = kTweens - tweener.activeTweens; missing > 0; --missing, ++completions, ++started) {
        // Slots are handed out in turn, not matched to the tween that ended: `started` is 50 at
        // first, giving slot 0, then 1. Two live tweens may therefore write the same slot for a
        // while.
        const int slot = started % kTweens;
        addTween(scene, targets, slot, 0.25f + 0.01f * static_cast<float>(slot));
      }
    });
    std::printf("tween pass with replacements (%d passes, %.2f new tweens per pass): median %.3f us, p99 %.3f us, "
                "max %.1f us, %.3f allocations per pass (from creating tweens)\n",
                churnPasses, static_cast<double>(completions) / churnPasses, f.median, f.p99, f.max,
                f.allocationsPerPass);
  }
  std::printf("goal: no allocation in a pass, creating tweens included; a pass well under 10 us\n");
  return 0;
}

// A tween's own behaviour: values written, curves, kinds, delays and durations. The tweener's
// pass is driven directly with chosen frame times (the scene clamps long frames).
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "tween/simple_tweener.h"

namespace {

using Varnel::SimpleTween::Color;
using Varnel::SimpleTween::Easing;
using Varnel::SimpleTween::SimpleTweener;
using Varnel::SimpleTween::TweenPtr;

// An animated property that remembers every value written to it.
template <typename T>
struct Property {
  Property() = default;
  explicit Property(T start) : value(start) {}
  // Value-initialised, so a Property<float> or Property<int> made without a start begins at 0,
  // which many expected sequences below rely on.
  T value{};
  std::vector<T> writes;
  auto getter() {
    // Getter and setter capture this, so a Property must stay at the same address and outlive
    // every pass that can still step its tween.
    return [this] { return value; };
  }
  auto setter() {
    return [this](T v) {
      value = v;
      // The write made while the tween is being created is recorded too, so writes[0] is the start
      // value and writes[k] belongs to the k-th step after any delay.
      writes.push_back(v);
    };
  }
};

// Drives the tweener by hand on a fresh scene per test, so each registry starts empty. Time moves
// only through pass(), which makes the elapsed time exactly the sum of the steps a test chose.
class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::init(true);
    scene.start();
  }
  template <typename T>
  TweenPtr add(Property<T>& p, T end, float duration) {
    return SimpleTweener::AddTween<T>(scene, p.getter(), p.setter(), end, duration);
  }
  // Find gives null until the scene's first tween exists, so add() has to come before pass() or
  // registered(). Both time arguments get the same step, so these tests do not distinguish game
  // time from real time.
  void pass(float dT) { SimpleTweener::Find(scene)->Advance(dT, dT); }
  std::size_t registered() { return SimpleTweener::Find(scene)->registeredCount(); }

  engine::Scene scene;
};

TEST_F(TweenTest, LinearStepsWriteEachValueThenRunTheCallbackOnceAndLeave) {
  Property<float> p;
  std::vector<std::string> events;
  bool registeredDuringCallback = false;
  TweenPtr tween = add(p, 10.0f, 1.0f);
  tween->Ease(Easing::EaseLinear).OnCompleted([&] {
    // The value is read inside the callback, so the recorded text proves that the final 10 was
    // written before the callback ran.
    events.push_back("callback after " + std::to_string(p.value));
    registeredDuringCallback = SimpleTweener::Find(scene)->isRegistered(tween.get());
  });
  EXPECT_EQ(p.writes, (std::vector<float>{0.0f})) << "the start value is written at creation";

  for (int i = 0; i < 4; ++i) pass(0.25f);
  EXPECT_EQ(p.writes, (std::vector<float>{0.0f, 2.5f, 5.0f, 7.5f, 10.0f}));
  EXPECT_EQ(events, (std::vector<std::string>{"callback after " + std::to_string(10.0f)}));
  EXPECT_TRUE(registeredDuringCallback) << "the callback runs while the tween is still registered";
  EXPECT_TRUE(tween->IsComplete());
  EXPECT_EQ(registered(), 0u);
  EXPECT_EQ(SimpleTweener::Find(scene)->activeTweens, 0);

  pass(0.25f);
  EXPECT_EQ(p.writes.size(), 5u) << "a completed tween is never stepped again";
  EXPECT_EQ(events.size(), 1u);
}

// Since CurveTest uses a one-second tween from 0 to 1, t is both the fraction and the step in
// seconds, and blend is both the curve's output and the value written.
struct CurvePoint {
  Easing ease;
  float t;
  float blend;
};

// "EaseInBack", or "Unknown42" / "Unknown_minus1" for values outside the enumeration.
std::string easingName(Easing ease) {
  // Indexed by the enumeration's numeric value, so the order here must match that of Easing. A
  // curve added there without a name here would show up as Unknown7.
  static constexpr const char* kNames[] = {"EaseLinear", "EaseIn",      "EaseOut", "EaseInOut",
                                           "EaseInBack", "EaseOutBack", "EaseKick"};
  const int value = static_cast<int>(ease);
  if (value >= 0 && value < static_cast<int>(std::size(kNames))) return kNames[value];
  // The minus sign is spelled out because GoogleTest accepts only letters, digits and underscores
  // in a parameter's name: -1 becomes Unknown_minus1.
  return value < 0 ? "Unknown_minus" + std::to_string(-value) : "Unknown" + std::to_string(value);
}

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the same namespace
// as CurvePoint; otherwise failures print raw bytes.
void PrintTo(const CurvePoint& c, std::ostream* os) {
  *os << easingName(c.ease) << " at t=" << c.t << " blends " << c.blend;
}

// "EaseIn_t50": the curve and the step in hundredths of the tween.
std::string curvePointName(const ::testing::TestParamInfo<CurvePoint>& point) {
  // Rounds instead of truncating, because a fraction such as 0.58 has no exact float and its
  // product with 100 may fall just below the whole number. Two points of one curve must differ in
  // their hundredths, or their test names collide.
  return easingName(point.param.ease) + "_t" + std::to_string(std::lround(point.param.t * 100.0f));
}

// Adds only the parameter interface, as TweenTest already brings in testing::Test; deriving from
// TestWithParam instead would bring that base in twice.
class CurveTest : public TweenTest, public ::testing::WithParamInterface<CurvePoint> {};

// One step of t seconds on a one-second tween from 0 to 1 writes exactly the blend.
TEST_P(CurveTest, BlendAt) {
  const CurvePoint c = GetParam();
  Property<float> p;
  add(p, 1.0f, 1.0f)->Ease(c.ease);
  pass(c.t);
  // Only the final step is compared exactly: ending a hair off the target would leave a property
  // visibly unfinished, while points on the way may carry float rounding.
  if (c.t == 1.0f) {
    EXPECT_EQ(p.value, c.blend) << "curves end exactly on their final blend";
  } else {
    EXPECT_NEAR(p.value, c.blend, 2e-5f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Easing, CurveTest,
    ::testing::Values(CurvePoint{Easing::EaseLinear, 0.3f, 0.3f}, CurvePoint{Easing::EaseLinear, 1.0f, 1.0f},
                      CurvePoint{Easing::EaseIn, 0.5f, 0.125f}, CurvePoint{Easing::EaseIn, 1.0f, 1.0f},
                      CurvePoint{Easing::EaseOut, 0.5f, 0.875f}, CurvePoint{Easing::EaseOut, 1.0f, 1.0f},
                      CurvePoint{Easing::EaseInOut, 0.25f, 0.15625f}, CurvePoint{Easing::EaseInOut, 1.0f, 1.0f},
                      CurvePoint{Easing::EaseInBack, 0.42f, -0.0998424f},
                      CurvePoint{Easing::EaseInBack, 0.5f, -0.0875f}, CurvePoint{Easing::EaseInBack, 1.0f, 1.0f},
                      CurvePoint{Easing::EaseOutBack, 0.58f, 1.0998424f},
                      CurvePoint{Easing::EaseOutBack, 0.5f, 1.0875f}, CurvePoint{Easing::EaseOutBack, 1.0f, 1.0f},
                      CurvePoint{Easing::EaseKick, 0.15f, 0.875f}, CurvePoint{Easing::EaseKick, 0.3f, 1.0f},
                      CurvePoint{Easing::EaseKick, 0.65f, 0.5f}, CurvePoint{Easing::EaseKick, 1.0f, 0.0f},
                      CurvePoint{static_cast<Easing>(42), 0.3f, 0.3f},
                      CurvePoint{static_cast<Easing>(-1), 0.7f, 0.7f}),
    curvePointName);

TEST_F(TweenTest, BackEasingsExtrapolateBeyondStartAndEnd) {
  Property<float> in, out;
  add(in, 1.0f, 1.0f)->Ease(Easing::EaseInBack);
  add(out, 1.0f, 1.0f)->Ease(Easing::EaseOutBack);
  while (registered() > 0) pass(0.01f);
  // Creation already wrote the start value, so neither list is empty and the iterators can be
  // dereferenced. Steps of 0.01 pass close to the extremes, near t = 0.42 and t = 0.58.
  const auto [inMin, inMax] = std::minmax_element(in.writes.begin(), in.writes.end());
  const auto [outMin, outMax] = std::minmax_element(out.writes.begin(), out.writes.end());
  EXPECT_NEAR(*inMin, -0.0998f, 1e-3f);
  EXPECT_NEAR(*outMax, 1.0998f, 1e-3f);
  EXPECT_EQ(in.value, 1.0f);
  EXPECT_EQ(out.value, 1.0f);
  // The lowest value of the overshooting curve is its start and the highest of the undershooting
  // one is its end, so each leaves the range on one side only.
  EXPECT_EQ(*outMin, 0.0f);
  EXPECT_EQ(*inMax, 1.0f);
}

TEST_F(TweenTest, KickPeaksAtThirtyPercentAndEndsExactlyOnItsStart) {
  Property<glm::vec3> scale{glm::vec3(1.0f)};
  // Starts at 0, unlike the scale's own 1, so the check below also fails if the callback does not
  // run.
  glm::vec3 atCompletion(0.0f);
  add(scale, glm::vec3(1.5f), 0.5f)->Ease(Easing::EaseKick).OnCompleted([&] { atCompletion = scale.value; });
  for (int i = 0; i < 3; ++i) pass(0.05f);
  EXPECT_NEAR(scale.value.x, 1.5f, 1e-4f) << "the peak comes after 0.15 s of 0.5 s";
  // The count caps the loop, so a tween that failed to finish would fail the test rather than hang
  // it. About seven more steps are needed.
  for (int i = 0; i < 20 && registered() > 0; ++i) pass(0.05f);
  EXPECT_EQ(atCompletion, glm::vec3(1.0f));
  float peak = 0.0f;
  for (const auto& v : scale.writes) peak = std::max(peak, v.y);
  EXPECT_LE(peak, 1.5f + 1e-6f);
}

// Half way, each component is the mean of its own start and end: y of the vec2 goes from 10 to -10
// and reads 0, blue goes from 0 to 0.5 and reads 0.25, and alpha fades along with the colour.
TEST_F(TweenTest, EveryKindInterpolatesPerComponent) {
  Property<glm::vec2> v2{glm::vec2(0.0f, 10.0f)};
  Property<glm::vec3> v3{glm::vec3(1.0f, 2.0f, 3.0f)};
  Property<Color> colour{Color(1.0f, 0.0f, 0.0f, 1.0f)};
  // The kinds differ, yet add() returns the same TweenPtr for each, which lets one braced list
  // hold them all.
  for (auto t : {add(v2, glm::vec2(4.0f, -10.0f), 1.0f), add(v3, glm::vec3(3.0f, 2.0f, -1.0f), 1.0f),
                 add(colour, Color(0.0f, 1.0f, 0.5f, 0.0f), 1.0f)})
    t->Ease(Easing::EaseLinear);
  pass(0.5f);
  EXPECT_EQ(v2.value, glm::vec2(2.0f, 0.0f));
  EXPECT_EQ(v3.value, glm::vec3(2.0f, 2.0f, 1.0f));
  EXPECT_EQ(colour.value, Color(0.5f, 0.5f, 0.25f, 0.5f));
}

TEST_F(TweenTest, IntegersTruncateTowardZeroAndReachTheEndOnlyAtCompletion) {
  Property<int> counter;
  bool completedAt100 = false;
  add(counter, 100, 1.0f)->Ease(Easing::EaseLinear).OnCompleted([&] { completedAt100 = counter.value == 100; });
  // 1/7 s steps land between integers, where rounding and truncation differ.
  while (registered() > 0) pass(1.0f / 7.0f);
  ASSERT_GE(counter.writes.size(), 3u);
  EXPECT_EQ(counter.writes[1], 14) << "14.28 truncates to 14";
  EXPECT_EQ(counter.writes[4], 57) << "57.14 truncates to 57";
  EXPECT_EQ(counter.writes[6], 85) << "85.71 truncates to 85, where rounding would give 86";
  // The strict bound covers each write but the last, so 100 cannot show up before the tween
  // completes.
  for (std::size_t i = 0; i + 1 < counter.writes.size(); ++i) EXPECT_LT(counter.writes[i], 100);
  EXPECT_EQ(counter.writes.back(), 100);
  EXPECT_TRUE(completedAt100);

  Property<int> down;
  add(down, -10, 1.0f)->Ease(Easing::EaseLinear);
  pass(0.25f);
  EXPECT_EQ(down.value, -2) << "-2.5 truncates toward zero, not down to -3";
}

// From 5 to 0 the overshoot is at most 5 * 0.0998, about -0.499, which truncates to 0. A larger
// range would show it: from 20 the value would reach about -1.997 and write -1.
TEST_F(TweenTest, IntegerOvershootBelowZeroStillWritesZero) {
  Property<int> n{5};
  auto tween = add(n, 0, 1.0f);
  tween->Ease(Easing::EaseOutBack);
  EXPECT_EQ(n.writes, (std::vector<int>{5})) << "the integer start is written unchanged";
  // The cast is unchecked and holds only because an int tween was requested above.
  EXPECT_EQ(static_cast<Varnel::SimpleTween::TweenInt&>(*tween).startVal(), 5.0f);
  pass(0.58f);  // the blend overshoots to about 1.0998: about -0.5 as a float
  EXPECT_EQ(n.value, 0);
  while (registered() > 0) pass(0.01f);
  EXPECT_EQ(*std::min_element(n.writes.begin(), n.writes.end()), 0);
  EXPECT_EQ(n.value, 0);
}

TEST_F(TweenTest, DelayWritesNothingDropsTheExcessAndKeepsTheStartReadAtCreation) {
  Property<float> p;
  auto tween = add(p, 10.0f, 1.0f);
  tween->Ease(Easing::EaseLinear).Delay(5.0f).Delay(0.3f);  // replaces, does not add
  EXPECT_FLOAT_EQ(tween->delay(), 0.3f);
  p.value = 100.0f;  // someone else moves the property during the delay
  pass(0.25f);
  pass(0.25f);  // ends the delay: its 0.2 s beyond it are not applied
  EXPECT_EQ(p.writes, (std::vector<float>{0.0f}));
  pass(0.25f);
  // Carrying over the 0.2 s would give 4.5 here, and starting again from the moved value of 100
  // would give 77.5.
  EXPECT_EQ(p.value, 2.5f) << "the start value was read once, at creation";
  pass(0.25f);
  pass(0.25f);
  EXPECT_EQ(registered(), 1u) << "the full duration still runs after the delay";
  pass(0.25f);
  EXPECT_EQ(p.value, 10.0f);
  EXPECT_EQ(registered(), 0u);

  Property<float> q;
  add(q, 1.0f, 1.0f)->Ease(Easing::EaseLinear).Delay(-1.0f);
  pass(0.5f);
  EXPECT_EQ(q.value, 0.5f) << "a negative delay is no delay";
}

// Each requested duration is raised to 0.01 s. The first step of 0.005 s would already finish a
// tween of 0.004 s, so finding it incomplete shows that the raise took place.
TEST_F(TweenTest, DurationsBelowTheMinimumCompleteOnTheFirstStepOfOneHundredth) {
  for (float duration : {0.0f, -3.0f, 0.004f}) {
    Property<float> p;
    int callbacks = 0;
    auto tween = add(p, 7.0f, duration);
    tween->OnCompleted([&] { ++callbacks; });
    EXPECT_EQ(tween->duration(), 0.01f);
    pass(0.005f);
    EXPECT_FALSE(tween->IsComplete()) << "half of the minimum is half way";
    // Brings the total to 0.015 s, past the end; the value still stops exactly on 7.
    pass(0.01f);
    EXPECT_EQ(p.value, 7.0f);
    EXPECT_EQ(callbacks, 1);
    // The tween must be gone before the iteration ends, since p and callbacks die there while the
    // scene lives on into the next one.
    EXPECT_EQ(registered(), 0u);
  }
}

TEST_F(TweenTest, UnsupportedKindLogsItsTypeAndRegistersNothing) {
  Property<float> p;
  // A supported tween goes first so that the tweener exists and registered() can show that the
  // count stays at 1.
  add(p, 1.0f, 1.0f);
  engine::log::clearCaptured();
  double value = 0.0;
  int getterCalls = 0;
  TweenPtr t = SimpleTweener::AddTween<double>(
      scene, [&] { ++getterCalls; return value; }, [&](double v) { value = v; }, 1.0, 1.0f);
  EXPECT_EQ(t, nullptr);
  // The kind is rejected before the property is read, so a refused tween has no side effects on
  // its target.
  EXPECT_EQ(getterCalls, 0);
  EXPECT_EQ(registered(), 1u);
  // Asks for up to five lines, so a size of 1 proves that a single message was logged since the
  // capture was cleared.
  const auto lines = engine::log::recent(5);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, engine::log::Level::Error);
  EXPECT_EQ(lines[0].text, "Tween type not supported double");
}

TEST_F(TweenTest, ATweenWhoseSetterThrowsIsDroppedAndTheOthersRunOn) {
  Property<float> before, after;
  add(before, 1.0f, 1.0f)->Ease(Easing::EaseLinear);
  int throwingWrites = 0;
  float bad = 0.0f;
  SimpleTweener::AddTween<float>(scene, [&] { return bad; }, [&](float) {
    // The first write happens inside AddTween and must succeed; the throw comes with the second,
    // during the first pass.
    if (++throwingWrites > 1) throw std::runtime_error("label gone");
  }, 1.0f, 1.0f);
  // Registered after the throwing tween, so its progress shows that the walk goes on past the
  // exception.
  add(after, 1.0f, 1.0f)->Ease(Easing::EaseLinear);
  engine::log::clearCaptured();
  pass(0.25f);
  pass(0.25f);
  EXPECT_EQ(throwingWrites, 2) << "dropped after the first failure";
  EXPECT_EQ(before.value, 0.5f);
  EXPECT_EQ(after.value, 0.5f);
  EXPECT_EQ(registered(), 2u);
  ASSERT_FALSE(engine::log::recent(1).empty());
  EXPECT_EQ(engine::log::recent(1)[0].level, engine::log::Level::Error);
}

}  // namespace

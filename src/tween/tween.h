#pragma once
// A tween moves one value from where it was at creation to an end value over a duration, shaped
// by an easing curve. It holds no reference to what it animates: it writes through a setter.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <utility>

#include "tween/delegates.h"

namespace Varnel::SimpleTween {

class SimpleTweener;

// A colour of four floats (r, g, b, a), as the renderer's materials hold it.
using Color = glm::vec4;

enum class Easing : std::int32_t {
  EaseLinear = 0,
  EaseIn = 1,
  EaseOut = 2,
  EaseInOut = 3,
  EaseInBack = 4,
  EaseOutBack = 5,
  EaseKick = 6,  // out to the end value by 30 %, back to the start by 100 %
};

class Tween {
 public:
  static constexpr float kMinimumDuration = 0.01f;

  // Only the initial values; the library builds tweens through the concrete constructors.
  Tween() = default;
  virtual ~Tween() = default;
  Tween(const Tween&) = delete;
  Tween& operator=(const Tween&) = delete;

  // Chained setters, used right after `SimpleTweener::AddTween`.
  Tween& Ease(Easing e);
  // Replaces the remaining delay; a negative delay is no delay.
  Tween& Delay(float seconds);
  // Replaces the completion action.
  Tween& OnCompleted(Callback cb);
  // Advance with the frame's unscaled time, so the tween (and its delay) runs while paused.
  Tween& UseRealTime(bool realTime);

  [[nodiscard]] bool IsComplete() const { return t_ >= 1.0f; }
  [[nodiscard]] const Callback& callback() const { return callback_; }
  [[nodiscard]] float duration() const { return duration_; }
  [[nodiscard]] float delay() const { return delay_; }
  [[nodiscard]] float t() const { return t_; }  // normalised progress in [0, 1]
  [[nodiscard]] Easing ease() const { return ease_; }
  [[nodiscard]] bool useRealTime() const { return useRealTime_; }

  // One frame of this tween; called by the tweener's pass only.
  void Step(float deltaTime, float unscaledDeltaTime);

 protected:
  explicit Tween(float requestedDuration);
  // Computes the value for an eased blend and writes it through the setter.
  virtual void SetValue(float blend) = 0;

 private:
  friend class SimpleTweener;
  [[nodiscard]] float CalcEase(float t) const;

  float duration_ = 1.0f;
  float delay_ = 0.0f;
  float t_ = 0.0f;
  Easing ease_ = Easing::EaseOut;
  Callback callback_;
  bool useRealTime_ = false;
  // The registry holding this tween; null once it completed, was removed or its tweener died.
  const SimpleTweener* owner_ = nullptr;
};

// start × (1 − b) + end × b, per component; a blend outside [0, 1] extrapolates.
template <typename T>
class LerpTween : public Tween {
 public:
  LerpTween() = default;
  LerpTween(Setter<T> setter, T start, T end, float duration)
      : Tween(duration), setter_(std::move(setter)), startVal_(start), endVal_(end) {
    setter_(startVal_);
  }
  [[nodiscard]] const T& startVal() const { return startVal_; }
  [[nodiscard]] const T& endVal() const { return endVal_; }

 protected:
  void SetValue(float blend) override { setter_(startVal_ * (1.0f - blend) + endVal_ * blend); }

 private:
  Setter<T> setter_;
  T startVal_{};
  T endVal_{};
};

class TweenFloat final : public LerpTween<float> {
 public:
  using LerpTween::LerpTween;
};

class TweenVector2 final : public LerpTween<glm::vec2> {
 public:
  using LerpTween::LerpTween;
};

class TweenVector3 final : public LerpTween<glm::vec3> {
 public:
  using LerpTween::LerpTween;
};

class TweenColor final : public LerpTween<Color> {
 public:
  using LerpTween::LerpTween;
};

// Interpolates in float and truncates toward zero, so a counter never shows its end value early.
class TweenInt final : public Tween {
 public:
  TweenInt() = default;
  TweenInt(Setter<int> setter, int start, int end, float duration);
  [[nodiscard]] float startVal() const { return startVal_; }
  [[nodiscard]] float endVal() const { return endVal_; }

 protected:
  void SetValue(float blend) override;

 private:
  Setter<int> setter_;
  float startVal_ = 0.0f;
  float endVal_ = 0.0f;
};

}  // namespace Varnel::SimpleTween

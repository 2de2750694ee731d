#include "tween/tween.h"

#include <algorithm>

namespace Varnel::SimpleTween {

Tween::Tween(float requestedDuration) : duration_(std::max(kMinimumDuration, requestedDuration)) {}

Tween& Tween::Ease(Easing e) {
  ease_ = e;
  return *this;
}

Tween& Tween::Delay(float seconds) {
  delay_ = seconds;
  return *this;
}

Tween& Tween::OnCompleted(Callback cb) {
  callback_ = std::move(cb);
  return *this;
}

Tween& Tween::UseRealTime(bool realTime) {
  useRealTime_ = realTime;
  return *this;
}

void Tween::Step(float deltaTime, float unscaledDeltaTime) {
  const float dT = useRealTime_ ? unscaledDeltaTime : deltaTime;
  if (delay_ > 0.0f) {
    // The part of this frame beyond the delay is dropped: progress starts on the next step.
    delay_ -= dT;
    return;
  }
  t_ = std::clamp(t_ + dT / duration_, 0.0f, 1.0f);
  SetValue(CalcEase(t_));
}

// Every curve ends on exactly 1 at t = 1 except the kick, which ends on exactly 0.
float Tween::CalcEase(float t) const {
  switch (ease_) {
    case Easing::EaseIn:
      return t * t * t;
    case Easing::EaseOut: {
      const float u = 1.0f - t;
      return 1.0f - u * u * u;
    }
    case Easing::EaseInOut:
      return 3.0f * t * t - 2.0f * t * t * t;
    case Easing::EaseInBack:
      return t * t * (2.7f * t - 1.7f);
    case Easing::EaseOutBack: {
      const float u = t - 1.0f;
      return 1.0f + u * u * (2.7f * u + 1.7f);
    }
    case Easing::EaseKick: {
      if (t < 0.3f) {
        const float u = 1.0f - t / 0.3f;
        return 1.0f - u * u * u;
      }
      const float v = (t - 0.3f) / 0.7f;
      return 1.0f - 3.0f * v * v + 2.0f * v * v * v;
    }
    case Easing::EaseLinear:
    default:
      return t;
  }
}

TweenInt::TweenInt(Setter<int> setter, int start, int end, float duration)
    : Tween(duration),
      setter_(std::move(setter)),
      startVal_(static_cast<float>(start)),
      endVal_(static_cast<float>(end)) {
  setter_(start);
}

void TweenInt::SetValue(float blend) {
  const float value = startVal_ * (1.0f - blend) + endVal_ * blend;
  // The cast truncates toward zero; the clamp keeps an extrapolated value inside int's range
  // (2147483520 is the largest float below 2^31).
  setter_(static_cast<int>(std::clamp(value, -2147483648.0f, 2147483520.0f)));
}

}  // namespace Varnel::SimpleTween

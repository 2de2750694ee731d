#pragma once
// The interstitial trigger. Adverts of the engine's own are not set up; interstitials come from
// the host on Android.
#include <functional>

namespace Varnel {

class AdvertManager {
 public:
  using RewardedAdCompleted = std::function<void(bool success)>;

  [[nodiscard]] static bool AdvertsEnabled() { return false; }
  // On Android, asks the host for an interstitial; elsewhere nothing.
  static void ShowAd();
  // Rewarded adverts are not set up: on Android an interstitial is asked for, the error is
  // logged everywhere, and `callback` is never called.
  static void ShowRewardedAd(RewardedAdCompleted callback);
};

}  // namespace Varnel

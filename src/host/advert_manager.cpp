/*
 * Posts "showInstl" to the Android host through the billing bridge for both kinds of advert; on
 * other systems nothing is posted, though a rewarded request still logs its error.
 */
#include "host/advert_manager.h"

#include "host/billing.h"
#include "platform/core/log.h"
#include "platform/core/platform_info.h"

namespace Varnel {

void AdvertManager::ShowAd() {
  if (engine::platform().os == engine::Os::Android) BillingAndroid::CallAndroid("showInstl");
}

void AdvertManager::ShowRewardedAd(RewardedAdCompleted) {
  if (engine::platform().os == engine::Os::Android) BillingAndroid::CallAndroid("showInstl");
  engine::log::error("rewarded adverts are not set up: no rewarded advert is shown and its callback never runs");
}

}  // namespace Varnel

/*
 * Keeps a persistent count of finished runs and decides from it whether the latest one is due an
 * interstitial, with a threshold that depends on the saved market.
 */
#include "game/interstitial_pacing.h"

#include <cstdint>
#include <string>

#include "platform/store/key_value_store.h"
#include "rules/constants.h"
#include "rules/saturating.h"
#include "rules/saved_keys.h"

namespace Varnel::Kestrune {

using Ambervale::Scripts::Constants;

bool InterstitialPacing::CountFinishedRun(engine::KeyValueStore* store) {
  if (!store) return false;
  const std::string market = Load(*store, SavedKeys::Market);
  const std::int32_t threshold = market == "huawei" ? Constants::ad_init_huawei : Constants::ad_init;
  const std::int32_t n = AddToCount(Load(*store, SavedKeys::GameTimes), 1);
  Save(*store, SavedKeys::GameTimes, n);
  // Both tests use the count that includes this run, so a run landing exactly on the threshold is
  // still free.
  return n > threshold && n % Constants::every_ad_appear == 0;
}

}  // namespace Varnel::Kestrune

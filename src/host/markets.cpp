/*
 * Takes the channel name from a host message and writes it under the Market key, which the
 * interstitial pacing reads to choose its threshold.
 */
#include "host/markets.h"

#include "host/my_debug.h"
#include "platform/core/scene.h"
#include "platform/store/key_value_store.h"
#include "rules/saved_keys.h"

void Markets::setMarket(const std::string& marketName) {
  MyDebug::print("setMarket name = " + marketName);
  // Set before the store is looked up, so the channel holds for this session even without one.
  market = marketName;
  if (auto* store = scene().service<engine::KeyValueStore>())
    Varnel::Kestrune::Save(*store, Varnel::Kestrune::SavedKeys::Market, marketName);
  else
    MyDebug::print("no key-value store: the channel is not saved");
}

const engine::MethodTable& Markets::methods() const {
  static const auto table = engine::MethodTable::of<Markets>({{"setMarket", &Markets::setMarket}});
  return table;
}

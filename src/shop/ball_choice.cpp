/*
 * Loads and stores the chosen ball; the range is checked on reading only, so chooseBall() writes
 * whatever number it is given.
 */
#include "shop/ball_choice.h"

#include "rules/saved_keys.h"
#include "platform/core/log.h"
#include "shop/shop_catalog.h"

namespace shop {

namespace K = Varnel::Kestrune;

std::int32_t chosenBall(engine::KeyValueStore& store) {
  const std::int32_t ball = K::Load(store, K::SavedKeys::CurrentBall);
  // Shop balls count from 0, so kBallCount itself is already out of range.
  if (ball < kSilverBall || ball >= static_cast<std::int32_t>(kBallCount)) {
    engine::log::warn("saved \"{}\" is {}, which names no ball (-1 to {}); riding the silver ball",
                      K::SavedKeys::CurrentBall.name, ball, kBallCount - 1);
    return kSilverBall;
  }
  return ball;
}

void chooseBall(engine::KeyValueStore& store, std::int32_t ball) { K::Save(store, K::SavedKeys::CurrentBall, ball); }

}  // namespace shop

#pragma once
// Adding to a saved count (lives, crystals, finished runs). Header-only and free of the game flow,
// so every layer that rewards the player can use it.
#include <algorithm>
#include <cstdint>
#include <limits>

namespace Varnel::Kestrune {

// `count` plus `gain`, held within [0, INT32_MAX]: a count never wraps, and a negative one (a
// damaged or edited store) counts as 0.
[[nodiscard]] constexpr std::int32_t AddToCount(std::int32_t count, std::int32_t gain) {
  const std::int64_t sum = std::int64_t{std::max<std::int32_t>(count, 0)} + gain;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, 0, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace Varnel::Kestrune

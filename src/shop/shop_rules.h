#pragma once
// The shop's arithmetic, apart from the scene: what a purchase leaves, the owned-count label and
// how the crystal label counts towards a new value.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace shop {

struct Purchase {
  bool bought = false;         // false: too few crystals, nothing changes
  std::int32_t goldAfter = 0;  // crystals left
  std::int32_t countAfter = 0; // owned balls of that kind
};

// One ball of `cost` bought from `gold` crystals with `owned` already owned; a count equal to the
// price is enough.
[[nodiscard]] Purchase purchase(std::int32_t gold, std::int32_t cost, std::int32_t owned);

// "已拥有:N/5".
[[nodiscard]] std::string ownedLabel(std::int32_t count);

// The number the crystal label shows next on its way from `shown` to `target`: half the remaining
// gap each step (rounded up), so large changes count quickly and every count ends on the target.
[[nodiscard]] std::int32_t nextShownGold(std::int32_t shown, std::int32_t target);

// The whole number a label shows, or nothing when it holds anything else.
[[nodiscard]] std::optional<std::int32_t> parseShownGold(std::string_view text);

}  // namespace shop

/*
 * Works on plain values and keeps no state; ShopMenu saves and draws what comes back.
 */
#include "shop/shop_rules.h"

#include <charconv>
#include <cstdlib>

#include "shop/shop_catalog.h"

namespace shop {

Purchase purchase(std::int32_t gold, std::int32_t cost, std::int32_t owned) {
  if (gold < cost) return {false, gold, owned};
  return {true, gold - cost, owned + 1};
}

std::string ownedLabel(std::int32_t count) {
  std::string label(kOwnedPrefix);
  label += std::to_string(count);
  label += kOwnedSuffix;
  return label;
}

std::int32_t nextShownGold(std::int32_t shown, std::int32_t target) {
  // In 64 bits: the gap between two int32 values may not fit in one.
  const std::int64_t gap = static_cast<std::int64_t>(target) - shown;
  // Rounding up moves the number by at least 1 while a gap is left: a gap of 7 gives 4, 1 gives 1
  // and 0 gives 0.
  const std::int64_t step = (std::llabs(gap) + 1) / 2;
  return static_cast<std::int32_t>(shown + (gap < 0 ? -step : step));
}

std::optional<std::int32_t> parseShownGold(std::string_view text) {
  std::int32_t value = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, value);
  // "120x" stops before the x, so p falls short of the end and the text is refused.
  if (ec != std::errc() || p != end || text.empty()) return std::nullopt;
  return value;
}

}  // namespace shop

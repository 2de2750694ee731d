/*
 * Checks the shop's rules as plain calls on values, with no scene, store or frames: the purchase
 * decision, the owned label, the steps of the crystal count and the parsing of the shown number.
 * The last test pins the catalogue's order, prices and keys, which the menu and the saved data
 * both depend on.
 */
#include "shop/shop_rules.h"

#include <gtest/gtest.h>

#include <climits>

#include "shop/shop_catalog.h"

namespace {

TEST(ShopRules, PurchaseNeedsAtLeastThePrice) {
  struct Case {
    std::int32_t gold, cost, owned;
    bool bought;
    std::int32_t goldAfter, countAfter;
  };
  const Case cases[] = {
      {0, 50, 0, false, 0, 0},     // a fresh installation
      {49, 50, 0, false, 49, 0},   // one short
      {50, 50, 0, true, 0, 1},     // exactly the price
      {150, 100, 5, true, 50, 6},  // a sixth one: nothing caps the count
      {0, 100, 1, false, 0, 1},
  };
  for (const Case& c : cases) {
    const shop::Purchase p = shop::purchase(c.gold, c.cost, c.owned);
    // A refusal must hand back gold and count unchanged, as 49 crystals against a price of 50 give
    // 49 and 0.
    EXPECT_EQ(p.bought, c.bought) << c.gold << " for " << c.cost;
    EXPECT_EQ(p.goldAfter, c.goldAfter) << c.gold << " for " << c.cost;
    EXPECT_EQ(p.countAfter, c.countAfter) << c.gold << " for " << c.cost;
  }
}

TEST(ShopRules, OwnedLabelKeepsTheFixedFive) {
  EXPECT_EQ(shop::ownedLabel(0), "已拥有:0/5");
  EXPECT_EQ(shop::ownedLabel(2), "已拥有:2/5");
  EXPECT_EQ(shop::ownedLabel(6), "已拥有:6/5");
}

TEST(ShopRules, GoldCountEndsOnTheTargetFromEitherSide) {
  // The last two pairs lie 4,294,967,295 apart, more than a 32-bit difference can hold, so a plain
  // to - from would overflow.
  const std::pair<std::int32_t, std::int32_t> cases[] = {
      {0, 0}, {0, 1}, {0, 50}, {150, 50}, {7, -3}, {0, 1000000}, {INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}};
  for (auto [from, to] : cases) {
    std::int32_t shown = from;
    int steps = 0;
    // The cap of 100 turns a count that never arrives into a failed check instead of an endless
    // loop.
    while (shown != to && steps < 100) {
      const std::int32_t next = shop::nextShownGold(shown, to);
      // Never overshoots and always moves.
      if (to > from) {
        EXPECT_GT(next, shown);
        EXPECT_LE(next, to);
      } else {
        EXPECT_LT(next, shown);
        EXPECT_GE(next, to);
      }
      shown = next;
      ++steps;
    }
    EXPECT_EQ(shown, to) << from << " -> " << to;
    EXPECT_LE(steps, 33) << from << " -> " << to;
  }
  // The usual change after a run or a purchase counts out within a second of 0.1 s steps.
  int steps = 0;
  for (std::int32_t shown = 0; shown != 50; shown = shop::nextShownGold(shown, 50)) ++steps;
  // Seven steps of 0.1 s make 0.7 s.
  EXPECT_LE(steps, 7);
  EXPECT_EQ(shop::nextShownGold(12, 12), 12);
}

TEST(ShopRules, ShownGoldIsAWholeNumberOrNothing) {
  EXPECT_EQ(shop::parseShownGold("0"), 0);
  EXPECT_EQ(shop::parseShownGold("125"), 125);
  EXPECT_EQ(shop::parseShownGold("-4"), -4);
  EXPECT_EQ(shop::parseShownGold(""), std::nullopt);
  // A leading number is not enough; the whole text must parse.
  EXPECT_EQ(shop::parseShownGold("12a"), std::nullopt);
  EXPECT_EQ(shop::parseShownGold("水晶"), std::nullopt);
  // Above the 32-bit maximum of 2,147,483,647, so it yields nothing rather than a wrapped or
  // clamped value.
  EXPECT_EQ(shop::parseShownGold("99999999999"), std::nullopt);
}

TEST(ShopCatalog, FiveBallsInListOrderWithTheirPricesAndKeys) {
  ASSERT_EQ(shop::kBalls.size(), 5u);
  const char* keys[] = {"acBallCount", "boomBallCount", "redBallCount", "spriBallCount", "movBallCount"};
  const std::int32_t prices[] = {50, 100, 50, 100, 70};
  for (std::size_t i = 0; i < 5; ++i) {
    // Spelled out here because these names are what saved games hold; a renamed key would make
    // owned balls read as the fallback, 0.
    EXPECT_EQ(shop::kBalls[i].countKey.name, keys[i]);
    EXPECT_EQ(shop::kBalls[i].countKey.fallback, 0);
    EXPECT_EQ(shop::kBalls[i].price, prices[i]);
    EXPECT_TRUE(shop::kBalls[i].itemPath.starts_with(shop::kBallListPath)) << shop::kBalls[i].itemPath;
  }
}

}  // namespace

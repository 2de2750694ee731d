/*
 * Table test of AddToCount: sums stop at the int32 maximum and at zero.
 */
#include "rules/saturating.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using Varnel::Kestrune::AddToCount;
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

TEST(AddToCount, NeverWrapsNorGoesNegative) {
  struct Case {
    std::int32_t count, gain, sum;
  };
  // kMax - 1 plus 6 stops at kMax, and 1 - 2 stops at 0. -7 + 2 gives 2, because a negative count
  // is raised to zero before the gain is added.
  for (const Case& c : {Case{3, 2, 5}, Case{0, 6, 6}, Case{kMax, 2, kMax}, Case{kMax - 1, 6, kMax},
                        Case{kMax, kMax, kMax}, Case{5, -2, 3}, Case{1, -2, 0}, Case{0, kMin, 0},
                        Case{-7, 2, 2}, Case{kMin, 1, 1}, Case{kMin, kMax, kMax}}) {
    SCOPED_TRACE(testing::Message() << c.count << " + " << c.gain);
    EXPECT_EQ(AddToCount(c.count, c.gain), c.sum);
  }
}

}  // namespace

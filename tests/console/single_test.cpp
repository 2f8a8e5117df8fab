// Storing computed values as single precision: the nearest single, saturation at the
// largest finite single instead of an infinity, and whole rows and columns half to even.
#include "console/single.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace lt::console {
namespace {

TEST(Single, StoresTheNearestSingleAndSaturatesBeyondTheRange) {
  struct Case {
    double value;
    float stored;
  };
  const Case kCases[] = {
      {0.1, 0.1f},
      {16777217.0, 16777216.0f},  // the nearest single of 2^24 + 1
      {-2.5, -2.5f},
      {3.4028235e38, FLT_MAX},
      {1e39, FLT_MAX},
      {-1e39, -FLT_MAX},
      {std::numeric_limits<double>::max(), FLT_MAX},
      {std::numeric_limits<double>::infinity(), FLT_MAX},
      {-std::numeric_limits<double>::infinity(), -FLT_MAX},
      {std::numeric_limits<double>::quiet_NaN(), 0.0f},
      {1e-50, 0.0f},
  };
  for (const Case& c : kCases) {
    const float stored = ToSingle(c.value);
    EXPECT_EQ(stored, c.stored) << c.value;
    EXPECT_TRUE(std::isfinite(stored)) << c.value;
  }
}

TEST(Single, ASaleOfMinus3e38UnitsTwiceStaysFinite) {
  // The selling arithmetic: cash + price * quantity, held - quantity, both stored.
  float cash = 10000;
  float held = 5;
  for (int sale = 0; sale < 2; ++sale) {
    cash = ToSingle(static_cast<double>(cash) + 2000.0 * -3e38);
    held = ToSingle(static_cast<double>(held) - -3e38);
  }
  EXPECT_EQ(cash, -FLT_MAX);
  EXPECT_EQ(held, FLT_MAX);
}

TEST(Single, BeyondSingleIsWhereTheNearestSingleWouldBeInfinite) {
  EXPECT_FALSE(BeyondSingle(3.4028235e38));
  EXPECT_FALSE(BeyondSingle(-3.40282356e38));  // still rounds to the largest single
  EXPECT_TRUE(BeyondSingle(3.4028236e38));
  EXPECT_TRUE(BeyondSingle(-1e39));
  EXPECT_FALSE(BeyondSingle(0.0));
}

TEST(Single, WholeNumbersOfComputedRowsAndColumnsGoHalfToEven) {
  struct Case {
    double value;
    int whole;
  };
  const Case kCases[] = {{29.5, 30}, {28.5, 28}, {35.5, 36},  {2.5, 2},    {0.5, 0},
                         {-0.5, 0},  {-1.5, -2}, {12.49, 12}, {12.51, 13}, {40, 40}};
  for (const Case& c : kCases) EXPECT_EQ(ToWhole(c.value), c.whole) << c.value;
}

// No value the game could compute turns into an undefined cast: NaN counts as 0 and
// the infinities and huge values stop at a billion, which the console then clamps.
TEST(Single, NaNAndHugeValuesGiveWholeNumbersTooWithoutAnUndefinedCast) {
  EXPECT_EQ(ToWhole(std::nan("")), 0);
  EXPECT_EQ(ToWhole(-std::nan("")), 0);
  EXPECT_EQ(ToWhole(HUGE_VAL), 1000000000);
  EXPECT_EQ(ToWhole(-HUGE_VAL), -1000000000);
  EXPECT_EQ(ToWhole(3e38), 1000000000);
}

}  // namespace
}  // namespace lt::console

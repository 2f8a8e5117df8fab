// The generator bit for bit: the first numbers from the start state, seeding from a
// double's bit pattern, the wrap modulo 2^24, the clock reading and Floor.
#include "console/random.hpp"

#include <gtest/gtest.h>

namespace lt::console {
namespace {

TEST(Random, FirstNumbersFromTheStartState) {
  RandomGenerator r;
  EXPECT_EQ(r.State(), 327680u);
  const std::uint32_t kStates[] = {11837123, 8949370, 9722709};
  for (const std::uint32_t state : kStates) {
    EXPECT_EQ(r.NextRandom(), static_cast<float>(state) / 16777216.0f);
    EXPECT_EQ(r.State(), state);
  }
}

TEST(Random, SeedingReplacesBits8To23) {
  struct Case {
    std::uint32_t before;
    double seed;
    std::uint32_t after;
  };
  const Case kCases[] = {
      {327680, 1.0, 0x3FF000},      // 3FF0 XOR 0000
      {327680, 0.0, 0},             // the next number is then 12820163 / 2^24
      {327680, 43200.5, 0x58F500},  // 40E5 XOR 1810
      {0x1234AB, 1.0, 0x3FF0AB},    // the low 8 bits carry over
      {327680, -1.0, 0xBFF000},
  };
  for (const Case& c : kCases) {
    RandomGenerator r;
    r.SetState(c.before);
    r.SeedRandom(c.seed);
    EXPECT_EQ(r.State(), c.after) << c.seed;
  }
  RandomGenerator one;
  one.SeedRandom(1.0);
  EXPECT_EQ(one.NextRandom(), 12832451.0f / 16777216.0f);
  RandomGenerator zero;
  zero.SeedRandom(0.0);
  EXPECT_EQ(zero.NextRandom(), 12820163.0f / 16777216.0f);
}

TEST(Random, TheStateWrapsAndNoNumberReachesOne) {
  RandomGenerator r;
  r.SetState(16777215);
  const float next = r.NextRandom();
  EXPECT_EQ(r.State(), (16777215ull * 16598013ull + 12820163ull) % 16777216ull);
  EXPECT_LT(next, 1.0f);
  EXPECT_EQ(Floor(static_cast<double>(16777215.0f / 16777216.0f) * 2001), 2000);
  EXPECT_EQ(Floor(0.0 * 2001), 0);
  EXPECT_EQ(Floor(-0.5), -1);
}

TEST(Random, SecondsOfDay) {
  EXPECT_EQ(SecondsOfDay(0, 0, 0, 0), 0.0f);
  EXPECT_EQ(SecondsOfDay(12, 0, 0, 50), 43200.5f);
  EXPECT_EQ(SecondsOfDay(1, 2, 3, 4), 3723.04f);
  // Above 65536 seconds a single holds steps of 1/128 second.
  EXPECT_EQ(SecondsOfDay(23, 59, 59, 99), static_cast<float>(86399.99));
}

}  // namespace
}  // namespace lt::console

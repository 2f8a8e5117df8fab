// Reading a double from the digits-and-exponent form: the portable reading, which the
// web edition's C++ library needs, against known values and against the standard
// library's from_chars, at the edges of the range and of rounding.
#include "console/read_double.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace lt::console {
namespace {

struct Case {
  const char* text;
  double value;  // when read
  bool outOfRange;
};

constexpr double kMin = std::numeric_limits<double>::denorm_min();

const Case kCases[] = {
    {"0e0", 0.0, false},
    {"1e0", 1.0, false},
    {"125e-3", 0.125, false},
    {"1e22", 1e22, false},
    {"1e23", 1e23, false},                              // not exact: the nearest double
    {"9007199254740993e0", 9007199254740992.0, false},  // a tie goes to the even neighbour
    {"9007199254740995e0", 9007199254740996.0, false},
    {"17976931348623157e292", std::numeric_limits<double>::max(), false},
    {"17976931348623159e292", 0.0, true},  // beyond the largest double
    {"18e307", 0.0, true},
    {"22250738585072014e-324", std::numeric_limits<double>::min(), false},
    {"1e-310", 1e-310, false},  // a denormal is read, not refused
    {"5e-324", kMin, false},
    {"3e-324", kMin, false},
    {"2e-324", 0.0, true},  // below half the smallest step
    {"1e-400", 0.0, true},
    {"123456789012345678901234567890e-29", 1.2345678901234568, false},
};

TEST(ReadDouble, ThePortableReadingGivesTheKnownValues) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    double value = -1.0;
    const auto end = c.text + std::strlen(c.text);
    const auto result = ReadDoublePortable(c.text, end, value);
    if (c.outOfRange) {
      EXPECT_EQ(result.ec, std::errc::result_out_of_range);
      EXPECT_EQ(value, -1.0);  // untouched, as from_chars leaves it
    } else {
      EXPECT_EQ(result.ec, std::errc{});
      EXPECT_EQ(result.ptr, end);
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(ReadDouble, ThePortableReadingAgreesWithTheStandardLibrary) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const auto end = c.text + std::strlen(c.text);
    double portable = -1.0;
    double standard = -1.0;
    const auto a = ReadDoublePortable(c.text, end, portable);
    const auto b = ReadDouble(c.text, end, standard);
    EXPECT_EQ(a.ec, b.ec);
    EXPECT_EQ(a.ptr, b.ptr);
    EXPECT_EQ(portable, standard);
  }
}

}  // namespace
}  // namespace lt::console

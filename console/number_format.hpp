// The two ways the game shows a number: the free format and the number templates,
// both computed from the exact stored single-precision value through its 16-digit
// decimal form. The digits are our own code, not the C library's.
//
// Decisions for what the rules leave open (see number_format.cpp):
// - The 16-digit form is the nearest 16-digit decimal of the exact value; an exact
//   tie at the 17th digit goes to the even 16th digit (round half to even).
// - Negative zero is zero, not a negative value: it formats exactly as +0 does
//   (free format " 0 ", "######" gives "     0", SixteenDigits gives negative false).
// - Values the game never holds are formatted as the value ToSingle (single.hpp) would
//   have stored: a NaN as 0, +infinity as FLT_MAX, -infinity as -FLT_MAX.
// - A template without a "#" (never in the game) gives its text, then the free format.
#pragma once

#include <string>
#include <string_view>

namespace lt::console {

// The free-format item: sign (space or "-"), digits, a trailing space.
std::string FormatNumber(float value);

// The value laid out through a template such as "###,###.##"; characters in front
// of the field (the "$") are part of the result, and a value too wide for the
// field starts with "%".
std::string FormatUsing(std::string_view pattern, float value);

// The 16-digit decimal form of a single: the significant digits (no trailing zeros,
// "0" for zero) and the number of digits before the decimal point.
struct DecimalForm {
  std::string digits;
  int pointPosition = 0;  // value = 0.digits * 10^pointPosition
  bool negative = false;
};
DecimalForm SixteenDigits(float value);

}  // namespace lt::console

// Reading a double from the digits-and-exponent form the number syntax builds
// ("12345e-7": no point, no sign, no locale), correctly rounded, with the range errors
// of from_chars: the standard library's from_chars where it has one for floating point,
// otherwise a portable reading with the same results.
#pragma once

#include <charconv>

namespace lt::console {

// Correctly rounded; result_out_of_range (value untouched) when the number lies beyond
// the double range or below its smallest step.
std::from_chars_result ReadDouble(const char* first, const char* last, double& value);

// The portable reading through strtod, also built where from_chars exists so that the
// two are compared by the tests.
std::from_chars_result ReadDoublePortable(const char* first, const char* last, double& value);

}  // namespace lt::console

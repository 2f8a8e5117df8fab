// The two readings of a double: from_chars where the standard library has it for
// floating point, strtod with the same results where it does not. strtod is correctly
// rounded in the C libraries the game is built with, and the form it reads here has no
// point, so the locale plays no part; its range errors are told by the result, as
// from_chars tells them.
#include "console/read_double.hpp"

#include <cmath>
#include <cstdlib>
#include <string>

namespace lt::console {

std::from_chars_result ReadDoublePortable(const char* first, const char* last, double& value) {
  const std::string text(first, last);
  char* end = nullptr;
  const double read = std::strtod(text.c_str(), &end);
  const auto length = end - text.c_str();
  if (length == 0) return {first, std::errc::invalid_argument};
  bool nonZeroDigit = false;
  for (const char c : text) {
    if (c == 'e' || c == 'E') break;
    if (c >= '1' && c <= '9') nonZeroDigit = true;
  }
  if (std::isinf(read) || (read == 0.0 && nonZeroDigit)) {
    return {first + length, std::errc::result_out_of_range};
  }
  value = read;
  return {first + length, std::errc{}};
}

std::from_chars_result ReadDouble(const char* first, const char* last, double& value) {
#if defined(__cpp_lib_to_chars)
  return std::from_chars(first, last, value);
#else
  return ReadDoublePortable(first, last, value);  // no floating-point from_chars here
#endif
}

}  // namespace lt::console

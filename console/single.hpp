// The game's number type: every value it keeps is single precision, worked out in
// double and stored back. Storing is the one place where a result that a single
// cannot hold is made to fit: it saturates instead of becoming an infinity.
#pragma once

#include <cfloat>
#include <cmath>

namespace lt::console {

// Stores a computed value as single precision: the nearest single, or the largest
// finite single of its sign when the value lies beyond the single range.
inline float ToSingle(double value) {
  if (std::isnan(value)) return 0.0f;  // never produced by the game; no undefined cast
  if (value > static_cast<double>(FLT_MAX)) return FLT_MAX;
  if (value < -static_cast<double>(FLT_MAX)) return -FLT_MAX;
  return static_cast<float>(value);
}

// True when the nearest single of a finite double would be an infinity: the value
// that a number target refuses with "Overflow".
inline bool BeyondSingle(double value) {
  return std::fabs(value) >= 0x1.ffffffp127;  // halfway between FLT_MAX and 2^128
}

// Converts a computed row or column to a whole number, a half going to the even
// neighbour (29.5 gives 30, 28.5 gives 28); NaN gives 0, which no cast may see.
inline int ToWhole(double value) {
  if (std::isnan(value)) return 0;
  const double lower = std::floor(value);
  const double fraction = value - lower;
  double whole = lower;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(lower, 2.0) != 0.0)) whole = lower + 1.0;
  if (whole > 1e9) return 1000000000;
  if (whole < -1e9) return -1000000000;
  return static_cast<int>(whole);
}

}  // namespace lt::console

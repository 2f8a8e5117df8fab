// The game's random numbers, bit for bit: a 24-bit linear congruential generator,
// seeded from the bit pattern of a double, and the rounding down the price rule uses.
#pragma once

#include <cstdint>

namespace lt::console {

class RandomGenerator {
 public:
  static constexpr std::uint32_t kStartState = 327680;  // 050000 hexadecimal

  // The next number r, 0 <= r < 1, a whole multiple of 1/16777216.
  float NextRandom();
  // Replaces bits 8 to 23 of the state by the two upper 16-bit words of the value's
  // bit pattern, XORed; bits 0 to 7 carry over.
  void SeedRandom(double value);

  std::uint32_t State() const { return state_; }
  void SetState(std::uint32_t state) { state_ = state & 0xFFFFFF; }

 private:
  std::uint32_t state_ = kStartState;
};

// Seconds since midnight with hundredths, rounded to the nearest single.
float SecondsOfDay(int hours, int minutes, int seconds, int hundredths);

// The largest whole number not above x.
double Floor(double x);

}  // namespace lt::console

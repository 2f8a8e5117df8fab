// The generator's arithmetic, exact modulo 2^24.
#include "console/random.hpp"

#include <cmath>
#include <cstring>

#include "console/single.hpp"

namespace lt::console {

float RandomGenerator::NextRandom() {
  // From the start state 327680 this gives 11837123, so the first number returned is about
  // 0.7055475.
  const std::uint64_t next = (std::uint64_t{state_} * 16598013u + 12820163u) % 16777216u;
  state_ = static_cast<std::uint32_t>(next);
  return static_cast<float>(state_) / 16777216.0f;  // exact: 24 bits
}

void RandomGenerator::SeedRandom(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const auto high = static_cast<std::uint32_t>((bits >> 48) & 0xFFFF);
  const auto next = static_cast<std::uint32_t>((bits >> 32) & 0xFFFF);
  // The low byte survives, so one seed value can start different sequences; 1.0 on the start state
  // gives 0x3FF000.
  state_ = (state_ % 256) + (high ^ next) * 256;
}

float SecondsOfDay(int hours, int minutes, int seconds, int hundredths) {
  // Whole hundredths are summed first, so only the division rounds before ToSingle: 1, 2, 3, 50
  // gives 372350 / 100 = 3723.5.
  const double total = (((hours * 60.0 + minutes) * 60.0 + seconds) * 100.0 + hundredths) / 100.0;
  return ToSingle(total);
}

double Floor(double x) { return std::floor(x); }

}  // namespace lt::console

// Cost per call of the number formatting, for values the game shows:
// prices and cash through the money templates, the day counter and the piggy-bank
// balance in free format.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

#include "console/number_format.hpp"

namespace {

using lt::console::FormatNumber;
using lt::console::FormatUsing;
using lt::console::SixteenDigits;

// Prices and money as stored (single precision), positive and negative, small and large.
const std::vector<float>& MoneyValues() {
  static const std::vector<float> values = {
      10000.0f, -5000.0f, 37999.0f, 600000.0f, 0.07f,    1234.56f,  -250.75f, 12.345f,
      99999.5f, 45.0f,    0.5f,     15000.0f,  3287.43f, 123456.8f, 1.5e7f,   -3500.0f};
  return values;
}

// Free-format values: day counters, map positions, balances with cents.
const std::vector<float>& FreeValues() {
  static const std::vector<float> values = {1.0f,  45.0f,       12.0f,      600.0f,
                                            0.5f,  1234.5f,     12345.67f,  9999999.0f,
                                            -2.0f, 12345678.0f, 0.0001234f, 37.0f};
  return values;
}

template <typename Format>
void Run(benchmark::State& state, const std::vector<float>& values, Format format) {
  std::size_t i = 0;
  for (auto _ : state) {
    std::string text = format(values[i]);
    benchmark::DoNotOptimize(text);
    i = i + 1 == values.size() ? 0 : i + 1;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_FormatUsing_Money(benchmark::State& state) {  // "###,###.##": prices, amounts
  Run(state, MoneyValues(), [](float v) { return FormatUsing("###,###.##", v); });
}
BENCHMARK(BM_FormatUsing_Money);

void BM_FormatUsing_Dollars(benchmark::State& state) {  // "$###,###,###.##": the totals
  Run(state, MoneyValues(), [](float v) { return FormatUsing("$###,###,###.##", v); });
}
BENCHMARK(BM_FormatUsing_Dollars);

void BM_FormatUsing_Whole(benchmark::State& state) {  // "######": quantities
  Run(state, MoneyValues(), [](float v) { return FormatUsing("######", v); });
}
BENCHMARK(BM_FormatUsing_Whole);

void BM_FormatNumber(benchmark::State& state) {
  Run(state, FreeValues(), [](float v) { return FormatNumber(v); });
}
BENCHMARK(BM_FormatNumber);

void BM_FormatNumber_Day(benchmark::State& state) {  // the day counter alone
  const std::vector<float> days = {1.0f, 7.0f, 23.0f, 45.0f};
  Run(state, days, [](float v) { return FormatNumber(v); });
}
BENCHMARK(BM_FormatNumber_Day);

void BM_SixteenDigits(benchmark::State& state) {
  Run(state, MoneyValues(), [](float v) { return SixteenDigits(v).digits; });
}
BENCHMARK(BM_SixteenDigits);

// The slow path on purpose: tiny and huge magnitudes that need the bignum.
void BM_FormatNumber_Extremes(benchmark::State& state) {
  const std::vector<float> extremes = {1.4e-45f, 1.17549435e-38f, 3.4e38f, 1e-20f, 1e30f};
  Run(state, extremes, [](float v) { return FormatNumber(v); });
}
BENCHMARK(BM_FormatNumber_Extremes);

}  // namespace

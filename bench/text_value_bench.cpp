// Cost of TextValue per call on the answers players typically type: a plain
// amount, an amount with trailing letters, an exponent and a leading blank.
#include <benchmark/benchmark.h>

#include <string_view>

#include "console/text_value.hpp"

namespace {

void BM_TextValue(benchmark::State& state, std::string_view answer) {
  for (auto _ : state) {
    std::string_view text = answer;
    benchmark::DoNotOptimize(text);
    benchmark::DoNotOptimize(lt::console::TextValue(text));
  }
}

BENCHMARK_CAPTURE(BM_TextValue, plain, std::string_view("2500"));
BENCHMARK_CAPTURE(BM_TextValue, trailing_letters, std::string_view("12abc"));
BENCHMARK_CAPTURE(BM_TextValue, exponent, std::string_view("1e3"));
BENCHMARK_CAPTURE(BM_TextValue, leading_blank, std::string_view(" 3"));
BENCHMARK_CAPTURE(BM_TextValue, eighteen_digits, std::string_view("123456789.012345678"));

}  // namespace

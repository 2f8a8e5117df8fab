// The console's hot paths and a whole game: PollTraps with nothing pending, one full
// screen drawn through print statements, and a headless game of 46 moves.
#include <benchmark/benchmark.h>

#include "console/console.hpp"
#include "game/core/day_loop.hpp"
#include "game/core/start_up.hpp"
#include "game/screen_table.hpp"
#include "support/headless_terminal.hpp"
#include "tests/support/game_script.hpp"

namespace lt {
namespace {

// A backend with nothing to say: the real terminal's idle case, where a step point
// is one flag test (the headless one hears of every step, so it is not used here).
class QuietTerminal final : public terminal::Terminal {
 public:
  bool TakeArrival(std::vector<pc::KeyEvent>& events) override {
    events.clear();
    return false;
  }
  void Wait(std::int64_t) override {}
  void Present(const pc::TextScreen&) override {}
  std::int64_t MonotonicMs() override { return 0; }
  terminal::TimeOfDay LocalTime() override { return {}; }
  void Beep() override {}
};

void BM_PollTrapsIdle(benchmark::State& state) {
  QuietTerminal term;
  console::Console con(term);
  for (auto _ : state) {
    con.PollTraps();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PollTrapsIdle);

void BM_FullScreen(benchmark::State& state) {
  QuietTerminal term;
  console::Console con(term);
  const float value = 123456.78f;
  for (auto _ : state) {
    con.ClearScreen();
    for (int row = 1; row <= 24; ++row) {
      con.PrintLine({console::Tab(14), console::Text("Portable Cd Player"), console::Tab(60),
                     console::Using("###,###.##", value)});
    }
    benchmark::DoNotOptimize(con.Screen().At(24, 60));
  }
}
BENCHMARK(BM_FullScreen);

void BM_HeadlessGameOf46Moves(benchmark::State& state) {
  std::uint64_t steps = 0;
  for (auto _ : state) {
    terminal::HeadlessTerminal term;
    testing::PlayIdleGame(term);
    console::Console con(term, &term);
    core::Game game(con, FullScreenTable());
    core::StartUp(game);
    core::ShowTitle(game);
    core::DayLoop(game);
    steps = term.Steps();
    benchmark::DoNotOptimize(game.s.day);
  }
  state.counters["steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_HeadlessGameOf46Moves)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lt

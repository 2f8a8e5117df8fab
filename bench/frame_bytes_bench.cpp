// What the game sends a terminal, frame by frame: the whole title, the main screen
// drawn over the introduction, a highlight move and a map step, on a terminal that
// erases in the current background (argument 1) and on one that does not (0). The
// game runs on the headless script; every frame it presents goes through the real renderer.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "console/console.hpp"
#include "game/core/day_loop.hpp"
#include "game/core/start_up.hpp"
#include "game/screen_table.hpp"
#include "support/headless_terminal.hpp"
#include "terminal/ansi/ansi_renderer.hpp"
#include "tests/support/game_script.hpp"

namespace lt {
namespace {

// The scripted backend with the real renderer behind it: records the bytes of every
// frame presented.
class RenderingTerminal final : public terminal::Terminal {
 public:
  RenderingTerminal(terminal::HeadlessTerminal& script, terminal::OutputMode mode)
      : script_(script), renderer_(24, mode) {}
  bool TakeArrival(std::vector<pc::KeyEvent>& events) override {
    return script_.TakeArrival(events);
  }
  void Wait(std::int64_t deadline) override { script_.Wait(deadline); }
  void Pause(std::int64_t until) override { script_.Pause(until); }
  void Present(const pc::TextScreen& screen) override {
    frames.push_back(renderer_.Frame(screen).size());
  }
  std::int64_t MonotonicMs() override { return script_.MonotonicMs(); }
  terminal::TimeOfDay LocalTime() override { return script_.LocalTime(); }
  void Beep() override {}

  std::vector<std::size_t> frames;

 private:
  terminal::HeadlessTerminal& script_;
  terminal::AnsiRenderer renderer_;
};

std::size_t Sum(const std::vector<std::size_t>& v, std::size_t from, std::size_t to) {
  std::size_t total = 0;
  for (std::size_t i = from; i < to && i < v.size(); ++i) total += v[i];
  return total;
}

void BM_GameFrameBytes(benchmark::State& state) {
  std::vector<std::size_t> frames;
  std::size_t titleFrames = 0;
  std::size_t menuFrame = 0;
  std::size_t moveFrame = 0;
  std::size_t mapFrame = 0;
  for (auto _ : state) {
    terminal::HeadlessTerminal script;
    RenderingTerminal term(script, terminal::OutputMode{true, true, state.range(0) != 0});
    console::Console con(term);
    core::Game game(con, FullScreenTable());
    testing::PressShift(script);
    script.Probe([&] { menuFrame = term.frames.size(); });
    script.Press(pc::scan::kDown);
    script.Press(pc::scan::kDown);
    script.Probe([&] { moveFrame = term.frames.size(); });
    script.Press(pc::scan::kDown);
    script.Press(pc::scan::kDown);
    script.Press(pc::scan::kSpace);
    script.Type("\r");
    script.Probe([&] { mapFrame = term.frames.size(); });
    script.Press(pc::scan::kLeft);
    script.Probe([] {});
    try {
      core::StartUp(game);
      core::ShowTitle(game);
      titleFrames = term.frames.size();
      core::DayLoop(game);
    } catch (const terminal::ScriptExhausted&) {
    }
    frames = term.frames;
  }
  // The title: the paced banner frames and the introduction shown for its wait.
  state.counters["title_bytes"] = static_cast<double>(Sum(frames, 0, titleFrames));
  state.counters["title_frames"] = static_cast<double>(titleFrames);
  state.counters["main_over_intro"] = static_cast<double>(frames[menuFrame - 1]);
  state.counters["highlight_move"] = static_cast<double>(frames[moveFrame - 1]);
  state.counters["map_step"] = static_cast<double>(frames[mapFrame]);
}
BENCHMARK(BM_GameFrameBytes)->ArgName("background_erase")->Arg(1)->Arg(0)->Iterations(1);

}  // namespace
}  // namespace lt

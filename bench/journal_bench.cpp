// The journal's figures: the bytes of a whole game; a native resume, a whole game's
// journal replayed to its end and handed over; the cost of recording while playing
// (the same whole game with and without the journal, and bytes per arrival); the
// terminal edition's file store, a write and a write with its fdatasync.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "game/whole_game.hpp"
#include "support/headless_terminal.hpp"
#include "terminal/journal/journal_terminal.hpp"
#include "terminal/posix/journal_file.hpp"
#include "tests/journal/timed_game.hpp"
#include "tests/support/game_script.hpp"
#include "tests/support/memory_store.hpp"

namespace lt {
namespace {

namespace journal = terminal::journal;

// The whole timed game (tests/journal/timed_game.hpp) recorded, and how many arrivals it took.
struct Recorded {
  std::vector<std::uint8_t> bytes;
  std::size_t arrivals = 0;
};

Recorded RecordTimedGame() {
  terminal::HeadlessTerminal live;
  const testing::TimedGame game;
  game.LoadInto(live);
  testing::MemoryStore store;
  journal::JournalTerminal recorder(live, &store, journal::Header{});
  console::Console console(recorder);
  PlayWholeGame(console);  // not finished: a game to resume
  return {store.bytes, game.Arrivals()};
}

void BM_JournalOfAWholeGame(benchmark::State& state) {
  Recorded recorded;
  for (auto _ : state) recorded = RecordTimedGame();
  state.counters["bytes"] = static_cast<double>(recorded.bytes.size());
  state.counters["arrivals"] = static_cast<double>(recorded.arrivals);
  state.counters["bytes_per_arrival"] =
      static_cast<double>(recorded.bytes.size()) / static_cast<double>(recorded.arrivals);
}
BENCHMARK(BM_JournalOfAWholeGame)->Unit(benchmark::kMillisecond)->Iterations(3);

// A resume of the whole game: the journal checked, replayed to its end, the hand-over
// made (the backend behind has no keys, so the game stops at its next wait).
void BM_ResumeAWholeGame(benchmark::State& state) {
  const Recorded recorded = RecordTimedGame();
  std::size_t replayed = 0;
  for (auto _ : state) {
    std::string error;
    benchmark::DoNotOptimize(journal::Check(recorded.bytes, error));
    terminal::HeadlessTerminal live;
    journal::JournalTerminal resumed(live, nullptr, recorded.bytes);
    console::Console console(resumed);
    try {
      PlayWholeGame(console);
    } catch (const terminal::ScriptExhausted&) {
    }
    replayed = resumed.RecordsReplayed();
  }
  state.counters["records"] = static_cast<double>(replayed);
  state.counters["bytes"] = static_cast<double>(recorded.bytes.size());
}
BENCHMARK(BM_ResumeAWholeGame)->Unit(benchmark::kMillisecond);

// The same whole game (the idle one, scripted at the waits) played on the headless
// backend alone (0) and through the journal into memory (1): the difference over the
// arrivals is what recording costs each.
void BM_WholeGameRecorded(benchmark::State& state) {
  const bool recorded = state.range(0) != 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    terminal::HeadlessTerminal live;
    testing::PlayIdleGame(live);
    testing::MemoryStore store;
    journal::JournalOptions options;
    options.markIntervalMs = 0;
    journal::JournalTerminal recorder(live, &store, journal::Header{}, options);
    console::Console console(recorded ? static_cast<terminal::Terminal&>(recorder)
                                      : static_cast<terminal::Terminal&>(live));
    benchmark::DoNotOptimize(PlayWholeGame(console).reason);
    bytes = store.bytes.size();
  }
  state.counters["journal_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WholeGameRecorded)->ArgName("journal")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The terminal edition's store on a file in $TMPDIR (or /tmp): one record's write, and
// the write with the fdatasync that comes before each wait for the player.
void BM_JournalFileWrite(benchmark::State& state) {
  const bool sync = state.range(0) != 0;
  const char* tmp = std::getenv("TMPDIR");
  std::string folderPath = std::string(tmp != nullptr ? tmp : "/tmp") + "/lt-bench-XXXXXX";
  if (mkdtemp(folderPath.data()) == nullptr) {
    state.SkipWithError("mkdtemp");
    return;
  }
  std::string error;
  bool busy = false;
  {
    const auto folder = terminal::JournalFolder::Take(folderPath + "/lockertrade", error, busy);
    if (!folder) {
      state.SkipWithError(error.c_str());
      return;
    }
    const auto file = folder->OpenGame(true, error);
    const std::vector<std::uint8_t> record = {0x21, 0x00, 0x84, 0x02, 0x1C, 0x45, 0x01, 0x00};
    for (auto _ : state) {
      file->Append(record);
      if (sync) file->Sync();
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(folderPath, ignored);
}
BENCHMARK(BM_JournalFileWrite)->ArgName("fdatasync")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lt

// A whole game recorded against the clock, its journal cut where a kill would leave it
// (after any one of its writes: a table of places, and some thirty spread over the
// game) and resumed from each cut on a fresh backend, whose clock started elsewhere,
// that goes on with the rest of the player's keys: the hand-over shows the screen where
// the game stood, and from there the live backend is shown exactly the screens of the
// game that was never cut, at the same moments, to the same end. The resumed journal,
// replayed from its start, ends there too.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "game/whole_game.hpp"
#include "journal/spy_terminal.hpp"
#include "journal/timed_game.hpp"
#include "support/headless_terminal.hpp"
#include "support/memory_store.hpp"
#include "terminal/journal/journal_terminal.hpp"

namespace lt::testing {
namespace {

namespace journal = terminal::journal;
using journal::RecordKind;

// One write of the journal, with what the live side had seen when it was made.
struct Write {
  std::size_t size = 0;      // the journal's bytes after it
  std::size_t arrivals = 0;  // arrivals the live backend had given
  std::int64_t now = 0;      // the live clock
  std::size_t screens = 0;   // distinct screens presented so far
  std::size_t presents = 0;
  std::size_t waits = 0;
  RecordKind last = RecordKind::kEnd;  // the last record it wrote
};

struct Recording {
  TimedGame game;
  std::vector<std::uint8_t> journal;
  std::vector<Write> writes;
  std::vector<pc::TextScreen> screens;
  std::vector<std::int64_t> times;
  pc::EndReason reason = pc::EndReason::kInputEnded;
};

// The kind of the record that ends at each offset of the journal.
std::map<std::size_t, RecordKind> RecordEnds(const std::vector<std::uint8_t>& bytes) {
  std::string error;
  std::size_t offset = 0;
  EXPECT_TRUE(journal::ReadHeader(bytes, error, offset)) << error;
  std::map<std::size_t, RecordKind> ends;
  journal::Reader reader(bytes, offset);
  journal::Record record;
  while (reader.Next(record) == journal::Reader::Status::kRecord) {
    ends[reader.Offset()] = record.kind;
  }
  EXPECT_EQ(reader.Error(), "");
  return ends;
}

Recording Record() {
  Recording r;
  terminal::HeadlessTerminal live;
  r.game.LoadInto(live);
  SpyTerminal spy(live);
  MemoryStore store;
  store.onAppend = [&] {
    r.writes.push_back(Write{store.bytes.size(), spy.arrivals, live.MonotonicMs(),
                             spy.screens.size(), spy.presents, spy.waits});
  };
  {
    journal::JournalTerminal recorder(spy, &store, journal::Header{});
    console::Console console(recorder);
    r.reason = PlayWholeGame(console).reason;
    recorder.Finish(r.reason);
  }
  EXPECT_TRUE(live.ScriptDone());
  r.journal = store.bytes;
  r.screens = spy.screens;
  r.times = spy.times;
  const std::map<std::size_t, RecordKind> ends = RecordEnds(r.journal);
  for (Write& w : r.writes) {
    const auto end = ends.find(w.size);
    if (end != ends.end()) w.last = end->second;
  }
  return r;
}

const Recording& Original() {
  static const Recording recording = Record();
  return recording;
}

bool Shows(const pc::TextScreen& screen, const std::string& text) {
  return screen.Dump().find(text) != std::string::npos;
}

// The first difference between what the resumed game showed (its clock `shift` ahead)
// and the original's screens from `from` on, or "" when there is none. Each screen
// after the first comes at the moment it came in the original, so that waits cut
// short kept only their remaining time.
std::string Difference(const SpyTerminal& shown, const Recording& original, std::size_t from,
                       std::int64_t shift) {
  const std::vector<pc::TextScreen>& uncut = original.screens;
  if (from > uncut.size()) return "no screen to start from";
  for (std::size_t i = 0; i < shown.screens.size() || from + i < uncut.size(); ++i) {
    const std::string which = "screen " + std::to_string(i) + " after the hand-over";
    if (i >= shown.screens.size()) return which + " never came:\n" + uncut[from + i].Dump();
    if (from + i >= uncut.size()) return which + " is one too many:\n" + shown.screens[i].Dump();
    if (!SameScreen(shown.screens[i], uncut[from + i])) {
      return which + " differs; shown:\n" + shown.screens[i].Dump() + "\nuncut game:\n" +
             uncut[from + i].Dump();
    }
    if (i > 0 && shown.times[i] - shift != original.times[from + i]) {
      return which + " came at " + std::to_string(shown.times[i] - shift) + " ms, not at " +
             std::to_string(original.times[from + i]) + ":\n" + uncut[from + i].Dump();
    }
  }
  return "";
}

// Resumes the game from the journal as it stood after `w` and checks it against the original.
void ResumeAfter(const Write& w, const std::string& name) {
  SCOPED_TRACE(name + ": cut after " + std::to_string(w.size) + " bytes");
  const Recording& original = Original();
  const std::vector<std::uint8_t> cut(
      original.journal.begin(), original.journal.begin() + static_cast<std::ptrdiff_t>(w.size));
  std::string error;
  const auto summary = journal::Check(cut, error);
  ASSERT_TRUE(summary) << error;

  // The machine's clock started elsewhere (2 hours and some earlier), its time of day
  // going on from the original's: the journal's clock goes on from its last value. (A
  // journal that holds no clock value yet starts on the machine's clock, as a new game.)
  const std::int64_t kShift = summary->lastClock ? 7000000 : 0;
  terminal::HeadlessTerminal live;
  live.StartClockAt(w.now + kShift);
  if (kShift != 0) live.StartTimeOfDay({10, 3, 20, 0});  // 12:00 less 7000 s
  original.game.LoadInto(live, w.arrivals, kShift);
  SpyTerminal spy(live);
  MemoryStore store;
  store.bytes = cut;
  pc::EndReason reason = pc::EndReason::kInputEnded;
  {
    journal::JournalTerminal resumed(spy, &store, cut);
    console::Console console(resumed);
    reason = PlayWholeGame(console).reason;
    resumed.Finish(reason);
    EXPECT_FALSE(resumed.SaveFailure().has_value());
  }
  EXPECT_EQ(reason, original.reason);
  EXPECT_TRUE(live.ScriptDone()) << "keys of the player left untaken";
  // The hand-over shows the screen last shown, or the one the game was about to show;
  // from there on the same screens as the game that was never cut.
  const std::size_t last = w.screens == 0 ? 0 : w.screens - 1;
  const std::string fromLast = Difference(spy, original, last, kShift);
  const std::string fromNext = Difference(spy, original, last + 1, kShift);
  EXPECT_TRUE(fromLast.empty() || fromNext.empty()) << fromLast;

  // The journal of the resumed game replays whole: nothing presented until the end,
  // which shows the last screen of the uncut game.
  terminal::HeadlessTerminal nobody;
  SpyTerminal replaySpy(nobody);
  {
    journal::JournalTerminal replay(replaySpy, nullptr, store.bytes);
    console::Console console(replay);
    EXPECT_EQ(PlayWholeGame(console).reason, original.reason);
    replay.Finish(original.reason);
  }
  ASSERT_EQ(replaySpy.screens.size(), 1U);
  EXPECT_TRUE(SameScreen(replaySpy.screens[0], original.screens.back()));
  EXPECT_EQ(replaySpy.waits + replaySpy.pauses + replaySpy.beeps, 0U);
}

TEST(Resume, TheUncutGameIsAWholeGameInAFewKilobytes) {
  const Recording& r = Original();
  EXPECT_EQ(r.reason, pc::EndReason::kGameOver);
  EXPECT_TRUE(Shows(r.screens.back(), "Game Over")) << r.screens.back().Dump();
  EXPECT_LT(r.journal.size(), 64U * 1024);
  std::string error;
  const auto summary = journal::Check(r.journal, error);
  ASSERT_TRUE(summary) << error;
  EXPECT_EQ(summary->arrivals, r.game.Arrivals());
  EXPECT_EQ(summary->end, pc::EndReason::kGameOver);
}

TEST(Resume, FromEveryKindOfPlaceTheGameGoesOnAsIfNeverCut) {
  const Recording& r = Original();
  const TimedGame& g = r.game;
  const auto shown = [&r](const Write& w) -> const pc::TextScreen& {
    return r.screens.at(w.screens - 1);
  };
  struct Cut {
    const char* name;
    std::function<bool(const Write&)> at;  // the first write it holds for
    int nth = 1;                           // or the n-th
  };
  const Cut kCuts[] = {
      {"inside the title animation",
       [&](const Write& w) {
         return w.waits == 0 && w.presents >= 20 && Shows(shown(w), "ZORBLAX");
       }},
      {"ten seconds into the 15-second wait",
       [&](const Write& w) {
         return w.last == RecordKind::kMark && w.now >= 12000 && Shows(shown(w), "Welcome the");
       }},
      {"in a half-typed answer with Insert on",
       [&](const Write& w) {
         return w.arrivals == g.At(TimedGame::kInsertPressed) + 1 && w.last == RecordKind::kWait;
       }},
      {"in the day loop's passes after a move",
       [&](const Write& w) {
         return w.arrivals == g.At(TimedGame::kFirstWalkEnded) + 1 && w.last == RecordKind::kWait &&
                Shows(shown(w), "Day =");
       }},
      {"in the arrival screen run from the map's handler inside the Lunch Lady's question",
       [&](const Write& w) {
         return w.arrivals == g.At(TimedGame::kNestedArrival) + 1 && w.last == RecordKind::kMark;
       },
       2},
      {"in the 5-second arrival wait of the tenth move",
       [&](const Write& w) {
         return w.arrivals == g.At(TimedGame::kTenthWalkEnded) + 1 && w.last == RecordKind::kMark;
       },
       3},
      {"one key before the game is over",
       [&](const Write& w) {
         return w.arrivals == g.At(TimedGame::kGameOverReached) && w.last == RecordKind::kArrival;
       }},
      {"at the game-over screen",
       [&](const Write& w) {
         return w.arrivals == g.At(TimedGame::kGameOverReached) + 1 &&
                w.last == RecordKind::kWait && Shows(shown(w), "Game Over");
       }},
  };
  for (const Cut& cut : kCuts) {
    int seen = 0;
    const Write* found = nullptr;
    for (const Write& w : r.writes) {
      if (w.screens > 0 && cut.at(w) && ++seen == cut.nth) {
        found = &w;
        break;
      }
    }
    ASSERT_NE(found, nullptr) << "no write " << cut.name;
    ResumeAfter(*found, cut.name);
  }
}

TEST(Resume, AfterAnyWriteTheGameGoesOnAsIfNeverCut) {
  const Recording& r = Original();
  ASSERT_GT(r.writes.size(), 1000U);
  constexpr std::size_t kEvery = 131;  // some 30 cuts spread over the whole game
  for (std::size_t i = 0; i + 1 < r.writes.size(); i += kEvery) {
    ResumeAfter(r.writes[i], "write " + std::to_string(i));
  }
}

}  // namespace
}  // namespace lt::testing

// The journal in front of a backend, call by call: a replay answers as the recording
// was answered and asks the live backend nothing until the first call beyond the
// journal, where the live backend shows the last screen; the clock goes on from the
// last value recorded, a wait cut short keeps only its remaining time, keys held at the
// end are let go in one recorded arrival; a playback paces the screens as recorded; a
// replay that goes another way stops and says where; each arrival is stored before the console gets
// it and the store synced before each wait; a failed write costs the game nothing; only the game's
// own ends finish the journal.
#include "terminal/journal/journal_terminal.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/console.hpp"
#include "game/whole_game.hpp"
#include "journal/spy_terminal.hpp"
#include "support/game_script.hpp"
#include "support/headless_terminal.hpp"
#include "support/memory_store.hpp"

namespace lt::testing {
namespace {

namespace journal = terminal::journal;
using Bytes = std::vector<std::uint8_t>;
using Events = std::vector<pc::KeyEvent>;

// The live backend's calls, one word each, in order.
class CallLog final : public terminal::Terminal {
 public:
  explicit CallLog(terminal::HeadlessTerminal& live) : live_(live) {}
  bool TakeArrival(Events& events) override {
    const bool got = live_.TakeArrival(events);
    calls.emplace_back(got ? "keys" : "poll");
    return got;
  }
  void Wait(std::int64_t deadlineMs) override {
    calls.push_back("wait " + std::to_string(deadlineMs));
    live_.Wait(deadlineMs);
  }
  void Pause(std::int64_t untilMs) override {
    calls.push_back("pause " + std::to_string(untilMs));
    live_.Pause(untilMs);
  }
  void Present(const pc::TextScreen& screen) override {
    calls.push_back("present " + screen.RowText(1).substr(0, 1));
    live_.Present(screen);
  }
  std::int64_t MonotonicMs() override {
    calls.emplace_back("clock");
    return live_.MonotonicMs();
  }
  terminal::TimeOfDay LocalTime() override {
    calls.emplace_back("time");
    return live_.LocalTime();
  }
  void Beep() override { calls.emplace_back("beep"); }

  std::vector<std::string> calls;

 private:
  terminal::HeadlessTerminal& live_;
};

pc::TextScreen ScreenWith(char c) {
  pc::TextScreen screen;
  screen.PutCharacter(static_cast<std::uint8_t>(c));
  return screen;
}

Events Tap(std::uint8_t scan) { return {pc::Press(scan), pc::Release(scan)}; }

// A run of calls as the console makes them, each checked against the answer expected.
struct Call {
  enum Kind { kPoll, kKeys, kClock, kTime, kPresent, kWait, kPause, kBeep } kind;
  std::int64_t value;  // kClock: the reading; kWait, kPause: the deadline
  Events events;       // kKeys
  char screen;         // kPresent
};
Call Poll() { return {Call::kPoll, 0, {}, ' '}; }
Call Keys(Events events) { return {Call::kKeys, 0, std::move(events), ' '}; }
Call Clock(std::int64_t reading) { return {Call::kClock, reading, {}, ' '}; }
Call Time() { return {Call::kTime, 0, {}, ' '}; }
Call Shown(char screen) { return {Call::kPresent, 0, {}, screen}; }
Call WaitUntil(std::int64_t deadline) { return {Call::kWait, deadline, {}, ' '}; }
Call PauseUntil(std::int64_t until) { return {Call::kPause, until, {}, ' '}; }
Call Bell() { return {Call::kBeep, 0, {}, ' '}; }

void Make(journal::JournalTerminal& t, const Call& call) {
  Events events;
  switch (call.kind) {
    case Call::kPoll:
      EXPECT_FALSE(t.TakeArrival(events));
      break;
    case Call::kKeys:
      EXPECT_TRUE(t.TakeArrival(events));
      EXPECT_EQ(events, call.events);
      break;
    case Call::kClock:
      EXPECT_EQ(t.MonotonicMs(), call.value);
      break;
    case Call::kTime:
      EXPECT_EQ(t.LocalTime().hours, 12);
      break;
    case Call::kPresent:
      t.Present(ScreenWith(call.screen));
      break;
    case Call::kWait:
      t.Wait(call.value);
      break;
    case Call::kPause:
      t.Pause(call.value);
      break;
    case Call::kBeep:
      t.Beep();
      break;
  }
}

// What the recorded run below makes: the title's kind of calls, then a key at a wait.
const std::vector<Call>& RecordedCalls() {
  static const std::vector<Call> calls = {
      Time(),
      Poll(),
      Poll(),
      Clock(0),
      PauseUntil(50),
      Shown('A'),
      Bell(),
      Poll(),
      Shown('B'),
      WaitUntil(terminal::kNoDeadline),
      Keys(Tap(pc::scan::kEnter)),
      Poll(),
      Clock(1000),
      Shown('C'),
      WaitUntil(6000),
  };
  return calls;
}

// The run recorded in front of a headless backend whose player presses Enter at 1000 ms.
Bytes RecordedJournal() {
  terminal::HeadlessTerminal live;
  live.AtTime(1000, Tap(pc::scan::kEnter));
  MemoryStore store;
  journal::JournalTerminal recorder(live, &store, journal::Header{});
  for (const Call& call : RecordedCalls()) Make(recorder, call);
  return store.bytes;
}

TEST(JournalTerminal, AReplayAnswersAsRecordedAndTheLiveBackendHearsNothingUntilTheHandOver) {
  const Bytes recorded = RecordedJournal();
  terminal::HeadlessTerminal headless;
  headless.StartClockAt(500000);
  CallLog live(headless);
  journal::JournalTerminal replay(live, nullptr, recorded);
  for (const Call& call : RecordedCalls()) Make(replay, call);
  EXPECT_TRUE(live.calls.empty()) << live.calls.front();
  EXPECT_TRUE(replay.Replaying());
  // The journal ends with the last wait's clock marks (it ran out at 6000 ms, its last
  // mark 5000). The console takes the wait up again: the live backend shows the last
  // screen, then answers; the clock goes on from the last mark.
  Make(replay, Poll());
  EXPECT_FALSE(replay.Replaying());
  EXPECT_EQ(live.calls, (std::vector<std::string>{"clock", "present C", "poll"}));
  Make(replay, Clock(5000));
  Make(replay, WaitUntil(6000));  // the second left, on the live clock
  EXPECT_EQ(live.calls.back(), "wait 501000");
  Make(replay, Bell());
  EXPECT_EQ(live.calls.back(), "beep");
}

TEST(JournalTerminal, APlaybackShowsEveryScreenAtTheRecordedPaceUntilItsEndOrAKey) {
  const Bytes recorded = RecordedJournal();
  struct Case {
    const char* name;
    std::int64_t keyAt;  // on the live clock, which starts at 100000; 0: none
    std::vector<std::string> shown;
    std::int64_t stoppedAt;
  };
  const Case kCases[] = {
      {"to the journal's end, the last wait's marks paced too",
       0,
       {"present A", "beep", "present B", "present C"},
       105000},
      {"a key half a second in", 100500, {"present A", "beep", "present B"}, 100500},
  };
  for (const Case& c : kCases) {
    terminal::HeadlessTerminal headless;
    headless.StartClockAt(100000);
    if (c.keyAt != 0) headless.AtTime(c.keyAt, Tap(pc::scan::kQ));
    CallLog live(headless);
    journal::JournalOptions options;
    options.playback = true;
    journal::JournalTerminal playback(live, nullptr, recorded, options);
    std::optional<pc::EndReason> ended;
    try {
      for (const Call& call : RecordedCalls()) Make(playback, call);
      Make(playback, Poll());
    } catch (const pc::ProgramEnd& end) {
      ended = end.reason;
    }
    EXPECT_EQ(ended, pc::EndReason::kGameOver) << c.name;
    std::vector<std::string> shown;
    for (const std::string& call : live.calls) {
      if (call.rfind("present", 0) == 0 || call == "beep") shown.push_back(call);
    }
    EXPECT_EQ(shown, c.shown) << c.name;
    EXPECT_EQ(headless.MonotonicMs(), c.stoppedAt) << c.name;
  }
}

TEST(JournalTerminal, AWaitCutShortKeepsOnlyItsRemainingTime) {
  // A 15-second wait that nobody ends, its marks written every second.
  terminal::HeadlessTerminal live;
  MemoryStore store;
  Bytes cut;
  journal::JournalTerminal recorder(live, &store, journal::Header{});
  EXPECT_EQ(recorder.MonotonicMs(), 0);
  recorder.Present(ScreenWith('W'));
  store.onAppend = [&] {
    if (live.MonotonicMs() == 10000) cut = store.bytes;  // killed 10 s into the wait
  };
  recorder.Wait(15000);
  EXPECT_EQ(live.MonotonicMs(), 15000);
  ASSERT_FALSE(cut.empty());

  terminal::HeadlessTerminal later;
  later.StartClockAt(777000);
  journal::JournalTerminal resumed(later, nullptr, cut);
  EXPECT_EQ(resumed.MonotonicMs(), 0);  // the wait's start, replayed
  resumed.Present(ScreenWith('W'));
  resumed.Wait(15000);
  EXPECT_EQ(later.MonotonicMs(), 777000);  // replayed: nothing waited
  EXPECT_EQ(resumed.MonotonicMs(), 10000);
  resumed.Wait(15000);
  EXPECT_EQ(later.MonotonicMs(), 782000);  // the remaining 5 seconds
  EXPECT_EQ(resumed.MonotonicMs(), 15000);
}

TEST(JournalTerminal, KeysHeldAtTheEndAreLetGoInOneRecordedArrival) {
  terminal::HeadlessTerminal live;
  live.AtTime(10, {pc::Press(pc::scan::kLeftShift)});
  live.AtTime(20, {pc::Press(pc::scan::kUp, true), pc::Press(pc::scan::kA)});
  live.AtTime(30, {pc::Release(pc::scan::kA)});
  MemoryStore store;
  {
    journal::JournalTerminal recorder(live, &store, journal::Header{});
    Events events;
    for (int i = 0; i < 3; ++i) {
      recorder.Wait(terminal::kNoDeadline);
      EXPECT_TRUE(recorder.TakeArrival(events));
    }
  }
  journal::JournalOptions options;
  options.onHandOver = [](Events& arrival) {  // a backend with lock states of its own
    arrival.push_back(pc::Press(pc::scan::kCapsLock));
    arrival.push_back(pc::Release(pc::scan::kCapsLock));
  };
  const Events handOver = {pc::Release(pc::scan::kUp, true), pc::Release(pc::scan::kLeftShift),
                           pc::Press(pc::scan::kCapsLock), pc::Release(pc::scan::kCapsLock)};
  terminal::HeadlessTerminal later;
  MemoryStore resumedStore;
  resumedStore.bytes = store.bytes;
  {
    journal::JournalTerminal resumed(later, &resumedStore, store.bytes, options);
    Events events;
    for (int i = 0; i < 3; ++i) {
      resumed.Wait(terminal::kNoDeadline);
      EXPECT_TRUE(resumed.TakeArrival(events));
    }
    EXPECT_TRUE(resumed.TakeArrival(events));
    EXPECT_EQ(events, handOver);
    EXPECT_FALSE(resumed.TakeArrival(events));  // the live backend's own from here
  }
  // The arrival is in the journal, in its place: a second resume gives it again.
  journal::JournalTerminal again(later, nullptr, resumedStore.bytes);
  Events events;
  for (int i = 0; i < 3; ++i) {
    again.Wait(terminal::kNoDeadline);
    EXPECT_TRUE(again.TakeArrival(events));
  }
  EXPECT_TRUE(again.TakeArrival(events));
  EXPECT_EQ(events, handOver);
  EXPECT_TRUE(again.Replaying());
}

TEST(JournalTerminal, AReplayThatGoesAnotherWayStopsAndSaysWhere) {
  const Bytes recorded = RecordedJournal();
  struct Case {
    const char* name;
    std::vector<Call> calls;  // the replay's calls, the last one going another way
    const char* told;
  };
  std::vector<Call> otherScreen(RecordedCalls().begin(), RecordedCalls().begin() + 8);
  otherScreen.push_back(Shown('X'));
  otherScreen.push_back(WaitUntil(terminal::kNoDeadline));
  const Case kCases[] = {
      {"another screen at a wait", otherScreen,
       "the screen before the wait of record 3 is not the one recorded"},
      {"the clock before the polls",
       {Time(), Clock(0)},
       "the game asked for the clock where the journal holds an empty poll (record 2)"},
      {"a poll too many",
       {Time(), Poll(), Poll(), Poll()},
       "the game asked for keys where the journal holds a clock reading (record 2)"},
      {"a wait instead of the time",
       {WaitUntil(0)},
       "the game asked for a wait where the journal holds a time of day (record 1)"},
      {"keys instead of the time",
       {Keys({})},
       "the game asked for keys where the journal holds a time of day (record 1)"},
  };
  for (const Case& c : kCases) {
    terminal::HeadlessTerminal live;
    journal::JournalTerminal replay(live, nullptr, recorded);
    std::string told;
    try {
      for (const Call& call : c.calls) {
        Events events;
        switch (call.kind) {  // the answers no longer matter: only where it stops
          case Call::kPoll:
          case Call::kKeys:
            replay.TakeArrival(events);
            break;
          case Call::kClock:
            replay.MonotonicMs();
            break;
          case Call::kTime:
            replay.LocalTime();
            break;
          case Call::kWait:
            replay.Wait(call.value);
            break;
          default:
            Make(replay, call);
        }
      }
    } catch (const pc::ProgramEnd& end) {
      EXPECT_EQ(end.reason, pc::EndReason::kReplayStopped) << c.name;
      told = end.detail;
    }
    EXPECT_EQ(told, c.told) << c.name;
  }
  // A game that ends while its journal goes on did not play as recorded.
  terminal::HeadlessTerminal live;
  journal::JournalTerminal replay(live, nullptr, recorded);
  Make(replay, Time());
  const std::optional<pc::ProgramEnd> stopped = replay.Finish(pc::EndReason::kGameOver);
  ASSERT_TRUE(stopped.has_value());
  EXPECT_EQ(stopped->reason, pc::EndReason::kReplayStopped);
  EXPECT_EQ(stopped->detail, "the game ended before its journal did");
}

TEST(JournalTerminal, EachArrivalIsStoredBeforeTheConsoleGetsItAndTheStoreSyncedBeforeEachWait) {
  terminal::HeadlessTerminal live;
  PlayIdleGame(live);
  MemoryStore store;
  journal::JournalOptions options;
  options.markIntervalMs = 0;
  journal::JournalTerminal recorder(live, &store, journal::Header{}, options);
  // The console's side of the journal: every arrival it takes is in the store already.
  class Checked final : public terminal::Terminal {
   public:
    Checked(journal::JournalTerminal& j, MemoryStore& s) : j_(j), s_(s) {}
    bool TakeArrival(Events& events) override {
      if (!j_.TakeArrival(events)) return false;
      std::string error;
      const auto summary = journal::Check(s_.bytes, error);
      if (!summary || summary->arrivals != ++arrivals) ++unstored;
      return true;
    }
    void Wait(std::int64_t deadline) override {
      const std::size_t before = s_.syncs;
      j_.Wait(deadline);
      if (s_.syncs != before + 1) ++unsynced;
      ++waits;
    }
    void Pause(std::int64_t until) override { j_.Pause(until); }
    void Present(const pc::TextScreen& screen) override { j_.Present(screen); }
    std::int64_t MonotonicMs() override { return j_.MonotonicMs(); }
    terminal::TimeOfDay LocalTime() override { return j_.LocalTime(); }
    void Beep() override { j_.Beep(); }
    std::size_t arrivals = 0, unstored = 0, waits = 0, unsynced = 0;

   private:
    journal::JournalTerminal& j_;
    MemoryStore& s_;
  } checked(recorder, store);
  console::Console console(checked);
  EXPECT_EQ(PlayWholeGame(console).reason, pc::EndReason::kGameOver);
  EXPECT_GT(checked.arrivals, 1900U);
  EXPECT_EQ(checked.unstored, 0U);
  EXPECT_GT(checked.waits, 1900U);
  EXPECT_EQ(checked.unsynced, 0U);
  EXPECT_LT(store.appends, 2 * checked.waits + 50);  // an arrival, a wait, the title's frames
}

TEST(JournalTerminal, AFailedWriteOrSyncCostsTheGameNothingAndIsToldOnce) {
  const auto play = [](MemoryStore& store) {
    terminal::HeadlessTerminal live;
    PlayIdleGame(live);
    journal::JournalOptions options;
    options.markIntervalMs = 0;
    journal::JournalTerminal j(live, &store, journal::Header{}, options);
    console::Console console(j);
    const pc::EndReason reason = PlayWholeGame(console).reason;
    j.Finish(reason);
    EXPECT_EQ(reason, pc::EndReason::kGameOver);
    EXPECT_NE(live.Shown().Dump().find("Game Over"), std::string::npos);
    return j.SaveFailure();
  };
  struct Case {
    const char* name;
    std::size_t failWritesFrom;
    bool failSyncs;
    std::size_t appends;  // attempted, the failed one included; 0: those before the first sync
  };
  const Case kCases[] = {
      {"the header's write", 1, false, 1},
      {"a write during the game", 40, false, 40},
      {"a sync", 0, true, 0},
  };
  for (const Case& c : kCases) {
    MemoryStore store;
    store.failWritesFrom = c.failWritesFrom;
    store.failSyncs = c.failSyncs;
    const std::optional<std::string> failure = play(store);
    EXPECT_EQ(failure, std::optional<std::string>("No space left on device")) << c.name;
    EXPECT_EQ(store.appends, c.appends != 0 ? c.appends : store.appendsAtFirstSync) << c.name;
    EXPECT_EQ(store.syncs, c.failSyncs ? 1U : 0U) << c.name;
    std::string error;
    if (!store.bytes.empty()) {
      EXPECT_TRUE(journal::Check(store.bytes, error)) << c.name << error;
    }
  }
  // An arrival beyond what a journal holds stops the recording the same way.
  terminal::HeadlessTerminal live;
  live.AtNextWait(Events(journal::kMaxArrivalEvents + 1, pc::Press(pc::scan::kLeftShift)));
  MemoryStore store;
  journal::JournalTerminal recorder(live, &store, journal::Header{});
  recorder.Wait(terminal::kNoDeadline);
  Events events;
  EXPECT_TRUE(recorder.TakeArrival(events));
  EXPECT_EQ(events.size(), journal::kMaxArrivalEvents + 1);
  EXPECT_EQ(recorder.SaveFailure(),
            std::optional<std::string>("an arrival of keys too large to record"));
}

TEST(JournalTerminal, OnlyTheGamesOwnEndsFinishTheJournal) {
  struct Case {
    pc::EndReason reason;
    bool finished;
  };
  const Case kCases[] = {{pc::EndReason::kGameOver, true},
                         {pc::EndReason::kBreak, true},
                         {pc::EndReason::kInputEnded, false},
                         {pc::EndReason::kSignal, false}};
  for (const Case& c : kCases) {
    terminal::HeadlessTerminal live;
    MemoryStore store;
    journal::JournalTerminal recorder(live, &store, journal::Header{});
    Events events;
    recorder.TakeArrival(events);
    recorder.Finish(c.reason);
    std::string error;
    const auto summary = journal::Check(store.bytes, error);
    ASSERT_TRUE(summary) << error;
    EXPECT_EQ(summary->end.has_value(), c.finished) << static_cast<int>(c.reason);
    if (c.finished) {
      EXPECT_EQ(*summary->end, c.reason);
    }
  }
}

}  // namespace
}  // namespace lt::testing

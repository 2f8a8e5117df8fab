// Key traps: which presses are captured, when handlers run and in what order, holds and
// re-runs, disarming, late binding, the read-only query of what a trap runs, the
// nesting limit, and the timed wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "support/headless_terminal.hpp"
#include "terminal/ansi/key_decoder.hpp"

namespace lt::console {
namespace {

using Events = std::vector<pc::KeyEvent>;

// What the key decoder makes of a terminal's bytes.
Events Decoded(std::string_view bytes) {
  terminal::KeyDecoder decoder;
  for (const char b : bytes) decoder.Feed(static_cast<std::uint8_t>(b));
  return decoder.TakeEvents();
}

Events Key(std::uint8_t scanCode, bool extended = false) {
  return {pc::Press(scanCode, extended), pc::Release(scanCode, extended)};
}

class TrapTest : public ::testing::Test {
 protected:
  // A handler that records its trap number in the log.
  struct Recorder {
    TrapTest* test;
    int trap;
  };
  static void Record(void* context) {
    auto* r = static_cast<Recorder*>(context);
    r->test->ran.push_back(r->trap);
    if (r->test->onRun) r->test->onRun(r->trap);
  }
  TrapHandler RecorderFor(int trap) {
    recorders.push_back(std::make_unique<Recorder>(Recorder{this, trap}));
    return TrapHandler{&Record, recorders.back().get()};
  }
  void ArmQuitAndSelect() {
    con.DefineKey(15, std::string_view("\x00\x10", 2));
    con.DefineKey(16, std::string_view("\x00\x39", 2));
    for (const int trap : {15, 16, 11, 12, 13, 14}) {
      con.BindTrap(trap, RecorderFor(trap));
      con.ArmTrap(trap);
    }
  }
  // Lets the script run its next entries through a line input, then polls once.
  std::string TypeLine() {
    std::string line;
    con.LineInput("", false, line);
    con.PollTraps();
    return line;
  }

  terminal::HeadlessTerminal term;
  Console con{term, &term};
  std::vector<int> ran;
  std::function<void(int)> onRun;
  std::vector<std::unique_ptr<Recorder>> recorders;
};

TEST_F(TrapTest, WhichPressesAreCaptured) {
  struct Case {
    const char* name;
    Events events;
    std::vector<int> handlers;
    std::string typed;  // what reaches the line input
  };
  const std::uint8_t q = pc::scan::kQ;
  const Case kCases[] = {
      {"q", Key(q), {15}, ""},
      {"shift+q is typed", pc::Chord(pc::scan::kLeftShift, q), {}, "Q"},
      {"right shift too", pc::Chord(pc::scan::kRightShift, q), {}, "Q"},
      {"ctrl+q is typed", pc::Chord(pc::scan::kCtrl, q), {}, "\x11"},
      {"space", Key(pc::scan::kSpace), {16}, ""},
      {"keypad up", Key(pc::scan::kUp), {11}, ""},
      {"keypad left", Key(pc::scan::kLeft), {12}, ""},
      {"cursor block up is not trapped", Key(pc::scan::kUp, true), {}, ""},
      {"cursor block right is not trapped", Key(pc::scan::kRight, true), {}, ""},
      {"letters pass", Key(pc::KeyForCharacter('w')->scan), {}, "w"},
  };
  for (const Case& c : kCases) {
    terminal::HeadlessTerminal t;
    Console console{t, &t};
    std::vector<int> seen;
    struct Ctx {
      std::vector<int>* seen;
      int trap;
    };
    std::vector<Ctx> contexts;
    contexts.reserve(6);
    console.DefineKey(15, std::string_view("\x00\x10", 2));
    console.DefineKey(16, std::string_view("\x00\x39", 2));
    for (const int trap : {15, 16, 11, 12, 13, 14}) {
      contexts.push_back(Ctx{&seen, trap});
      console.BindTrap(trap, TrapHandler{[](void* p) {
                                           auto* ctx = static_cast<Ctx*>(p);
                                           ctx->seen->push_back(ctx->trap);
                                         },
                                         &contexts.back()});
      console.ArmTrap(trap);
    }
    t.AtNextWait(c.events);
    t.Type("\r");
    std::string line;
    console.LineInput("", false, line);
    EXPECT_TRUE(seen.empty()) << c.name << ": no handler runs inside a line input";
    console.PollTraps();
    EXPECT_EQ(seen, c.handlers) << c.name;
    EXPECT_EQ(line, c.typed) << c.name;
  }
}

// Trap numbers outside 1..25 change nothing and reach no memory outside the table:
// the keys they might name are typed as before.
TEST_F(TrapTest, TrapNumbersOutsideTheTableChangeNothing) {
  for (const int trap : {0, -1, 26, 1000}) {
    con.DefineKey(trap, std::string_view("\x00\x10", 2));
    con.BindTrap(trap, RecorderFor(trap));
    con.ArmTrap(trap);
    con.DisarmTrap(trap);
    con.ArmTrap(trap);
  }
  term.AtNextWait(Key(pc::scan::kQ));
  term.AtNextWait(Key(pc::scan::kF1));
  term.Type("\r");
  EXPECT_EQ(TypeLine(), "q");
  EXPECT_TRUE(ran.empty());
}

TEST_F(TrapTest, KeypadCursorKeysAreTrappedWithNumLockOnOrOff) {
  ArmQuitAndSelect();
  term.AtNextWait(Key(pc::scan::kNumLock));
  term.AtNextWait(Key(pc::scan::kDown));
  term.AtNextWait(Key(pc::scan::kNumLock));
  term.AtNextWait(Key(pc::scan::kDown));
  term.Type("\r");
  EXPECT_EQ(TypeLine(), "");
  EXPECT_EQ(ran, (std::vector<int>{14}));  // one run: the second press came while pending
  ran.clear();
  term.AtNextWait(Key(pc::scan::kQ));  // Num Lock is off again: the quit key is caught
  term.Type("\r");
  TypeLine();
  EXPECT_EQ(ran, (std::vector<int>{15}));
}

TEST_F(TrapTest, CapsLockOrNumLockStopsTheQuitKeyUntilTheStatesAreCleared) {
  ArmQuitAndSelect();
  term.AtNextWait(Key(pc::scan::kCapsLock));
  term.AtNextWait(Key(pc::scan::kQ));
  term.Type("\r");
  EXPECT_EQ(TypeLine(), "Q");
  EXPECT_TRUE(ran.empty());
  con.ClearKeyboardStates();
  term.AtNextWait(Key(pc::scan::kQ));
  term.Type("\r");
  EXPECT_EQ(TypeLine(), "");
  EXPECT_EQ(ran, (std::vector<int>{15}));
}

// A terminal that speaks the keyboard protocol keeps its lock states: its lock keys
// change no state here, so with Num Lock on (and Caps Lock pressed) the space bar, q
// and the keypad's arrows are caught as usual, and keypad digits type in a line input.
TEST_F(TrapTest, ProtocolKeysAreCaughtWhateverTheTerminalsLockStates) {
  ArmQuitAndSelect();
  term.AtNextWait(
      Decoded("\x1b[57360;129u"     // Num Lock pressed: on
              "\x1b[57358;193u"     // Caps Lock pressed: on
              "\x1b[57358;129u"     // Caps Lock pressed: off again
              "\x1b[32;129;32u"     // space
              "\x1b[113;129;113u"   // q
              "\x1b[57407;129;56u"  // keypad 8, Num Lock on
              "\x1b[57420;1u"));    // keypad 2, Num Lock off
  term.Type("\r");
  EXPECT_EQ(TypeLine(), "");
  con.PollTraps();
  con.PollTraps();
  con.PollTraps();
  std::sort(ran.begin(), ran.end());
  EXPECT_EQ(ran, (std::vector<int>{11, 14, 15, 16}));
  ran.clear();
  term.AtNextWait(Key(pc::scan::kQ));  // no lock or shift state left on: caught as q
  term.Type("\r");
  TypeLine();
  EXPECT_EQ(ran, (std::vector<int>{15}));

  ran.clear();
  for (const int trap : {11, 14, 15}) con.DisarmTrap(trap);
  // Untrapped: keypad digits with text type them, Caps Lock's capital is typed, and
  // keypad 8 without text is the cursor key, which types nothing.
  term.AtNextWait(Decoded("\x1b[57407;129;56u\x1b[57401;129;50u\x1b[113;193;81u\x1b[57419u"));
  term.Type("\r");
  EXPECT_EQ(TypeLine(), "82Q");
  EXPECT_TRUE(ran.empty());
}

TEST_F(TrapTest, TwoTrapsInLineRunTheirBodiesInFallingOrder) {
  ArmQuitAndSelect();
  std::vector<std::string> order;
  // Each handler's first step is the Locate below; the log shows nesting.
  onRun = [&](int trap) {
    order.push_back("start " + std::to_string(trap));
    con.Locate(1, 1);
    order.push_back("body " + std::to_string(trap));
  };
  term.AtNextWait({pc::Press(pc::scan::kSpace), pc::Press(pc::scan::kQ)});
  term.Type("\r");
  TypeLine();
  EXPECT_EQ(order, (std::vector<std::string>{"start 15", "start 16", "body 16", "body 15"}));
}

TEST_F(TrapTest, PressesWhileHeldAreRememberedOnce) {
  ArmQuitAndSelect();
  int runs = 0;
  onRun = [&](int) {
    if (++runs == 1) {
      term.AtNextWait({pc::Press(pc::scan::kQ), pc::Press(pc::scan::kQ), pc::Press(pc::scan::kQ)});
      term.Type("\r");
      std::string line;
      con.LineInput("", false, line);  // the presses arrive while the handler runs
    }
  };
  term.AtNextWait(Key(pc::scan::kQ));
  term.Type("\r");
  TypeLine();
  con.PollTraps();
  EXPECT_EQ(runs, 2);
}

TEST_F(TrapTest, AHandlerThatDisarmsItsOwnTrapLeavesItOff) {
  ArmQuitAndSelect();
  onRun = [&](int trap) { con.DisarmTrap(trap); };
  term.AtNextWait(Key(pc::scan::kSpace));
  term.Type("\r");
  TypeLine();
  EXPECT_EQ(ran, (std::vector<int>{16}));
  term.Type("x");
  term.AtNextWait(Key(pc::scan::kSpace));
  term.Type("y\r");
  EXPECT_EQ(TypeLine(), "x y");  // off: the space bar types a space again
}

TEST_F(TrapTest, APressWithNoHandlerWaitsForTheBinding) {
  con.ArmTrap(11);
  term.AtNextWait(Key(pc::scan::kUp));
  term.Type("\r");
  TypeLine();
  EXPECT_TRUE(ran.empty());
  con.BindTrap(11, RecorderFor(11));  // the step of the next operation runs it
  con.Locate(1, 1);
  EXPECT_EQ(ran, (std::vector<int>{11}));
}

// The read-only query behind the web page's key labels: each trap's state and the
// label of its handler, as they stand, while a handler runs too; asking is no step
// point, so a pending press is not run by it.
TEST_F(TrapTest, TheQueryTellsWhatATrapRunsAndChangesNothing) {
  EXPECT_EQ(con.Trap(11).state, TrapState::kOff);
  EXPECT_FALSE(con.Trap(11).handler);
  TrapHandler up = RecorderFor(11);
  up.label = "menu up";
  con.BindTrap(11, up);
  EXPECT_EQ(con.Trap(11).state, TrapState::kOff);  // bound, not yet armed
  EXPECT_EQ(con.Trap(11).handler.label, "menu up");
  con.ArmTrap(11);
  EXPECT_EQ(con.Trap(11).state, TrapState::kOn);
  EXPECT_EQ(con.Trap(99).state, TrapState::kOff);  // outside the table
  EXPECT_TRUE(con.Trap(99).handler.label.empty());

  TrapState whileRunning = TrapState::kOff;
  onRun = [&](int) { whileRunning = con.Trap(11).state; };
  term.AtNextWait(Key(pc::scan::kUp));  // caught inside a line input: run at the next step
  term.Type("\r");
  std::string line;
  con.LineInput("", false, line);
  const std::uint64_t steps = term.Steps();
  EXPECT_TRUE(con.Trap(11).pending);
  EXPECT_EQ(con.Trap(11).handler.label, "menu up");
  EXPECT_EQ(term.Steps(), steps);  // the queries were no steps
  EXPECT_TRUE(ran.empty());
  con.Locate(1, 1);
  EXPECT_EQ(ran, (std::vector<int>{11}));
  EXPECT_EQ(whileRunning, TrapState::kHeld);
  EXPECT_EQ(con.Trap(11).state, TrapState::kOn);

  TrapHandler walk = RecorderFor(11);
  walk.label = "map up";
  con.BindTrap(11, walk);  // a new binding, a new label
  EXPECT_EQ(con.Trap(11).handler.label, "map up");
  con.DisarmTrap(11);
  EXPECT_EQ(con.Trap(11).state, TrapState::kOff);
}

TEST_F(TrapTest, ArmingAHeldTrapLetsItNest) {
  ArmQuitAndSelect();
  int depth = 0;
  int deepest = 0;
  onRun = [&](int trap) {
    ++depth;
    deepest = std::max(deepest, depth);
    con.ArmTrap(trap);  // lifts the hold while the handler runs
    con.Locate(1, 1);   // a step at which the next press can start the handler again
    --depth;
  };
  // Presses keep arriving at every step: the handlers nest up to the limit, then
  // further presses are refused with a beep, and everything unwinds.
  for (std::uint64_t step = 1; step <= 3 * KeyTraps::kMaxDepth; ++step) {
    term.AtStep(step, {pc::Press(pc::scan::kQ)});
  }
  for (int i = 0; i < 3 * KeyTraps::kMaxDepth; ++i) con.Locate(1, 1);
  EXPECT_EQ(deepest, KeyTraps::kMaxDepth);
  EXPECT_GT(term.Beeps(), 0);
  EXPECT_EQ(depth, 0);  // every run returned
  ran.clear();
  term.AtStep(term.Steps() + 1, Key(pc::scan::kQ));  // with room to nest again: it runs
  con.Locate(1, 1);
  EXPECT_EQ(ran, (std::vector<int>{15}));
}

TEST_F(TrapTest, TimedWaitCountsTicksAndEndsOnAnyPress) {
  struct Case {
    int seconds;
    std::int64_t endsAtMs;  // with no key: the tick of the limit, in milliseconds
  };
  const Case kCases[] = {{15, 14995}, {5, 4999}, {1, 989}};
  for (const Case& c : kCases) {
    terminal::HeadlessTerminal t;
    Console console{t, &t};
    t.LetTimePass();
    console.TimedWait(c.seconds);
    EXPECT_EQ(t.MonotonicMs(), c.endsAtMs) << c.seconds;
  }
  // A lone Shift press ends it; a key typed before the wait does not.
  term.Type("x");
  std::string line;
  term.AtTime(3000, {pc::Press(pc::scan::kLeftShift)});
  con.TimedWait(0);  // no limit: n = 0 waits for a press
  EXPECT_EQ(term.MonotonicMs(), 0);
  con.TimedWait(5);
  EXPECT_EQ(term.MonotonicMs(), 3000);
  EXPECT_EQ(con.TypeAheadSize(), 1u);
}

TEST_F(TrapTest, AKeyCapturedDuringATimedWaitRunsItsHandlerAtTheNextStep) {
  ArmQuitAndSelect();
  term.AtTime(1000, Key(pc::scan::kQ));
  con.TimedWait(15);
  EXPECT_EQ(term.MonotonicMs(), 1000);
  EXPECT_TRUE(ran.empty());
  con.Locate(1, 1);
  EXPECT_EQ(ran, (std::vector<int>{15}));
}

TEST_F(TrapTest, IdleWaitReturnsOnlyForATrappedPress) {
  ArmQuitAndSelect();
  term.Type("abc");
  term.AtNextWait(Key(pc::scan::kSpace));
  con.IdleWait();
  EXPECT_EQ(con.TypeAheadSize(), 3u);
  EXPECT_TRUE(ran.empty());
  con.PollTraps();
  EXPECT_EQ(ran, (std::vector<int>{16}));
}

}  // namespace
}  // namespace lt::console

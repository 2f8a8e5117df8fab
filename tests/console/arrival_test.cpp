// Keys that arrive together: the events of one arrival act one after another. A
// press that starts a handler holds the events behind it until that handler has
// returned or the game is about to wait for the player; a press of a held trap or of
// a trap with no handler holds nothing; later arrivals join behind what waits; a line
// input takes typed text whole and in order.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "support/headless_terminal.hpp"

namespace lt::console {
namespace {

using Events = std::vector<pc::KeyEvent>;

Events Key(std::uint8_t scanCode) { return {pc::Press(scanCode), pc::Release(scanCode)}; }

Events Join(std::initializer_list<Events> parts) {
  Events all;
  for (const Events& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

class ArrivalTest : public ::testing::Test {
 protected:
  struct Recorder {
    ArrivalTest* test;
    int trap;
  };
  // Logs the start and the end of every run; a step in between lets handlers nest.
  static void Record(void* context) {
    auto* r = static_cast<Recorder*>(context);
    ArrivalTest& t = *r->test;
    const int run = ++t.runs[r->trap];
    t.log.push_back("start " + std::to_string(r->trap));
    if (t.onRun) t.onRun(r->trap, run);
    t.con.Locate(1, 1);
    t.log.push_back("end " + std::to_string(r->trap));
  }
  void ArmAll() {
    con.DefineKey(15, std::string_view("\x00\x10", 2));  // Q
    con.DefineKey(16, std::string_view("\x00\x39", 2));  // the space bar
    for (const int trap : {11, 12, 13, 14, 15, 16}) {
      recorders.push_back(std::make_unique<Recorder>(Recorder{this, trap}));
      con.BindTrap(trap, TrapHandler{&Record, recorders.back().get()});
      con.ArmTrap(trap);
    }
  }
  // The game's loop at the main menu: wait, run what was pressed, until the script ends.
  void RunMenuLoop() {
    try {
      for (;;) {
        con.IdleWait();
        con.PollTraps();
      }
    } catch (const terminal::ScriptExhausted&) {
    }
  }
  static std::vector<std::string> Runs(std::initializer_list<int> traps) {
    std::vector<std::string> lines;
    for (const int trap : traps) {
      lines.push_back("start " + std::to_string(trap));
      lines.push_back("end " + std::to_string(trap));
    }
    return lines;
  }

  terminal::HeadlessTerminal term;
  Console con{term, &term};
  std::vector<std::string> log;
  std::map<int, int> runs;
  std::function<void(int trap, int run)> onRun;
  std::vector<std::unique_ptr<Recorder>> recorders;
};

TEST_F(ArrivalTest, TenPressesInOneArrivalRunTheHandlerTenTimesOneAfterTheOther) {
  ArmAll();
  term.PressTogether(std::vector<std::uint8_t>(10, pc::scan::kLeft));
  RunMenuLoop();
  EXPECT_EQ(log, Runs({12, 12, 12, 12, 12, 12, 12, 12, 12, 12}));
}

TEST_F(ArrivalTest, ThePressBehindAnotherIsClassifiedAfterItsHandlerReturned) {
  ArmAll();
  // Together, the space bar's handler starts only once the cursor key's has returned
  // (pressed at once at two waits of their own, the bodies would nest the other way).
  term.PressTogether({pc::scan::kDown, pc::scan::kSpace});
  con.IdleWait();
  EXPECT_TRUE(log.empty());
  con.PollTraps();
  EXPECT_EQ(log, Runs({14}));
  con.Locate(1, 1);  // classified as the handler returned: the next step runs it
  EXPECT_EQ(log, Runs({14, 16}));
  RunMenuLoop();
  EXPECT_EQ(log, Runs({14, 16}));
}

TEST_F(ArrivalTest, APressOfAHeldTrapHoldsNothingAndRunsItOnceMore) {
  ArmAll();
  onRun = [&](int trap, int run) {
    if (trap != 15 || run != 1) return;
    term.AtNextWait(Join({Key(pc::scan::kQ), Key(pc::scan::kSpace)}));
    con.IdleWait();  // Q is held: only remembered; the space bar is classified at once
  };
  term.Press(pc::scan::kQ);
  RunMenuLoop();
  EXPECT_EQ(log, (std::vector<std::string>{"start 15", "start 16", "end 16", "end 15", "start 15",
                                           "end 15"}));
}

TEST_F(ArrivalTest, APressWithNoHandlerHoldsNothing) {
  con.ArmTrap(11);  // armed, not bound
  term.AtNextWait(Join({Key(pc::scan::kUp), pc::EventsForText("x")}));
  con.TimedWait(5);
  EXPECT_EQ(con.TypeAheadSize(), 1u);  // the x, classified at once
  recorders.push_back(std::make_unique<Recorder>(Recorder{this, 11}));
  con.BindTrap(11, TrapHandler{&Record, recorders.back().get()});
  con.Locate(1, 1);
  EXPECT_EQ(log, Runs({11}));  // the press was remembered: bound, it runs at the next step
}

TEST_F(ArrivalTest, EventsThatArriveWhileOthersWaitJoinBehindThem) {
  ArmAll();
  onRun = [&](int trap, int run) {
    // The space bar arrives at the next step, while the second Q still waits.
    if (trap == 15 && run == 1) term.AtStep(term.Steps() + 1, Key(pc::scan::kSpace));
  };
  term.PressTogether({pc::scan::kQ, pc::scan::kQ});
  RunMenuLoop();
  EXPECT_EQ(log, Runs({15, 15, 16}));
}

TEST_F(ArrivalTest, AWaitInsideTheHandlerTakesWhatItNeedsTheRestWaitsForTheNextWait) {
  ArmAll();
  std::string line;
  std::string queuedAfterLine;
  onRun = [&](int trap, int) {
    if (trap != 16) return;
    con.LineInput("", false, line);
    queuedAfterLine = std::to_string(con.TypeAheadSize()) + " queued";
  };
  // The typed line goes to the line input inside the space bar's handler. The game
  // waited for the player there, so the x and the Q behind the Enter are classified
  // at its next wait, not as the handler returns (a screen's loop goes on after it).
  term.AtNextWait(Join({Key(pc::scan::kSpace), pc::EventsForText("hi\rx"), Key(pc::scan::kQ)}));
  con.IdleWait();
  con.PollTraps();
  con.Locate(1, 1);  // the Q was not classified as the handler returned
  EXPECT_EQ(log, Runs({16}));
  RunMenuLoop();
  EXPECT_EQ(line, "hi");
  EXPECT_EQ(queuedAfterLine, "0 queued");
  EXPECT_EQ(log, Runs({16, 15}));
  EXPECT_EQ(con.TypeAheadSize(), 1u);  // the x, for the next line input
}

TEST_F(ArrivalTest, InsideALineInputPressesOfAnArmedTrapAreMergedAndRunAfterEnter) {
  ArmAll();
  term.AtNextWait(Join(
      {Key(pc::scan::kQ), pc::EventsForText("a"), Key(pc::scan::kQ), pc::EventsForText("b\r")}));
  std::string line;
  con.LineInput("", false, line);
  EXPECT_EQ(line, "ab");
  EXPECT_TRUE(log.empty());
  con.PollTraps();
  EXPECT_EQ(log, Runs({15}));
}

TEST_F(ArrivalTest, TypedTextInOneArrivalReachesTheLineInputsWholeAndInOrder) {
  term.TypeTogether("Hello World 42\r7.5\r");
  std::string text;
  float number = 0;
  con.LineInput("", false, text);
  con.LineInput("", false, number);
  EXPECT_EQ(text, "Hello World 42");
  EXPECT_EQ(number, 7.5f);
  EXPECT_EQ(con.TypeAheadSize(), 0u);
  EXPECT_EQ(term.Waits(), 1);  // all of it came at the first wait
}

}  // namespace
}  // namespace lt::console

// The end's line: what happened, the system's text and the hint, for every kind of end.
#include "terminal/posix/end_line.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>

namespace lt::terminal {
namespace {

using pc::EndReason;
using pc::ProgramEnd;

// Each row gives an end and the hint passed with it, then the whole line expected, so the
// separators and the final newline are checked along with the words.
TEST(EndLine, NamesWhatHappenedWithTheSystemsTextAndTheHint) {
  struct Case {
    ProgramEnd end;
    const char* hint;
    const char* line;
  };
  // The third field is an errno value for kInputEnded and a signal number for kSignal; with 0 no
  // system text is added. A game over and a break give an empty line, the break even with a hint.
  const Case kCases[] = {
      {{EndReason::kGameOver, "", 0}, "", ""},
      {{EndReason::kBreak, "*Break*", 0}, "the game is kept", ""},
      {{EndReason::kInputEnded, "the input ended", 0}, "", "lockertrade: the input ended\n"},
      {{EndReason::kInputEnded, "reading the terminal failed", EIO},
       "",
       "lockertrade: reading the terminal failed: Input/output error\n"},
      {{EndReason::kInputEnded, "writing to the terminal failed", EIO},
       "the game is kept; run lockertrade to go on",
       "lockertrade: writing to the terminal failed: Input/output error; the game is kept; run "
       "lockertrade to go on\n"},
      {{EndReason::kSignal, "ended by SIGTERM", SIGTERM},
       "",
       "lockertrade: ended by SIGTERM: Terminated\n"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(EndLine(c.end, c.hint), c.line) << c.end.detail;
  }
}

TEST(EndLine, ASignalsLineNamesItWithOrWithoutAHint) {
  EXPECT_EQ(SignalEndLine(SIGHUP), "lockertrade: ended by SIGHUP: Hangup\n");
  EXPECT_EQ(SignalEndLine(SIGSEGV, "run it again"),
            "lockertrade: ended by SIGSEGV: Segmentation fault; run it again\n");
  // A real-time signal's text is not fixed, so only the line's frame is checked: the beginning,
  // which rfind looks for at position 0 alone, and a first newline that is also the last
  // character.
  const std::string realTime = SignalEndLine(SIGRTMIN + 2);
  EXPECT_EQ(realTime.rfind("lockertrade: ended by ", 0), 0u) << realTime;
  EXPECT_EQ(realTime.back(), '\n');
  EXPECT_EQ(realTime.find('\n'), realTime.size() - 1);
}

}  // namespace
}  // namespace lt::terminal

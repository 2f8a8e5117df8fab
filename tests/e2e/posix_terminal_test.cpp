// The real terminal backend as a player's terminal sees it, through the probe program
// in a pseudo-terminal: the emulator's cells, cursor and bells (bell floods too), the
// key events the probe logged, and the terminal's modes after each way out and each
// terminating signal; a terminal that stops reading (every end and repeated
// suspensions, the hand-back in full once it reads again); job control under a shell, a
// Ctrl+Z in a burst carried out only at the next Present, bytes that came while the
// program was busy past the time limit, resizes without a controlling terminal, a start
// in the background, SIGKILL and the shell's description, two programs on one terminal
// (the second refused while the first runs or is stopped, a terminal left raw taken and
// handed back as found, the raw-mode refusal where no lock can be had); and the
// keyboard protocol pushed and popped on terminals that answer, never answer or answer
// late.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/e2e/pty_harness.hpp"

namespace lt::e2e {
namespace {

constexpr char kTitle[] = "Lockertrade terminal probe";
constexpr int kLogTop = 8;
constexpr int kLogRows = 14;

constexpr char kRow24[] = "row 24 is the last row of the drawing";
constexpr char kRow25[] = "row 25 holds the function-key line";

// The probe's whole drawing is on the emulator's screen (its rows come in order).
bool ShowsDrawing(const PtyProcess& probe) {
  const bool last = probe.Rows() >= 25 ? probe.Row(25) == kRow25 : probe.Row(24) == kRow24;
  return probe.Row(1) == kTitle && last;
}

std::unique_ptr<PtyProcess> StartProbe(PtyOptions options = {}) {
  auto probe = std::make_unique<PtyProcess>(LT_PROBE_BINARY, options);
  EXPECT_TRUE(probe->WaitUntil([&] { return ShowsDrawing(*probe); })) << probe->Text();
  return probe;
}

PtyOptions Size(int rows, int columns) {
  PtyOptions options;
  options.rows = rows;
  options.columns = columns;
  return options;
}

struct LogLine {
  int number = 0;
  std::string text;
};

// The lines the probe shows in its log, oldest first.
std::vector<LogLine> LogLines(const PtyProcess& probe) {
  std::vector<LogLine> lines;
  for (int row = kLogTop; row < kLogTop + kLogRows; ++row) {
    const std::string text = probe.Row(row);
    const std::size_t colon = text.find(": ");
    if (colon != std::string::npos)
      lines.push_back({std::stoi(text.substr(0, colon)), text.substr(colon + 2)});
  }
  return lines;
}

int LastNumber(const PtyProcess& probe) {
  const auto lines = LogLines(probe);
  return lines.empty() ? 0 : lines.back().number;
}

std::vector<std::string> LoggedAfter(const PtyProcess& probe, int number) {
  std::vector<std::string> texts;
  for (const LogLine& line : LogLines(probe)) {
    if (line.number > number) texts.push_back(line.text);
  }
  return texts;
}

// Sends the bytes and returns the events they gave: a z typed after them marks the end.
std::vector<std::string> EventsOf(PtyProcess& probe, const std::string& bytes, std::size_t least) {
  const int before = LastNumber(probe);
  probe.Send(bytes);
  EXPECT_TRUE(probe.WaitUntil([&] { return LoggedAfter(probe, before).size() >= least; }));
  probe.Send("z");
  EXPECT_TRUE(probe.WaitUntil([&] {
    const auto texts = LoggedAfter(probe, before);
    return !texts.empty() && texts.back() == "release s44 x0 c0";
  })) << probe.Text();
  std::vector<std::string> texts = LoggedAfter(probe, before);
  texts.resize(texts.size() - 2);  // the z
  return texts;
}

void ExpectModesRestored(const PtyProcess& probe) {
  const termios now = probe.Modes();
  const termios& before = probe.ModesBefore();
  EXPECT_NE(now.c_lflag & ICANON, 0u);
  EXPECT_NE(now.c_lflag & ECHO, 0u);
  EXPECT_NE(now.c_lflag & ISIG, 0u);
  EXPECT_NE(now.c_lflag & IEXTEN, 0u);
  EXPECT_NE(now.c_iflag & ICRNL, 0u);
  EXPECT_NE(now.c_iflag & IXON, 0u);
  EXPECT_EQ(now.c_lflag, before.c_lflag);
  EXPECT_EQ(now.c_iflag, before.c_iflag);
  EXPECT_EQ(now.c_oflag, before.c_oflag);
  EXPECT_EQ(now.c_cc[VMIN], before.c_cc[VMIN]);
  EXPECT_EQ(now.c_cc[VTIME], before.c_cc[VTIME]);
}

void ExpectRaw(const PtyProcess& probe) {
  const termios now = probe.Modes();
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(now.c_iflag & (ICRNL | IXON), 0u);
}

// Application keypad mode was set at the start, and the last hand-back reset it
// (one that a terminal reading nothing never took is not seen).
void ExpectKeypadModeReset(const PtyProcess& probe) {
  const std::string modes = probe.KeypadModes();
  ASSERT_FALSE(modes.empty());
  EXPECT_EQ(modes.front(), '=') << modes;
  EXPECT_EQ(modes.back(), '>') << modes;
}

// The terminal as the player gets it back: drawing kept, colours reset, cursor shown
// on a fresh line below the drawing.
void ExpectHandedBack(const PtyProcess& probe, int parkRow) {
  ExpectModesRestored(probe);
  EXPECT_TRUE(probe.CursorVisible());
  EXPECT_TRUE(probe.PenIsReset());
  EXPECT_EQ(probe.CursorRow(), parkRow);
  EXPECT_EQ(probe.CursorColumn(), 1);
  EXPECT_FALSE(probe.UsedAlternateScreen());
  ExpectKeypadModeReset(probe);
}

using Clock = std::chrono::steady_clock;

std::int64_t MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// In the sanitizer build the sanitizer's own handler takes these signals after the
// program has handed the terminal back: it reports, then ends the program with a status.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

bool SanitizerTakes(int signalNumber) {
  return kSanitized &&
         (signalNumber == SIGSEGV || signalNumber == SIGBUS || signalNumber == SIGFPE);
}

// Ended by the signal, as if the program had not caught it (or by the sanitizer's report).
void ExpectEndedBy(const PtyProcess& probe, const ExitStatus& status, int signalNumber) {
  if (SanitizerTakes(signalNumber)) {
    EXPECT_TRUE(status.exited);
    EXPECT_NE(status.code, 0);
    EXPECT_NE(probe.ErrorOutput().find("Sanitizer"), std::string::npos) << probe.ErrorOutput();
  } else {
    EXPECT_FALSE(status.exited);
    EXPECT_EQ(status.signal, signalNumber);
  }
}

// Every signal whose default action ends a process, but SIGKILL and SIGSTOP.
std::vector<int> TerminatingSignals() {
  std::vector<int> signals = {
      SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
      SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGPOLL, SIGSYS,
#ifdef SIGPWR
      SIGPWR,
#endif
#ifdef SIGSTKFLT
      SIGSTKFLT,
#endif
  };
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) signals.push_back(s);
  return signals;
}

// ---- Renderer output -------------------------------------------------------------------

TEST(ProbeScreen, ShowsCharactersColoursAndBlinkAtTheTopLeft) {
  struct Case {
    int row;
    int column;
    const char* text;
    int foreground;
    int background;
    bool blink;
  };
  const Case kCases[] = {
      {1, 1, "L", ansi::kRed, ansi::kBlack, false},
      {1, 26, "e", ansi::kRed, ansi::kBlack, false},
      {2, 1, "x", ansi::kWhite, ansi::kBlack, false},
      {3, 1, "╔", ansi::kWhite, ansi::kBlack, false},
      {3, 3, "═", ansi::kWhite, ansi::kBlack, false},
      {3, 5, "╗", ansi::kWhite, ansi::kBlack, false},
      {4, 1, "║", ansi::kWhite, ansi::kBlack, false},
      {5, 1, "╚", ansi::kWhite, ansi::kBlack, false},
      {5, 5, "╝", ansi::kWhite, ansi::kBlack, false},
      {4, 10, " ", ansi::kBlack, ansi::kWhite, false},
      {4, 11, "h", ansi::kBlack, ansi::kWhite, false},
      {5, 10, "B", ansi::kWhite, ansi::kBlack, true},
      {5, 12, "b", ansi::kWhite, ansi::kBlack, false},
      {6, 1, "☺", ansi::kWhite, ansi::kBlack, false},
      {6, 2, "♥", ansi::kWhite, ansi::kBlack, false},
      {6, 3, "⌂", ansi::kWhite, ansi::kBlack, false},
      {6, 4, " ", ansi::kWhite, ansi::kBlack, false},  // code 0
      {6, 5, "é", ansi::kWhite, ansi::kBlack, false},
      {6, 6, "█", ansi::kWhite, ansi::kBlack, false},
      {6, 7, "░", ansi::kWhite, ansi::kBlack, false},
      {6, 10, "b", ansi::kBrightYellow, ansi::kBlack, false},
      {7, 80, " ", ansi::kWhite, ansi::kBlack, false},
      {25, 1, "r", ansi::kWhite, ansi::kBlack, false},
  };
  const auto probe = StartProbe(Size(30, 100));
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.column);
    const ScreenCell cell = probe->Cell(c.row, c.column);
    EXPECT_EQ(cell.text, c.text);
    EXPECT_EQ(cell.foreground, c.foreground);
    EXPECT_EQ(cell.background, c.background);
    EXPECT_EQ(cell.blink, c.blink);
  }
  EXPECT_EQ(probe->Row(1), kTitle);  // nothing right of column 80
  EXPECT_EQ(probe->Row(25), kRow25);
  EXPECT_EQ(probe->Row(26), "");
  EXPECT_FALSE(probe->CursorVisible());
  EXPECT_FALSE(probe->UsedAlternateScreen());
  ExpectRaw(*probe);
}

TEST(ProbeScreen, TwentyFourRowsShowTheDrawingWithoutRowTwentyFive) {
  const auto probe = StartProbe(Size(24, 80));
  EXPECT_EQ(probe->Row(1), kTitle);
  EXPECT_EQ(probe->Row(24), kRow24);
  EXPECT_FALSE(probe->Shows("row 25"));
}

TEST(ProbeScreen, CursorIsShownWhereTheModelHasIt) {
  const auto probe = StartProbe();
  probe->Send("c");
  ASSERT_TRUE(probe->WaitUntil([&] { return probe->CursorVisible(); }));
  EXPECT_EQ(probe->CursorRow(), 22);
  EXPECT_EQ(probe->CursorColumn(), 5);
  probe->Send("c");
  EXPECT_TRUE(probe->WaitUntil([&] { return !probe->CursorVisible(); }));
}

// ---- Keys through the real terminal ----------------------------------------------------

TEST(ProbeKeys, TerminalBytesArriveAsPcKeyEvents) {
  struct Case {
    const char* name;
    const char* bytes;
    std::vector<std::string> events;
  };
  const Case kCases[] = {
      // A terminal cannot tell the cursor block from the keypad: keypad keys, not extended.
      {"cursor up, CSI", "\x1b[A", {"press s72 x0 c0", "release s72 x0 c0"}},
      {"cursor down, SS3", "\x1bOB", {"press s80 x0 c0", "release s80 x0 c0"}},
      {"cursor left", "\x1b[D", {"press s75 x0 c0", "release s75 x0 c0"}},
      {"lowercase q: the Q key alone", "q", {"press s16 x0 c0", "release s16 x0 c0"}},
      {"uppercase Q: Shift+Q",
       "Q",
       {"press s42 x0 c0", "press s16 x0 c0", "release s16 x0 c0", "release s42 x0 c0"}},
      {"lone Esc after its time", "\x1b", {"press s1 x0 c0", "release s1 x0 c0"}},
      {"Alt+q sent as an ESC prefix",
       "\x1bq",
       {"press s56 x0 c0", "press s16 x0 c0", "release s16 x0 c0", "release s56 x0 c0"}},
      {"Enter is CR", "\r", {"press s28 x0 c0", "release s28 x0 c0"}},
      {"Ctrl+\\ reaches the program",
       "\x1c",
       {"press s29 x0 c0", "press s43 x0 c0", "release s43 x0 c0", "release s29 x0 c0"}},
      {"Ctrl+Right",
       "\x1b[1;5C",
       {"press s29 x0 c0", "press s77 x0 c0", "release s77 x0 c0", "release s29 x0 c0"}},
      // No key of its own: one press of scan 0 with the code page 437 code.
      {"a code page 437 letter", "\xc3\xa9", {"press s0 x0 c130"}},
  };
  const auto probe = StartProbe();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EventsOf(*probe, c.bytes, c.events.size()), c.events);
  }
}

// The keypad is put in application mode before the first frame; its forms arrive as
// the PC keypad's keys.
// A sequence whose rest came while the program was busy past the decoder's time limit
// (a Doze, not reading) is one key: the wait reads before it takes the time for a pause.
TEST(ProbeKeys, BytesThatCameWhileTheProgramWasBusyAreNoPause) {
  const auto probe = StartProbe();
  ASSERT_TRUE(probe->SendAndWaitUntilRead("d\x1b"));
  ASSERT_TRUE(probe->WaitForErrorText("dozing"));
  probe->Send("[A");  // while it works: long before the time limit, had it read
  ASSERT_TRUE(probe->WaitUntil([&] { return LogLines(*probe).size() >= 4; })) << probe->Text();
  probe->Pump(50);
  EXPECT_EQ(LoggedAfter(*probe, 0),
            (std::vector<std::string>{"press s32 x0 c0", "release s32 x0 c0", "press s72 x0 c0",
                                      "release s72 x0 c0"}));
  probe->Send("x");
  ASSERT_TRUE(probe->WaitForExit().has_value());
}

TEST(ProbeKeys, TheKeypadIsInApplicationModeBeforeTheFirstFrameAndSendsPcKeypadKeys) {
  struct Case {
    const char* name;
    const char* bytes;
    std::vector<std::string> events;
  };
  const Case kCases[] = {
      {"keypad 8", "\x1bOx", {"press s72 x0 c0", "release s72 x0 c0"}},
      {"keypad 0", "\x1bOp", {"press s82 x0 c0", "release s82 x0 c0"}},
      {"keypad minus", "\x1bOm", {"press s74 x0 c0", "release s74 x0 c0"}},
      {"keypad Enter", "\x1bOM", {"press s28 x1 c0", "release s28 x1 c0"}},
  };
  const auto probe = StartProbe();
  const std::string& output = probe->Output();
  EXPECT_LT(output.find("\x1b="), output.find("\x1b[2J")) << "the mode after the first frame";
  EXPECT_EQ(probe->KeypadModes(), "=");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EventsOf(*probe, c.bytes, c.events.size()), c.events);
  }
}

TEST(ProbeKeys, BeepAndRefusedCharactersRingTheBell) {
  const auto probe = StartProbe();
  EXPECT_EQ(EventsOf(*probe, "b", 2),
            (std::vector<std::string>{"press s48 x0 c0", "release s48 x0 c0"}));
  EXPECT_EQ(probe->Bells(), 1);
  // The euro sign has no code page 437 code: refused with one bell, no event. Bells
  // come at most every 100 ms, so this one may come a little later.
  EXPECT_TRUE(EventsOf(*probe, "\xe2\x82\xac", 0).empty());
  EXPECT_TRUE(probe->WaitUntil([&] { return probe->Bells() == 2; }));
  probe->Pump(300);
  EXPECT_EQ(probe->Bells(), 2);
}

// ---- Every way out ---------------------------------------------------------------------

TEST(ProbeExit, EveryWayOutHandsTheTerminalBack) {
  struct Case {
    const char* name;
    const char* keys;  // typed, or nullptr
    int signalNumber;  // sent from outside, or 0
    bool exited;
    int codeOrSignal;
  };
  const Case kCases[] = {
      {"x ends normally", "x", 0, true, 0},
      {"Ctrl+C ends normally", "\x03", 0, true, 0},
      {"SIGTERM", nullptr, SIGTERM, false, SIGTERM},
      {"SIGHUP", nullptr, SIGHUP, false, SIGHUP},
      {"SIGINT from outside", nullptr, SIGINT, false, SIGINT},
      {"SIGQUIT", nullptr, SIGQUIT, false, SIGQUIT},
      {"SIGBUS", nullptr, SIGBUS, false, SIGBUS},
      {"SIGFPE", nullptr, SIGFPE, false, SIGFPE},
      {"SIGILL", nullptr, SIGILL, false, SIGILL},
      {"a crash", "s", 0, false, SIGSEGV},
      {"an abort", "a", 0, false, SIGABRT},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto probe = StartProbe(Size(30, 100));
    if (c.keys != nullptr) probe->Send(c.keys);
    if (c.signalNumber != 0) probe->Signal(c.signalNumber);
    const auto status = probe->WaitForExit();
    ASSERT_TRUE(status.has_value());
    if (c.exited) {
      EXPECT_TRUE(status->exited);
      EXPECT_EQ(status->code, c.codeOrSignal);
    } else {
      ExpectEndedBy(*probe, *status, c.codeOrSignal);
    }
    ExpectHandedBack(*probe, 26);
    EXPECT_EQ(probe->Row(1), kTitle);
    EXPECT_EQ(probe->Cell(1, 1).foreground, ansi::kRed);
    // Nothing was cut short, so nothing closes it: no CAN, which some terminals draw.
    EXPECT_EQ(probe->Output().find('\x18'), std::string::npos);
  }
}

TEST(ProbeExit, EverySignalThatWouldEndTheProgramHandsTheTerminalBackFirst) {
  for (const int s : TerminatingSignals()) {
    SCOPED_TRACE(testing::Message() << "signal " << s << " (" << sigabbrev_np(s) << ")");
    const auto probe = StartProbe(Size(30, 100));
    probe->Signal(s);
    const auto status = probe->WaitForExit();
    ASSERT_TRUE(status.has_value());
    ExpectEndedBy(*probe, *status, s);
    ExpectHandedBack(*probe, 26);
    EXPECT_EQ(probe->Row(1), kTitle);
  }
}

// Until the program's output stands still: the terminal holds bytes it has not read,
// and the program has written nothing more for a while.
bool OutputStalled(PtyProcess& probe) {
  long long written = -2;
  Clock::time_point since = Clock::now();
  return probe.WaitUntil([&] {
    const long long now = probe.BytesWritten();
    if (now != written) {
      written = now;
      since = Clock::now();
      return false;
    }
    return probe.UnreadOutput() > 0 && MsSince(since) >= 300;
  });
}

bool ModesAreBack(const PtyProcess& probe) {
  return probe.Modes().c_lflag == probe.ModesBefore().c_lflag &&
         probe.Modes().c_iflag == probe.ModesBefore().c_iflag;
}

// The hand-back waits at most 300 ms for a terminal that does not read, so the program
// ends (or stops) well within a second; the check allows three, for a loaded machine.
constexpr int kStalledEndMs = 3000;

class ASignalEndsTheProgramWhileTheTerminalReadsNothing : public ::testing::TestWithParam<int> {};

TEST_P(ASignalEndsTheProgramWhileTheTerminalReadsNothing, Probe) {
  const int s = GetParam();
  const auto probe = StartProbe(Size(30, 100));
  probe->Freeze(true);
  probe->Send("f");  // frames without pause, which the terminal no longer reads
  ASSERT_TRUE(OutputStalled(*probe));
  const Clock::time_point sent = Clock::now();
  probe->Signal(s);
  ASSERT_TRUE(probe->WaitUntil([&] { return ModesAreBack(*probe); }, kStalledEndMs))
      << "the modes were not restored";
  if (s == SIGTSTP) {
    ASSERT_TRUE(probe->WaitForStop(kStalledEndMs));
    std::printf("%s: stopped after %lld ms\n", sigabbrev_np(s),
                static_cast<long long>(MsSince(sent)));
    ExpectModesRestored(*probe);
    probe->Freeze(false);
    probe->Signal(SIGCONT);
    ASSERT_TRUE(probe->WaitUntil([&] { return ShowsDrawing(*probe) && !ModesAreBack(*probe); }));
    probe->Signal(SIGTERM);
    const auto status = probe->WaitForExit();
    ASSERT_TRUE(status.has_value());
    ExpectEndedBy(*probe, *status, SIGTERM);
    ExpectHandedBack(*probe, 26);
    return;
  }
  // A sanitizer's report may take its time; the terminal was handed back before it.
  const auto status =
      probe->WaitForExit(SanitizerTakes(s) ? PtyProcess::kPatienceMs : kStalledEndMs);
  ASSERT_TRUE(status.has_value()) << "still running after " << MsSince(sent) << " ms";
  std::printf("%s: ended after %lld ms\n", sigabbrev_np(s), static_cast<long long>(MsSince(sent)));
  ExpectEndedBy(*probe, *status, s);
  ExpectModesRestored(*probe);
}

INSTANTIATE_TEST_SUITE_P(ProbeExit, ASignalEndsTheProgramWhileTheTerminalReadsNothing,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGSEGV,
                                           SIGABRT, SIGBUS, SIGFPE, SIGILL),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return std::string(sigabbrev_np(param.param));
                         });

TEST(ProbeExit, CursorParksOnAFreshLineBelowTheDrawing) {
  struct Case {
    int rows;
    int parkRow;
    int titleRow;  // where the title ends up: the last row scrolls on a full screen
  };
  const Case kCases[] = {{30, 26, 1}, {25, 25, 0}, {24, 24, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.rows);
    const auto probe = StartProbe(Size(c.rows, 80));
    probe->Send("x");
    ASSERT_TRUE(probe->WaitForExit().has_value());
    ExpectHandedBack(*probe, c.parkRow);
    if (c.titleRow > 0) {
      EXPECT_EQ(probe->Row(c.titleRow), kTitle);
    }
    EXPECT_EQ(probe->Row(c.parkRow - 1), c.rows >= 25 ? kRow25 : kRow24);
    EXPECT_EQ(probe->Row(c.parkRow), "");
  }
}

TEST(ProbeExit, HangUpEndsTheProgramAsEndOfInput) {
  const auto probe = StartProbe();
  probe->HangUp();
  const auto status = probe->WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, 3);  // the probe's status for ProgramEnd with kInputEnded
}

// An end the program did not choose says what happened in one line after the hand-back,
// with the system's text for it and the hint of how to go on where one is set: the
// input's end (a hang-up while the program waits), a write or a read that fails (a
// hang-up while it draws and takes keys between the frames, either of which the hang-up
// can meet), and a signal.
TEST(ProbeExit, EveryEndFromOutsideSaysWhatHappenedInOneLine) {
  constexpr char kHint[] = "run the probe again to go on";
  struct Case {
    const char* name;
    const char* keys;                 // typed first, or nullptr
    bool hangUp;                      // then the terminal hangs up, or
    int signalNumber;                 // this signal comes
    bool hint;                        // LT_PROBE_HINT set
    const char* line;                 // the last line on standard error
    const char* otherLine = nullptr;  // or this one
  };
  const Case kCases[] = {
      {"hang-up while waiting", nullptr, true, 0, false, "lockertrade: the terminal hung up\n"},
      {"hang-up while drawing", "f", true, 0, false,
       "lockertrade: writing to the terminal failed: Input/output error\n",
       "lockertrade: reading the terminal failed: Input/output error\n"},
      {"hang-up with a hint", nullptr, true, 0, true,
       "lockertrade: the terminal hung up; run the probe again to go on\n"},
      {"SIGTERM", nullptr, false, SIGTERM, false, "lockertrade: ended by SIGTERM: Terminated\n"},
      {"SIGHUP with a hint", nullptr, false, SIGHUP, true,
       "lockertrade: ended by SIGHUP: Hangup; run the probe again to go on\n"},
      {"x: the program's own end", "x", false, 0, true, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PtyOptions options;
    if (c.hint) options.environment = {std::string("LT_PROBE_HINT=") + kHint};
    const auto probe = StartProbe(options);
    if (c.keys != nullptr) probe->Send(c.keys);
    if (c.hangUp) {
      if (c.keys != nullptr) {
        ASSERT_TRUE(probe->WaitForErrorText(": press"));
      }
      probe->HangUp();
    }
    if (c.signalNumber != 0) probe->Signal(c.signalNumber);
    const auto status = probe->WaitForExit();
    ASSERT_TRUE(status.has_value());
    if (c.hangUp) {
      EXPECT_EQ(status->code, 3);
    }
    const std::string& errors = probe->ErrorOutput();
    const std::size_t lineStart = errors.rfind('\n', errors.size() - 2);
    const std::string last = errors.substr(lineStart == std::string::npos ? 0 : lineStart + 1);
    if (*c.line == '\0') {
      EXPECT_EQ(errors.find("lockertrade:"), std::string::npos) << errors;
    } else if (c.otherLine == nullptr || last != c.otherLine) {
      EXPECT_EQ(last, c.line) << errors;
    }
  }
}

// Where standard error is the terminal, the line shows on the fresh line the hand-back
// parked the cursor on, below the drawing, and the shell's prompt comes below it.
TEST(ProbeExit, TheEndsLineShowsBelowTheDrawing) {
  PtyOptions options = Size(30, 100);
  options.errorIsTerminal = true;
  const auto probe = StartProbe(options);
  probe->Signal(SIGTERM);
  const auto status = probe->WaitForExit();
  ASSERT_TRUE(status.has_value());
  ExpectEndedBy(*probe, *status, SIGTERM);
  EXPECT_EQ(probe->Row(25), kRow25);
  EXPECT_EQ(probe->Row(26), "lockertrade: ended by SIGTERM: Terminated");
  EXPECT_EQ(probe->CursorRow(), 27);
  EXPECT_EQ(probe->CursorColumn(), 1);
  EXPECT_TRUE(probe->PenIsReset());
}

TEST(ProbeExit, NoTerminalGivesStatusTwoAndOneLine) {
  struct Case {
    bool inputIsTerminal;
    bool outputIsTerminal;
    const char* message;
  };
  const Case kCases[] = {
      {false, true, "terminal_probe: standard input is not a terminal\n"},
      {true, false, "terminal_probe: standard output is not a terminal\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.message);
    PtyOptions options;
    options.inputIsTerminal = c.inputIsTerminal;
    options.outputIsTerminal = c.outputIsTerminal;
    PtyProcess probe(LT_PROBE_BINARY, options);
    const auto status = probe.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 2);
    EXPECT_EQ(probe.ErrorOutput(), c.message);
    ExpectModesRestored(probe);
    EXPECT_EQ(probe.Row(1), "");
  }
}

// Keys are still read while the output waits, and the end's wait for the last frame is
// bounded (a second; then the hand-back drops what the terminal has not read at once).
TEST(ProbeExit, KeysStillEndTheProgramWhileTheTerminalReadsNothing) {
  const auto probe = StartProbe(Size(30, 100));
  probe->Freeze(true);
  probe->Send("f");
  ASSERT_TRUE(OutputStalled(*probe));
  const Clock::time_point sent = Clock::now();
  probe->Send("qx");  // q ends the frames, x the probe
  const auto status = probe->WaitForExit(kStalledEndMs + 1500);
  ASSERT_TRUE(status.has_value()) << "still running after " << MsSince(sent) << " ms";
  std::printf("x: ended after %lld ms\n", static_cast<long long>(MsSince(sent)));
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, 0);
  ExpectModesRestored(*probe);
}

TEST(ProbeKeys, APasteRingsAFewBellsHoweverManyKeysBeep) {
  struct Case {
    const char* name;
    std::string key;
    int count;
    bool logged;  // the keys still arrive as events
  };
  const Case kCases[] = {
      {"characters refused for want of a code", "\xe2\x82\xac", 60000, false},
      {"keys the program beeps for", "b", 20000, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto probe = StartProbe();
    const int before = LastNumber(*probe);
    std::string paste;
    for (int i = 0; i < c.count; ++i) paste += c.key;
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(probe->SendAndWaitUntilRead(paste, 60000));
    probe->Pump(300);  // a bell held back by the gap
    const std::int64_t elapsed = MsSince(start);
    // At most one bell per 100 ms while the paste lasts, and at least one.
    EXPECT_GE(probe->Bells(), 1);
    EXPECT_LE(probe->Bells(), 2 + elapsed / 100) << "after " << elapsed << " ms";
    std::printf("%s: %d keys, %d bells in %lld ms\n", c.name, c.count, probe->Bells(),
                static_cast<long long>(elapsed));
    if (c.logged) {
      EXPECT_TRUE(probe->WaitUntil([&] { return LastNumber(*probe) == before + 2 * c.count; }));
    } else {
      EXPECT_EQ(LastNumber(*probe), before);
    }
    EXPECT_EQ(EventsOf(*probe, "q", 2),
              (std::vector<std::string>{"press s16 x0 c0", "release s16 x0 c0"}));
  }
}

// ---- Suspension ------------------------------------------------------------------------

TEST(ProbeSuspend, StopHandsTheTerminalBackAndContinueRedrawsInFull) {
  struct Case {
    const char* name;
    const char* keys;
    int signalNumber;
  };
  const Case kCases[] = {{"Ctrl+Z", "\x1a", 0}, {"SIGTSTP from outside", nullptr, SIGTSTP}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto probe = StartProbe(Size(30, 100));
    if (c.keys != nullptr) probe->Send(c.keys);
    if (c.signalNumber != 0) probe->Signal(c.signalNumber);
    ASSERT_TRUE(probe->WaitForStop());
    probe->Pump(0);
    ExpectHandedBack(*probe, 26);
    EXPECT_EQ(probe->KeypadModes(), "=>");
    EXPECT_EQ(probe->Output().find('\x18'), std::string::npos);
    probe->Emulate("\x1b[2J\x1b[H$ fg");  // the shell's use of the screen meanwhile
    probe->Signal(SIGCONT);
    EXPECT_TRUE(probe->WaitUntil([&] { return ShowsDrawing(*probe); })) << probe->Text();
    EXPECT_EQ(probe->KeypadModes(), "=>=") << "application mode again before the redraw";
    EXPECT_FALSE(probe->Shows("$ fg"));
    EXPECT_FALSE(probe->CursorVisible());
    ExpectRaw(*probe);
    EXPECT_EQ(EventsOf(*probe, "q", 2),
              (std::vector<std::string>{"press s16 x0 c0", "release s16 x0 c0"}));
    probe->Send("x");
    ASSERT_TRUE(probe->WaitForExit().has_value());
    ExpectHandedBack(*probe, 26);
    EXPECT_EQ(probe->KeypadModes(), "=>=>");
  }
}

// A Ctrl+Z among other keys of one read, taken while the program takes arrivals without
// waiting or presenting: the process goes on until the program next presents (the
// probe's spin has logged every key of the burst and its own end by the stop), then
// stops; continued, it shows every key of the burst.
TEST(ProbeSuspend, CtrlZInABurstStopsOnlyAtTheNextPresentAndKeepsTheOtherKeys) {
  struct Case {
    const char* name;
    const char* ctrlZ;
  };
  const Case kCases[] = {{"the control byte", "\x1a"}, {"the protocol's form", "\x1b[122;5u"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto probe = StartProbe(Size(30, 100));
    probe->Send("w");
    ASSERT_TRUE(probe->WaitForErrorText("spinning")) << probe->ErrorOutput();
    ASSERT_TRUE(probe->SendInOneWrite(std::string("k") + c.ctrlZ + "y"));
    ASSERT_TRUE(probe->WaitForStop());
    // Stopped: what standard error holds now was written before the stop.
    EXPECT_TRUE(probe->WaitForErrorText("spin done", 500)) << probe->ErrorOutput();
    probe->Pump(0);
    ExpectHandedBack(*probe, 26);
    probe->Signal(SIGCONT);
    ASSERT_TRUE(probe->WaitUntil([&] { return ShowsDrawing(*probe) && !ModesAreBack(*probe); }));
    ASSERT_TRUE(probe->WaitForText("spin done")) << probe->Text();
    // w, then the burst's k and y, taken by the spin, which ends at y's press.
    EXPECT_EQ(LoggedAfter(*probe, 0),
              (std::vector<std::string>{"press s17 x0 c0", "release s17 x0 c0", "press s37 x0 c0",
                                        "release s37 x0 c0", "press s21 x0 c0", "spin done",
                                        "release s21 x0 c0"}));
    EXPECT_EQ(probe->Stops(), 1);
    probe->Send("x");
    ASSERT_TRUE(probe->WaitForExit().has_value());
  }
}

// A shell's job of two processes: a script that runs the probe.
class WrapperScript {
 public:
  WrapperScript() {
    char folder[] = "/tmp/lt-wrapper-XXXXXX";
    if (mkdtemp(folder) == nullptr) throw std::runtime_error("mkdtemp");
    folder_ = folder;
    path_ = folder_ + "/probe-wrapper";
    std::ofstream(path_) << "#!/bin/sh\n"
                         << LT_PROBE_BINARY << " 2>/dev/null\necho wrapper ended\n";
    chmod(path_.c_str(), 0755);
  }
  ~WrapperScript() {
    unlink(path_.c_str());
    rmdir(folder_.c_str());
  }
  WrapperScript(const WrapperScript&) = delete;
  WrapperScript& operator=(const WrapperScript&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

constexpr char kPrompt[] = "lt-shell$";

bool PromptAtCursor(const PtyProcess& shell) {
  return shell.Row(shell.CursorRow()).rfind(kPrompt, 0) == 0;
}

TEST(ProbeSuspend, CtrlZUnderAWrapperStopsTheWholeJobAndFgBringsItBack) {
  const WrapperScript wrapper;
  PtyOptions options;
  options.arguments = {"-i"};
  options.environment = {std::string("PS1=") + kPrompt + " ", "ENV=/dev/null"};
  options.errorIsTerminal = true;
  PtyProcess shell("/bin/sh", options);
  ASSERT_TRUE(shell.WaitUntil([&] { return PromptAtCursor(shell); })) << shell.Text();
  shell.Send(wrapper.Path() + "\r");
  ASSERT_TRUE(shell.WaitUntil([&] { return ShowsDrawing(shell); })) << shell.Text();
  shell.Send("\x1a");
  // One Ctrl+Z: the script stops with the probe, and the shell prompts again.
  ASSERT_TRUE(shell.WaitUntil([&] { return PromptAtCursor(shell); })) << shell.Text();
  EXPECT_TRUE(shell.Shows("Stopped")) << shell.Text();
  EXPECT_NE(shell.Modes().c_lflag & ISIG, 0u);
  shell.Send("fg\r");
  ASSERT_TRUE(shell.WaitUntil([&] { return ShowsDrawing(shell) && !shell.Shows(kPrompt); }))
      << shell.Text();
  EXPECT_EQ(EventsOf(shell, "q", 2),
            (std::vector<std::string>{"press s16 x0 c0", "release s16 x0 c0"}));
  shell.Send("x");
  ASSERT_TRUE(shell.WaitForText("wrapper ended")) << shell.Text();
  ASSERT_TRUE(shell.WaitUntil([&] { return PromptAtCursor(shell); })) << shell.Text();
  shell.Send("exit\r");
  const auto status = shell.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, 0);
}

// ---- Start -----------------------------------------------------------------------------

TEST(ProbeStart, InABackgroundGroupItWaitsStoppedAndLeavesTheTerminalAlone) {
  PtyOptions options;
  options.background = true;
  options.ignoreTtou = true;  // so nothing would stop a change of the modes
  PtyProcess probe(LT_PROBE_BINARY, options);
  ASSERT_TRUE(probe.WaitForStop());
  ExpectModesRestored(probe);
  EXPECT_EQ(probe.Text(), std::string(25, '\n'));
  // Continued while still in the background (a shell's bg): it stops again.
  probe.Signal(SIGCONT);
  ASSERT_TRUE(probe.WaitUntil([&] { return probe.Stops() == 2; }));
  ExpectModesRestored(probe);
  EXPECT_EQ(probe.Text(), std::string(25, '\n'));
  probe.Foreground();
  ASSERT_TRUE(probe.WaitUntil([&] { return ShowsDrawing(probe); })) << probe.Text();
  ExpectRaw(probe);
  EXPECT_EQ(EventsOf(probe, "q", 2),
            (std::vector<std::string>{"press s16 x0 c0", "release s16 x0 c0"}));
  probe.Send("x");
  const auto status = probe.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, 0);
  ExpectHandedBack(probe, 25);
}

// ---- The kitty keyboard protocol -------------------------------------------------------

PtyOptions Answering(TerminalAnswers answers) {
  PtyOptions options = Size(30, 100);
  options.answers = answers;
  return options;
}

// The probe on a protocol terminal, once it has pushed its flags.
std::unique_ptr<PtyProcess> StartOnProtocolTerminal() {
  auto probe = StartProbe(Answering(TerminalAnswers::kProtocol));
  EXPECT_TRUE(probe->WaitUntil([&] { return probe->Keyboard().Depth() == 1; }));
  EXPECT_EQ(probe->Keyboard().Flags(), 25);
  return probe;
}

TEST(ProbeProtocol, AnAnsweringTerminalGetsTheFlagsAndItsReportsArePcKeys) {
  struct Case {
    const char* name;
    const char* bytes;
    std::vector<std::string> events;
  };
  const Case kCases[] = {
      {"keypad 8 with Num Lock: the keypad's up, typing 8 with Shift",
       "\x1b[57407;129;56u",
       {"press s42 x0 c0", "press s72 x0 c0", "release s72 x0 c0", "release s42 x0 c0"}},
      {"keypad up with Num Lock off", "\x1b[57419u", {"press s72 x0 c0", "release s72 x0 c0"}},
      {"the cursor block's up is the keypad's too",
       "\x1b[A",
       {"press s72 x0 c0", "release s72 x0 c0"}},
      {"keypad Enter is extended", "\x1b[57414u", {"press s28 x1 c0", "release s28 x1 c0"}},
      {"a lone Shift", "\x1b[57441;2u", {"press s42 x0 c0", "release s42 x0 c0"}},
      {"Caps Lock, which toggles nothing",
       "\x1b[57358;65u",
       {"press s58 x1 c0", "release s58 x1 c0"}},
      {"q released: nothing", "\x1b[113;1:3u", {}},
      {"Caps Lock's capital Q is Shift+Q",
       "\x1b[113;65;81u",
       {"press s42 x0 c0", "press s16 x0 c0", "release s16 x0 c0", "release s42 x0 c0"}},
      {"a letter from its text", "\x1b[233;;233u", {"press s0 x0 c130"}},
  };
  const auto probe = StartOnProtocolTerminal();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EventsOf(*probe, c.bytes, c.events.size()), c.events);
  }
  EXPECT_EQ(probe->Keyboard().Log(), (std::vector<std::string>{"query", "fence", "push 25"}));
}

// The normal end, Ctrl+C in the protocol's form, the signals from outside and a crash:
// each hands the terminal back with the flags popped.
TEST(ProbeProtocol, EveryWayOutPopsTheFlags) {
  struct Case {
    const char* name;
    const char* keys;
    int signalNumber;
  };
  const Case kCases[] = {
      {"x", "\x1b[120;;120u", 0},  {"Ctrl+C", "\x1b[99;5u", 0}, {"SIGTERM", nullptr, SIGTERM},
      {"SIGHUP", nullptr, SIGHUP}, {"SIGINT", nullptr, SIGINT}, {"SIGQUIT", nullptr, SIGQUIT},
      {"a crash", "s", 0},         {"an abort", "a", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto probe = StartOnProtocolTerminal();
    if (c.keys != nullptr) probe->Send(c.keys);
    if (c.signalNumber != 0) probe->Signal(c.signalNumber);
    ASSERT_TRUE(probe->WaitForExit().has_value());
    EXPECT_EQ(probe->Keyboard().Depth(), 0u);
    EXPECT_EQ(probe->Keyboard().Pops(), 1);
    ExpectHandedBack(*probe, 26);
  }
}

// Ctrl+Z in the protocol's form suspends like the control byte: the flags are popped
// before the stop and pushed again on continue, as for a stop from outside.
TEST(ProbeProtocol, SuspensionPopsTheFlagsAndContinuePushesThemAgain) {
  struct Case {
    const char* name;
    const char* keys;
    int signalNumber;
  };
  const Case kCases[] = {{"Ctrl+Z", "\x1b[122;5u", 0}, {"SIGTSTP from outside", nullptr, SIGTSTP}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto probe = StartOnProtocolTerminal();
    if (c.keys != nullptr) probe->Send(c.keys);
    if (c.signalNumber != 0) probe->Signal(c.signalNumber);
    ASSERT_TRUE(probe->WaitForStop());
    probe->Pump(0);
    EXPECT_EQ(probe->Keyboard().Depth(), 0u);
    ExpectHandedBack(*probe, 26);
    probe->Signal(SIGCONT);
    EXPECT_TRUE(probe->WaitUntil([&] { return probe->Keyboard().Depth() == 1; }));
    EXPECT_EQ(probe->Keyboard().Flags(), 25);
    EXPECT_EQ(EventsOf(*probe, "\x1b[57441;2u", 2),
              (std::vector<std::string>{"press s42 x0 c0", "release s42 x0 c0"}));
    probe->Send("x");
    ASSERT_TRUE(probe->WaitForExit().has_value());
    EXPECT_EQ(probe->Keyboard().Depth(), 0u);
    EXPECT_EQ(probe->Keyboard().Log(),
              (std::vector<std::string>{"query", "fence", "push 25", "pop ", "push 25", "pop "}));
  }
}

// A terminal that answers neither the question nor the fence, and one whose answers
// come after the bound: the first frame comes at once all the same, keys are decoded
// as they come, the flags are never pushed and so never popped.
class NoAnswerOrALateOneLeavesTheTerminalAsItWas
    : public ::testing::TestWithParam<TerminalAnswers> {};

TEST_P(NoAnswerOrALateOneLeavesTheTerminalAsItWas, Probe) {
  const TerminalAnswers answers = GetParam();
  const auto probe = StartProbe(Answering(answers));
  EXPECT_EQ(probe->Keyboard().Queries(), 1);
  EXPECT_EQ(probe->RepliesWaiting(), answers == TerminalAnswers::kLate)
      << "the drawing came before the answers";
  EXPECT_EQ(EventsOf(*probe, "\x1b[A", 2),
            (std::vector<std::string>{"press s72 x0 c0", "release s72 x0 c0"}));
  if (answers == TerminalAnswers::kLate) {
    // The answers go in before the key; once the key is logged, they were read.
    ASSERT_TRUE(probe->WaitUntil([&] { return !probe->RepliesWaiting(); }));
    EXPECT_EQ(EventsOf(*probe, "q", 2),
              (std::vector<std::string>{"press s16 x0 c0", "release s16 x0 c0"}));
  }
  probe->Send("x");
  ASSERT_TRUE(probe->WaitForExit().has_value());
  EXPECT_EQ(probe->Keyboard().Pushes(), 0);
  EXPECT_EQ(probe->Keyboard().Pops(), 0);
  ExpectHandedBack(*probe, 26);
}

INSTANTIATE_TEST_SUITE_P(ProbeProtocol, NoAnswerOrALateOneLeavesTheTerminalAsItWas,
                         ::testing::Values(TerminalAnswers::kNone, TerminalAnswers::kLate),
                         [](const ::testing::TestParamInfo<TerminalAnswers>& param) {
                           return std::string(param.param == TerminalAnswers::kNone ? "NoAnswer"
                                                                                    : "Late");
                         });

// On a legacy terminal (the emulator answers the fence only) nothing is pushed either.
TEST(ProbeProtocol, ALegacyTerminalGetsTheQuestionOnly) {
  const auto probe = StartProbe(Answering(TerminalAnswers::kFenceOnly));
  EXPECT_EQ(EventsOf(*probe, "\x1b[1;5C", 4),
            (std::vector<std::string>{"press s29 x0 c0", "press s77 x0 c0", "release s77 x0 c0",
                                      "release s29 x0 c0"}));
  probe->Send("x");
  ASSERT_TRUE(probe->WaitForExit().has_value());
  EXPECT_EQ(probe->Keyboard().Log(), (std::vector<std::string>{"query", "fence"}));
}

// ---- A terminal that stops reading, then reads again -----------------------------------

// Reads again what the terminal held, until the end of the hand-back has come through.
void ReadAgainAfterTheEnd(PtyProcess& probe) {
  probe.Freeze(false);
  ASSERT_TRUE(probe.WaitUntil([&] {
    return probe.CursorVisible() && probe.Keyboard().Depth() == 0 && probe.PenIsReset();
  })) << "depth "
      << probe.Keyboard().Depth() << ", cursor shown " << probe.CursorVisible();
  probe.Pump(0);
}

// Every end while the terminal reads nothing: the wait for room runs out, what the
// terminal has not read is dropped, and the hand-back reaches it in full once it reads
// again: flags popped, cursor shown and parked, modes restored.
TEST(ProbeStall, TheHandBackReachesTheTerminalOnceItReadsAgainAfterEveryEnd) {
  struct Case {
    const char* name;
    const char* keys;  // after q, which ends the frames
    int signalNumber;
  };
  const Case kCases[] = {
      {"x", "\x1b[120;;120u", 0},
      {"Ctrl+C", "\x1b[99;5u", 0},
      {"SIGTERM", nullptr, SIGTERM},
      {"SIGHUP", nullptr, SIGHUP},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto probe = StartOnProtocolTerminal();
    probe->Freeze(true);
    probe->Send("f");
    ASSERT_TRUE(OutputStalled(*probe));
    const Clock::time_point sent = Clock::now();
    if (c.keys != nullptr) probe->Send(std::string("q") + c.keys);
    if (c.signalNumber != 0) probe->Signal(c.signalNumber);
    const auto status = probe->WaitForExit();
    ASSERT_TRUE(status.has_value());
    std::printf("%s on a stalled terminal: ended after %lld ms\n", c.name,
                static_cast<long long>(MsSince(sent)));
    if (c.signalNumber != 0) {
      ExpectEndedBy(*probe, *status, c.signalNumber);
    } else {
      EXPECT_TRUE(status->exited);
      EXPECT_EQ(status->code, 0);
    }
    ReadAgainAfterTheEnd(*probe);
    EXPECT_EQ(probe->Keyboard().Pushes(), 1);
    EXPECT_EQ(probe->Keyboard().Pops(), 1);
    ExpectHandedBack(*probe, 26);
    // What the terminal had not read was dropped, wherever a sequence stood: a CAN
    // ends it ahead of the hand-back.
    const std::string& output = probe->Output();
    const std::size_t can = output.rfind('\x18');
    ASSERT_NE(can, std::string::npos);
    EXPECT_EQ(output.substr(can + 1, 8), "\x1b[?2026l");
  }
}

// Ctrl+Z and continue, again and again while the terminal reads nothing: each
// suspension's pop reaches the terminal, each continue pushes once, so the stack holds
// one level while the program runs and none once it has ended.
TEST(ProbeStall, SuspensionsWhileTheTerminalReadsNothingKeepTheFlagsBalanced) {
  constexpr int kRounds = 3;
  const auto probe = StartOnProtocolTerminal();
  probe->Freeze(true);
  probe->Send("f");
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    ASSERT_TRUE(OutputStalled(*probe));
    probe->Send("\x1b[122;5u");
    ASSERT_TRUE(probe->WaitForStop());
    ExpectModesRestored(*probe);
    probe->Signal(SIGCONT);
    ASSERT_TRUE(probe->WaitUntil([&] { return !probe->Stopped() && !ModesAreBack(*probe); }));
  }
  ASSERT_TRUE(OutputStalled(*probe));
  probe->Freeze(false);
  probe->Send("q");  // the frames end
  ASSERT_TRUE(probe->WaitUntil([&] { return ShowsDrawing(*probe) && LastNumber(*probe) > 0; }));
  EXPECT_EQ(probe->Keyboard().Depth(), 1u);
  EXPECT_EQ(probe->Keyboard().Flags(), 25);
  probe->Send("x");
  ASSERT_TRUE(probe->WaitForExit().has_value());
  probe->Pump(0);
  EXPECT_EQ(probe->Keyboard().Depth(), 0u);
  EXPECT_EQ(probe->Keyboard().Pushes(), probe->Keyboard().Pops());
  ExpectHandedBack(*probe, 26);
}

// The file description the shell reads the terminal through stays blocking whatever
// the program does, even killed where nothing can run: the program writes through a
// description of its own. Also where the terminal has no name to open it by again.
void ExpectSharedDescriptionBlockingAfterSigkill(PtyProcess& probe) {
  ASSERT_TRUE(probe.WaitUntil([&] { return ShowsDrawing(probe); })) << probe.Text();
  EXPECT_EQ(probe.SharedDescriptionFlags() & O_NONBLOCK, 0) << "while the program runs";
  probe.Signal(SIGKILL);
  const auto status = probe.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->signal, SIGKILL);
  EXPECT_EQ(probe.SharedDescriptionFlags() & O_NONBLOCK, 0) << "after SIGKILL";
}

TEST(ProbeKill, SigkillLeavesTheSharedDescriptionBlocking) {
  PtyProcess probe(LT_PROBE_BINARY);
  ExpectSharedDescriptionBlockingAfterSigkill(probe);
}

// The program in a mount namespace of its own where the device folder of the
// pseudo-terminals is hidden, so that the terminal has no name there.
PtyOptions WithoutTerminalNames(const std::string& command) {
  PtyOptions options;
  options.arguments = {"-rm", "sh", "-c", "mount -t tmpfs none /dev/pts && exec " + command};
  return options;
}

TEST(ProbeKill, SigkillLeavesTheSharedDescriptionBlockingWhereTheTerminalHasNoName) {
  {
    PtyProcess tty("/usr/bin/unshare", WithoutTerminalNames("tty"));
    const auto status = tty.WaitForExit();
    ASSERT_TRUE(status.has_value());
    if (tty.ErrorOutput().find("unshare") != std::string::npos) {
      GTEST_SKIP() << "no mount namespace to be had here: " << tty.ErrorOutput();
    }
    ASSERT_TRUE(tty.WaitForText("not a tty")) << tty.Text() << tty.ErrorOutput();
  }
  PtyProcess probe("/usr/bin/unshare", WithoutTerminalNames(LT_PROBE_BINARY));
  ExpectSharedDescriptionBlockingAfterSigkill(probe);
}

// ---- Two programs on one terminal ------------------------------------------------------

// Until the terminal shows raw modes, in a shell script: the program there has taken
// the terminal (and its lock, just before).
constexpr char kUntilRaw[] = "until stty -a | grep -q -- -icanon; do sleep 0.01; done; ";

constexpr char kSecondRefused[] =
    "terminal_probe: another copy is running on this terminal (one stopped by Ctrl+Z comes back "
    "with fg)\n";

// The second started while the first runs, as a shell script's background job and the
// next command can (the first reads the terminal through /dev/tty, so its lock comes
// by its output): it is refused, and the terminal ends in the modes it had before the
// first started.
TEST(ProbeTwice, ASecondProgramWhileTheFirstRunsIsRefusedAndTheModesEndAsTheyBegan) {
  const std::string probeBinary = LT_PROBE_BINARY;
  PtyOptions options;
  options.arguments = {"-c", probeBinary + " </dev/tty & " + kUntilRaw + probeBinary +
                                 "; echo second ended $? >&2; wait $!; echo first ended $? >&2"};
  PtyProcess shell("/bin/sh", options);
  ASSERT_TRUE(shell.WaitForErrorText(kSecondRefused)) << shell.ErrorOutput();
  ASSERT_TRUE(shell.WaitForErrorText("second ended 2")) << shell.ErrorOutput();
  ASSERT_TRUE(shell.WaitUntil([&] { return ShowsDrawing(shell); })) << shell.Text();
  ExpectRaw(shell);  // the first program's, untouched by the second
  shell.Send("x");
  ASSERT_TRUE(shell.WaitForErrorText("first ended 0")) << shell.ErrorOutput();
  const auto status = shell.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->code, 0);
  ExpectModesRestored(shell);
}

// A stopped instance still holds the terminal: a copy started meanwhile is refused with
// the way back to the stopped one; continued, the first takes the terminal again.
TEST(ProbeTwice, ASecondProgramWhileTheFirstIsStoppedIsRefusedToo) {
  const std::string probeBinary = LT_PROBE_BINARY;
  PtyOptions options;
  options.arguments = {"-c", probeBinary + " </dev/tty & " + kUntilRaw + "kill -TSTP $!; " +
                                 "until stty -a | grep -q -- ' icanon'; do sleep 0.01; done; " +
                                 probeBinary + "; echo second ended $? >&2; kill -CONT $!; " +
                                 "wait $!; echo first ended $? >&2"};
  PtyProcess shell("/bin/sh", options);
  ASSERT_TRUE(shell.WaitForErrorText(kSecondRefused)) << shell.ErrorOutput();
  ASSERT_TRUE(shell.WaitForErrorText("second ended 2")) << shell.ErrorOutput();
  ASSERT_TRUE(shell.WaitUntil([&] { return ShowsDrawing(shell); })) << shell.Text();
  ASSERT_TRUE(shell.WaitUntil([&] { return (shell.Modes().c_lflag & ICANON) == 0; }));
  shell.Send("x");
  ASSERT_TRUE(shell.WaitForErrorText("first ended 0")) << shell.ErrorOutput();
  ASSERT_TRUE(shell.WaitForExit().has_value());
  ExpectModesRestored(shell);
}

// Raw modes alone are no other instance: a terminal left raw (by stty, or by a copy
// killed with SIGKILL, which could not restore anything) is taken, and handed back in
// the modes it had when the program started.
TEST(ProbeTwice, ATerminalLeftRawByAProgramThatEndedIsTakenAndHandedBackAsFound) {
  const std::string probeBinary = LT_PROBE_BINARY;
  struct Case {
    const char* name;
    std::string leaveRaw;
  };
  const Case kCases[] = {
      {"stty raw -echo -iexten min 0", "stty raw -echo -iexten min 0; "},
      {"a copy killed with SIGKILL",
       probeBinary + " </dev/tty & " + kUntilRaw + "kill -KILL $!; wait $!; "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PtyOptions options;
    options.arguments = {"-c", c.leaveRaw + "echo found $(stty -g) >&2; echo starts; " +
                                   probeBinary +
                                   "; echo ended $? >&2; echo after $(stty -g) >&2; stty sane"};
    PtyProcess shell("/bin/sh", options);
    // The drawing of the program started on the raw terminal, after the mark.
    ASSERT_TRUE(shell.WaitUntil([&] {
      const std::size_t mark = shell.Output().find("starts");
      return mark != std::string::npos && shell.Output().find(kTitle, mark) != std::string::npos &&
             ShowsDrawing(shell);
    })) << shell.Text()
        << shell.ErrorOutput();
    shell.Send("x");
    ASSERT_TRUE(shell.WaitForErrorText("ended 0")) << shell.ErrorOutput();
    ASSERT_TRUE(shell.WaitForExit().has_value());
    const std::string& errors = shell.ErrorOutput();
    const std::size_t found = errors.find("found ");
    const std::size_t after = errors.find("after ");
    ASSERT_NE(found, std::string::npos) << errors;
    ASSERT_NE(after, std::string::npos) << errors;
    const std::string foundModes = errors.substr(found + 6, errors.find('\n', found) - found - 6);
    const std::string afterModes = errors.substr(after + 6, errors.find('\n', after) - after - 6);
    EXPECT_EQ(afterModes, foundModes);
    EXPECT_NE(foundModes, "") << errors;
  }
}

// Where the terminal's device cannot be reached (the program's input and output both
// /dev/tty, the one node that stands for every terminal), no lock can be had: the modes
// decide, and the refusal says how to mend a terminal some program left raw.
TEST(ProbeTwice, WithoutTheLockARawTerminalIsRefusedWithTheWayToMendIt) {
  const std::string probeBinary = LT_PROBE_BINARY;
  PtyOptions options;
  options.arguments = {"-c", "saved=$(stty -g); stty raw -echo -iexten min 0; " + probeBinary +
                                 " </dev/tty >/dev/tty; echo ended $? >&2; stty \"$saved\""};
  PtyProcess shell("/bin/sh", options);
  ASSERT_TRUE(shell.WaitForErrorText(
      "terminal_probe: the terminal is in raw mode already: another program may be using it (if "
      "none is, 'stty sane' mends it)\nended 2\n"))
      << shell.ErrorOutput();
  ASSERT_TRUE(shell.WaitForExit().has_value());
  ExpectModesRestored(shell);
}

// Where another program has set the terminal's modes since, the end leaves them: the
// saved modes are the terminal's own only while it still has the raw modes set here.
TEST(ProbeTwice, TheEndRestoresTheSavedModesOnlyOverItsOwnRawModes) {
  struct Case {
    const char* name;
    const char* keys;
    int signalNumber;
  };
  const Case kCases[] = {{"x", "x", 0}, {"SIGTERM", nullptr, SIGTERM}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto probe = StartProbe();
    termios other = probe->Modes();
    other.c_lflag |= ECHO;  // another program's raw modes
    probe->SetModes(other);
    if (c.keys != nullptr) probe->Send(c.keys);
    if (c.signalNumber != 0) probe->Signal(c.signalNumber);
    ASSERT_TRUE(probe->WaitForExit().has_value());
    EXPECT_EQ(probe->Modes().c_lflag, other.c_lflag);
    EXPECT_EQ(probe->Modes().c_iflag, other.c_iflag);
    EXPECT_TRUE(probe->CursorVisible());
  }
}

// ---- Size ------------------------------------------------------------------------------

// While the message shows no key reaches the program (each read of them rings the
// bell), and its own waits go on; once large enough it redraws, without the keys.
TEST(ProbeResize, TooSmallShowsTheMessageDropsTheKeysAndRedrawsOnceLargeEnough) {
  const auto probe = StartProbe();
  probe->Send("t");  // a wait with a deadline, which runs out on its own
  ASSERT_TRUE(probe->WaitForErrorText(": press s20"));
  probe->Resize(20, 70);
  ASSERT_TRUE(
      probe->WaitForText("Lockertrade needs a terminal of at least 80x24 (this one is 70x20)."))
      << probe->Text();
  EXPECT_FALSE(probe->Shows(kTitle));
  const int bells = probe->Bells();
  probe->Send("k");
  EXPECT_TRUE(probe->WaitUntil([&] { return probe->Bells() > bells; }));
  EXPECT_TRUE(probe->WaitForErrorText("timer done"));
  EXPECT_TRUE(probe->Shows("this one is 70x20"));
  probe->Resize(25, 80);
  ASSERT_TRUE(probe->WaitUntil([&] { return ShowsDrawing(*probe); })) << probe->Text();
  EXPECT_FALSE(probe->Shows("needs a terminal"));
  EXPECT_EQ(probe->Cell(1, 1).foreground, ansi::kRed);
  EXPECT_TRUE(probe->WaitForText("timer done"));
  EXPECT_EQ(LoggedAfter(*probe, 0),
            (std::vector<std::string>{"press s20 x0 c0", "release s20 x0 c0", "timer done"}));
  EXPECT_EQ(probe->ErrorOutput().find("s37"), std::string::npos) << "k reached the probe";
}

TEST(ProbeResize, RowTwentyFiveComesAndGoesWithTheTerminalsHeight) {
  const auto probe = StartProbe(Size(30, 100));
  probe->Emulate("\x1b[2J");  // from here on, all that shows comes from the redraws
  probe->Resize(24, 80);
  EXPECT_TRUE(probe->WaitUntil([&] { return ShowsDrawing(*probe); })) << probe->Text();
  EXPECT_FALSE(probe->Shows("row 25"));
  probe->Emulate("\x1b[2J");
  probe->Resize(30, 100);
  EXPECT_TRUE(probe->WaitUntil([&] { return ShowsDrawing(*probe); })) << probe->Text();
  EXPECT_EQ(probe->Row(26), "");
}

TEST(ProbeResize, ResizeSignalRedrawsInFull) {
  const auto probe = StartProbe();
  probe->Emulate("\x1b[2J");
  ASSERT_FALSE(probe->Shows(kTitle));
  probe->Signal(SIGWINCH);
  EXPECT_TRUE(probe->WaitUntil([&] { return ShowsDrawing(*probe); })) << probe->Text();
  EXPECT_TRUE(probe->Shows("highlighted"));
}

// In a session of its own (setsid), the terminal is not the program's controlling one
// and no SIGWINCH comes: the waits read the size, so a resize shows all the same, with
// no key to wake the program.
TEST(ProbeResize, WithoutAControllingTerminalTheWaitsReadTheSize) {
  PtyOptions options;
  options.arguments = {"-w", LT_PROBE_BINARY};
  PtyProcess probe("/usr/bin/setsid", options);
  ASSERT_TRUE(probe.WaitUntil([&] { return ShowsDrawing(probe); })) << probe.Text();
  probe.Resize(20, 70);
  ASSERT_TRUE(
      probe.WaitForText("Lockertrade needs a terminal of at least 80x24 (this one is 70x20)."))
      << probe.Text();
  probe.Resize(25, 80);
  ASSERT_TRUE(probe.WaitUntil([&] { return ShowsDrawing(probe); })) << probe.Text();
  EXPECT_FALSE(probe.Shows("needs a terminal"));
  probe.Send("x");
  const auto status = probe.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, 0);
}

// Redraws pile up while the terminal does not read: the program goes on, keeps at
// most one frame waiting, and once read again shows the drawing for the last size.
TEST(ProbeResize, AResizeStormOnATerminalThatReadsNothingEndsInTheRightDrawing) {
  const auto probe = StartProbe(Size(30, 100));
  probe->Freeze(true);
  for (int i = 0; i < 600; ++i) {
    if (i % 3 == 2) {
      probe->Resize(20, 70);  // too small: the message instead of the drawing
    } else {
      probe->Resize(i % 2 == 0 ? 25 : 30, i % 2 == 0 ? 80 : 100);
    }
    probe->Pump(1);
  }
  probe->Resize(30, 100);
  EXPECT_TRUE(OutputStalled(*probe));
  std::printf("unread after the storm: %d bytes\n", probe->UnreadOutput());
  probe->Freeze(false);
  ASSERT_TRUE(probe->WaitUntil([&] { return ShowsDrawing(*probe); })) << probe->Text();
  EXPECT_FALSE(probe->Shows("needs a terminal"));
  EXPECT_EQ(probe->Cell(1, 1).foreground, ansi::kRed);
  EXPECT_EQ(probe->Row(26), "");
  probe->Send("x");
  ASSERT_TRUE(probe->WaitForExit().has_value());
  ExpectHandedBack(*probe, 26);
}

// x is dropped while the message shows; Ctrl+C still ends the probe, as a Break would.
TEST(ProbeResize, EndingWhileTooSmallKeepsTheMessage) {
  const auto probe = StartProbe();
  probe->Resize(20, 70);
  ASSERT_TRUE(probe->WaitForText("this one is 70x20"));
  ASSERT_TRUE(probe->SendAndWaitUntilRead("x"));
  EXPECT_FALSE(probe->WaitForExit(100).has_value());
  probe->Send("\x03");
  const auto status = probe->WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->code, 0);
  ExpectHandedBack(*probe, 2);
  EXPECT_TRUE(probe->Shows("this one is 70x20"));
}

}  // namespace
}  // namespace lt::e2e

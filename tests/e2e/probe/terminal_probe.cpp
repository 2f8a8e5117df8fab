// A small program for the end-to-end tests of the real terminal: shows a screen of
// known content through PosixTerminal and logs every key event it gets, on the screen
// and on standard error, until x or Ctrl+C. A few keys make it beep, wait, show the
// cursor, crash, draw frames without pause, take keys without waiting or work on
// without reading while keys come, so that the tests can reach every way out.
#include <poll.h>
#include <time.h>  // NOLINT(modernize-deprecated-headers): nanosleep is POSIX
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pc/key_event.hpp"
#include "pc/program_end.hpp"
#include "pc/text_screen.hpp"
#include "terminal/posix/posix_terminal.hpp"

namespace {

using lt::pc::Cell;
using lt::pc::KeyEvent;
using lt::pc::TextScreen;
using lt::terminal::PosixTerminal;

constexpr std::uint8_t kGrey = 0x07;
constexpr std::uint8_t kRed = 0x04;
constexpr std::uint8_t kHighlight = 0x70;  // black on light grey
constexpr std::uint8_t kBlinking = 0x87;   // light grey on black, blinking
constexpr std::uint8_t kYellow = 0x0E;
constexpr int kLogTop = 8;
constexpr int kLogRows = 14;
constexpr int kTimerMs = 500;
constexpr int kCursorRow = 22;
constexpr int kCursorColumn = 5;
constexpr std::uint8_t kYScan = 21;  // the Y key, which ends a spin

void Put(TextScreen& screen, int row, int column, std::string_view text, std::uint8_t attribute) {
  for (const char c : text) {
    screen.Put(row, column++, Cell{static_cast<std::uint8_t>(c), attribute});
  }
}

void PutCodes(TextScreen& screen, int row, int column, std::initializer_list<int> codes,
              std::uint8_t attribute) {
  for (const int code : codes)
    screen.Put(row, column++, Cell{static_cast<std::uint8_t>(code), attribute});
}

// The fixed part: a red title, grey text, a box, a highlight, a blinking cell, code
// page 437 glyphs of control codes, and text on rows 24 and 25.
void DrawFixed(TextScreen& screen) {
  Put(screen, 1, 1, "Lockertrade terminal probe", kRed);
  Put(screen, 2, 1, "x or Ctrl+C ends, b beeps, t waits, c cursor, s crashes, a aborts, f floods",
      kGrey);
  Put(screen, 3, 30, "w takes keys without waiting until y", kGrey);
  PutCodes(screen, 3, 1, {201, 205, 205, 205, 187}, kGrey);
  PutCodes(screen, 4, 1, {186}, kGrey);
  Put(screen, 4, 2, "box", kGrey);
  PutCodes(screen, 4, 5, {186}, kGrey);
  PutCodes(screen, 5, 1, {200, 205, 205, 205, 188}, kGrey);
  Put(screen, 4, 10, " highlighted ", kHighlight);
  Put(screen, 5, 10, "B", kBlinking);
  Put(screen, 5, 12, "blinks", kGrey);
  PutCodes(screen, 6, 1, {1, 3, 127, 0, 130, 219, 176}, kGrey);
  Put(screen, 6, 10, "bright", kYellow);
  Put(screen, 24, 1, "row 24 is the last row of the drawing", kGrey);
  Put(screen, 25, 1, "row 25 holds the function-key line", kGrey);
}

class Probe {
 public:
  explicit Probe(PosixTerminal& terminal) : terminal_(terminal) { DrawFixed(screen_); }

  // Runs until x or Ctrl+C.
  void Run() {
    for (;;) {
      terminal_.Present(screen_);
      terminal_.Wait(lt::terminal::kNoDeadline);
      KeyEvent event;
      while (TakeEvent(event)) {
        if (!Handle(event)) return;
      }
    }
  }

 private:
  // The next event of what has arrived, one at a time, without waiting.
  bool TakeEvent(KeyEvent& event) {
    if (next_ == arrival_.size()) {
      next_ = 0;
      if (!terminal_.TakeArrival(arrival_)) return false;
    }
    event = arrival_[next_++];
    return true;
  }

  // Logs the event and acts on the key it types; false when the probe is to end.
  bool Handle(const KeyEvent& event) {
    Log(Describe(event));
    status_ = lt::pc::ApplyToStatus(status_, event);
    const auto typed = lt::pc::Translate(event, status_);
    if (!typed) return true;
    switch (typed->character) {
      case 3:
      case 'x':
        return false;
      case 'b':
        terminal_.Beep();
        break;
      case 't':
        TimedWait();
        break;
      case 'c':
        screen_.Locate(kCursorRow, kCursorColumn);
        screen_.ShowCursor(!screen_.CursorVisible());
        break;
      case 's':
        Crash(typed->character);
        break;
      case 'a':
        std::abort();
      case 'f':
        Flood();
        break;
      case 'w':
        Spin();
        break;
      case 'd':
        Doze();
        break;
      default:
        break;
    }
    return true;
  }

  static std::string Describe(const KeyEvent& event) {
    return std::string(event.press ? "press" : "release") + " s" + std::to_string(event.scan) +
           " x" + (event.extended ? "1" : "0") + " c" + std::to_string(event.character);
  }

  // Waits with a deadline, taking (and logging) keys meanwhile without acting on them.
  void TimedWait() {
    const std::int64_t deadline = terminal_.MonotonicMs() + kTimerMs;
    while (terminal_.MonotonicMs() < deadline) {
      terminal_.Wait(deadline);
      KeyEvent event;
      while (TakeEvent(event)) Log(Describe(event));
    }
    Log("timer done");
  }

  // New frames without pause, each changing every cell of the log rows, until a key
  // is pressed (the press is taken and dropped).
  void Flood() {
    for (unsigned n = 0;; ++n) {
      const auto code = static_cast<std::uint8_t>('0' + n % 10);
      for (int row = kLogTop; row < kLogTop + kLogRows; ++row) {
        for (int column = 1; column <= lt::pc::kColumns; ++column) {
          screen_.Put(row, column, Cell{code, kGrey});
        }
      }
      terminal_.Present(screen_);
      KeyEvent event;
      if (TakeEvent(event) && event.press) return;
    }
  }

  // Takes arrivals without waiting or presenting, as a program working between its
  // waits does, until y is pressed; each event is logged.
  void Spin() {
    std::fprintf(stderr, "spinning\n");
    for (;;) {
      KeyEvent event;
      while (TakeEvent(event)) {
        Log(Describe(event));
        if (event.press && event.scan == kYScan) {
          Log("spin done");
          return;
        }
      }
    }
  }

  // A program at work while keys come: until more bytes have arrived and then past the
  // decoder's time limit, it reads nothing; then a wait that returns at once, which is
  // where the bytes that came meanwhile are read.
  void Doze() {
    std::fprintf(stderr, "dozing\n");
    pollfd input{STDIN_FILENO, POLLIN, 0};
    while (poll(&input, 1, -1) < 0) {
    }
    timespec doze{0, 2L * lt::terminal::KeyDecoder::kEscapeTimeoutMs * 1000 * 1000};
    while (nanosleep(&doze, &doze) != 0) {
    }
    terminal_.Wait(terminal_.MonotonicMs());
  }

  // A real invalid memory access (not a null pointer, which the sanitizers take first).
  [[noreturn]] static void Crash(std::uint8_t seed) {
    volatile std::uintptr_t address = seed & 0x10;
    *reinterpret_cast<volatile int*>(address) = 1;
    std::abort();
  }

  void Log(const std::string& line) {
    ++count_;
    const std::string numbered = std::to_string(count_) + ": " + line;
    std::fprintf(stderr, "%s\n", numbered.c_str());
    log_.push_back(numbered);
    if (log_.size() > static_cast<std::size_t>(kLogRows)) log_.pop_front();
    for (int i = 0; i < kLogRows; ++i) {
      const int row = kLogTop + i;
      for (int column = 1; column <= lt::pc::kColumns; ++column) {
        screen_.Put(row, column, Cell{' ', kGrey});
      }
      if (static_cast<std::size_t>(i) < log_.size())
        Put(screen_, row, 1, log_[static_cast<std::size_t>(i)], kGrey);
    }
  }

  PosixTerminal& terminal_;
  TextScreen screen_;
  std::deque<std::string> log_;
  int count_ = 0;
  std::uint8_t status_ = 0;
  std::vector<KeyEvent> arrival_;  // the arrival being taken, from next_ on
  std::size_t next_ = 0;
};

}  // namespace

// Exit status: 0 after x or Ctrl+C, 2 without a terminal, 3 when the input ended. With
// LT_PROBE_HINT set, its value is the hint of every end's line.
int main() {
  std::string error;
  const std::unique_ptr<PosixTerminal> terminal =
      PosixTerminal::Open(STDIN_FILENO, STDOUT_FILENO, error);
  if (!terminal) {
    std::fprintf(stderr, "terminal_probe: %s\n", error.c_str());
    return 2;
  }
  if (const char* hint = std::getenv("LT_PROBE_HINT")) terminal->SetEndHint(hint);
  try {
    Probe probe(*terminal);
    probe.Run();
  } catch (const lt::pc::ProgramEnd& end) {
    terminal->SetEnd(end);
    return end.reason == lt::pc::EndReason::kInputEnded ? 3 : 1;
  }
  return 0;
}

// The real terminal behind the console: the coordination of its input and its output.
// Bytes are read without blocking, decoded and queued in one place (ReadInput, which
// notes the keyboard protocol's answers and a Ctrl+Z, only making them due); the output
// (OutputQueue) is written only from Present and the waits, which poll once on the
// terminal and the signal pipe and carry out what the input made due: the suspension,
// the protocol's push and full redraws after a resize or continue. The waits read what
// came before they take the time for a pause, and read the size where no resize is
// signalled (no controlling terminal).
#include "terminal/posix/posix_terminal.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <utility>

#include "pc/program_end.hpp"
#include "terminal/ansi/terminal_kind.hpp"
#include "terminal/posix/end_line.hpp"

namespace lt::terminal {
namespace {

constexpr std::size_t kReadChunk = 512;
constexpr std::int64_t kLongestElapse = 60000;
// Where no resize is signalled, the longest a wait blocks before it reads the size again.
constexpr std::int64_t kSizeLookMs = 500;

// The input's end or the terminal's failure; systemError: the errno of the failure.
[[noreturn]] void InputEnded(const char* what, int systemError = 0) {
  throw pc::ProgramEnd{pc::EndReason::kInputEnded, what, systemError};
}

constexpr std::uint8_t kScanC = 46;  // the C key

// While the message shows instead of the drawing, no key may act on a screen the player
// cannot see: only a Break (Ctrl+C, Ctrl+Break) is kept, with its Ctrl, the rest is
// dropped. True when a key other than Shift, Ctrl, Alt or a lock was dropped.
bool KeepOnlyBreaks(std::vector<pc::KeyEvent>& events) {
  bool ctrl = false;
  bool dropped = false;
  std::vector<pc::KeyEvent> kept;
  for (const pc::KeyEvent& event : events) {
    if (event.scan == pc::scan::kCtrl) ctrl = event.press;
    const bool breakKey = event.scan == kScanC || event.scan == pc::scan::kScrollLock;
    if (event.scan == pc::scan::kCtrl || (breakKey && ctrl)) {
      kept.push_back(event);
    } else if (event.press && !pc::IsStateKey(event.scan)) {
      dropped = true;
    }
  }
  events.swap(kept);
  return dropped;
}

// SIGWINCH goes to the foreground of a terminal's own session only: a program whose
// terminal is not its controlling one (started by setsid, or by a daemon) hears of no
// resize.
bool ResizesAreSignalled(int fd) {
  const pid_t session = tcgetsid(fd);
  return session >= 0 && session == getsid(0);
}

}  // namespace

const char* PosixTerminal::Missing(int inFd, int outFd) {
  if (isatty(inFd) == 0) return "standard input is not a terminal";
  if (isatty(outFd) == 0) return "standard output is not a terminal";
  return nullptr;
}

std::unique_ptr<PosixTerminal> PosixTerminal::Open(int inFd, int outFd, std::string& error,
                                                   const Conventions& conventions) {
  if (const char* missing = Missing(inFd, outFd)) {
    error = missing;
    return nullptr;
  }
  tzset();
  std::unique_ptr<RawMode> rawMode = RawMode::Enter(inFd, outFd, error);
  if (!rawMode) return nullptr;
  return std::unique_ptr<PosixTerminal>(
      new PosixTerminal(inFd, outFd, std::move(rawMode), conventions));
}

PosixTerminal::PosixTerminal(int inFd, int outFd, std::unique_ptr<RawMode> rawMode,
                             const Conventions& conventions)
    : in_(inFd),
      out_(outFd),
      rawMode_(std::move(rawMode)),
      output_(*rawMode_, OutputMode{conventions.characters == CharacterSet::kUtf8,
                                    conventions.colour, conventions.backgroundErase}),
      decoder_(conventions.characters),
      resizesSignalled_(ResizesAreSignalled(outFd)) {
  decoder_.SetLineFeedIsEnter(conventions.lineFeedIsEnter);
  ReadSize();
  AskForProtocol();  // with the keypad's mode, ahead of the first frame
}

// When the last frame did not go out in time, the terminal is known not to read and
// the hand-back waits no more. The end's line follows it.
PosixTerminal::~PosixTerminal() {
  rawMode_->HandBack(output_.Drain(MonotonicMs() + kLastFrameWaitMs) ? RawMode::kHandBackWaitMs
                                                                     : 0);
  RawMode::WriteEndLine(endLine_.data(), endLine_.size());
}

void PosixTerminal::SetEndHint(std::string_view hint) {
  endHint_ = hint;
  rawMode_->SetEndHint(hint);
}

void PosixTerminal::SetEnd(const pc::ProgramEnd& end) { endLine_ = EndLine(end, endHint_); }

// ---- Keys ------------------------------------------------------------------------------

// What one read brought, decoded: one arrival. Reads the terminal at most once a
// millisecond while nothing arrives: the console asks at every operation, and a key
// is still taken in within a millisecond.
bool PosixTerminal::TakeArrival(std::vector<pc::KeyEvent>& events) {
  events.clear();
  TakeNews();
  if (pending_.empty()) {
    const std::int64_t now = MonotonicMs();
    if (now != lastEmptyReadMs_) {
      if (ReadInput() != ReadResult::kBytes) lastEmptyReadMs_ = now;
      if (decoder_.Holding()) ExpireEscape(now);
    }
  }
  if (pending_.empty()) return false;
  events.swap(pending_);
  return true;
}

// One read of what has arrived; raw mode makes it return at once, with 0 bytes,
// when nothing has (so 0 means the end only where poll said there was input).
PosixTerminal::ReadResult PosixTerminal::ReadInput() {
  std::uint8_t bytes[kReadChunk];
  for (;;) {
    const ssize_t n = read(in_, bytes, sizeof bytes);
    if (n > 0) {
      Feed(bytes, static_cast<std::size_t>(n));
      return ReadResult::kBytes;
    }
    if (n == 0) return ReadResult::kNoBytes;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return ReadResult::kWouldBlock;
    InputEnded("reading the terminal failed", errno);
  }
}

// A Ctrl+Z only makes the suspension due: the keys around it are kept, in order.
void PosixTerminal::Feed(const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) decoder_.Feed(bytes[i]);
  if (decoder_.TakeSuspend()) suspendDue_ = true;
  lastByteMs_ = MonotonicMs();
  elapsedFed_ = 0;
  Collect();
}

// Gives the decoder the time that passed since its last byte, for the lone Esc.
void PosixTerminal::ExpireEscape(std::int64_t now) {
  const std::int64_t passed = now - lastByteMs_ - elapsedFed_;
  if (passed <= 0) return;
  elapsedFed_ += passed;
  decoder_.Elapse(static_cast<int>(std::min(passed, kLongestElapse)));
  if (decoder_.TakeSuspend()) suspendDue_ = true;
  Collect();
}

// Moves the decoded events into the pending list (while the terminal is too small only
// a Break; the rest is dropped with a bell); refused characters beep, and an answer
// that turns the protocol on makes its push due.
void PosixTerminal::Collect() {
  std::vector<pc::KeyEvent> events = decoder_.TakeEvents();
  if (output_.TooSmall() && KeepOnlyBreaks(events)) output_.Beep();
  pending_.insert(pending_.end(), events.begin(), events.end());
  if (decoder_.TakeRefusals() > 0) output_.Beep();
  for (const TerminalAnswer& answer : decoder_.TakeAnswers()) {
    if (LineFeedIsEnter(answer)) decoder_.SetLineFeedIsEnter(true);
    if (protocol_.Answered(answer, MonotonicMs())) pushDue_ = true;
  }
}

// ---- Keyboard protocol -----------------------------------------------------------------

// The question goes out with the first frame, ahead of it, after the request for the
// secondary device attributes, and nothing waits for the answers: keys are decoded as
// they come, legacy or protocol, all along.
void PosixTerminal::AskForProtocol() {
  output_.Queue(kAskSecondaryAttributes);
  output_.Queue(keyboard_protocol::kQuery);
  protocol_.Asked(MonotonicMs());
}

// On the answer and again after each suspension whose hand-back popped the flags, once
// no push is out or on its way.
void PosixTerminal::PushProtocol() {
  if (!protocol_.On() || rawMode_->Pushed() || output_.PushWaiting()) return;
  output_.SendPush(keyboard_protocol::kPush);
}

// ---- What the input made due -----------------------------------------------------------

// What the signal handlers reported, taken in without a write: raw mode back after a
// stop, the size read again; the push and the full redraw become due.
void PosixTerminal::TakeNews() {
  if (!rawMode_->NewsArrived() && rawMode_->Active()) return;
  const SignalNews news = rawMode_->TakeNews();
  bool redraw = news.resized || news.continued;
  if (!rawMode_->Active()) {
    rawMode_->Retake();
    output_.AfterHandBack();  // the keypad's mode goes out ahead of the push and the redraw
    pushDue_ = true;
    redraw = true;
  }
  if (!redraw) return;
  ReadSize();
  redrawDue_ = true;
}

// From the waits and Present, the only places that write: the suspension, then the
// protocol's push, then the full redraw.
void PosixTerminal::CarryOutDue() {
  if (suspendDue_) {
    suspendDue_ = false;
    Suspend();
  }
  if (pushDue_) {
    pushDue_ = false;
    PushProtocol();
  }
  if (redrawDue_) {
    redrawDue_ = false;
    output_.Redraw();
  }
}

// Ctrl+Z: the terminal goes back to the shell until the process is continued; raw
// mode is taken again at once (reads rely on it), the redraw follows. As at the end,
// the last frame goes out whole first, within the same bound.
void PosixTerminal::Suspend() {
  const bool drained = output_.Drain(MonotonicMs() + kLastFrameWaitMs);
  if (rawMode_->Suspend(drained ? RawMode::kHandBackWaitMs : 0)) TakeNews();
}

// True when the size differs from the one read last.
bool PosixTerminal::ReadSize() {
  winsize size{};
  const bool known = ioctl(out_, TIOCGWINSZ, &size) == 0;
  const int columns = known ? size.ws_col : 0;
  const int rows = known ? size.ws_row : 0;
  if (columns == columns_ && rows == rows_) return false;
  columns_ = columns;
  rows_ = rows;
  output_.SetSize(columns, rows);
  return true;
}

// ---- Waiting ---------------------------------------------------------------------------

void PosixTerminal::Wait(std::int64_t deadlineMs) {
  for (;;) {
    TakeNews();
    if (!resizesSignalled_ && ReadSize()) redrawDue_ = true;  // no SIGWINCH will say it
    CarryOutDue();
    if (!pending_.empty()) return;
    const std::int64_t now = MonotonicMs();
    if (decoder_.Holding()) {
      // The time limit runs out over a pause only: bytes that came while the program
      // was busy past it are read first, and the pause is the one the read shows.
      if (now - lastByteMs_ >= KeyDecoder::kEscapeTimeoutMs && ReadInput() == ReadResult::kBytes) {
        continue;
      }
      ExpireEscape(now);
      if (!pending_.empty()) return;
    }
    if (deadlineMs != kNoDeadline && now >= deadlineMs) return;
    output_.RingDueBell(now);
    // Output waiting for room is polled for with the keys and the signals, so both
    // are still served while the terminal does not read.
    pollfd fds[3] = {{in_, POLLIN, 0}, {rawMode_->WakeFd(), POLLIN, 0}, {-1, POLLOUT, 0}};
    const nfds_t count = output_.Waiting() ? 3 : 2;
    if (count == 3) fds[2].fd = rawMode_->OutFd();
    if (poll(fds, count, PollTimeout(now, deadlineMs)) < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      InputEnded("waiting for the terminal failed", errno);
    }
    if (fds[2].revents != 0 && !output_.Flush())
      InputEnded("writing to the terminal failed", errno);
    if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) InputEnded("the terminal hung up");
    if ((fds[0].revents & POLLIN) != 0 && ReadInput() == ReadResult::kNoBytes) LookAtTheEnd();
  }
}

// The poll said there was input and the read found none. A hang-up flushes what the
// terminal had unread, so one that comes between the two looks like this; so do bytes
// taken by another reader of the terminal. A second look tells them apart: the hang-up
// by now shows as such, taken bytes leave nothing to read (the wait goes on), and only
// input that stays readable with nothing in it has ended.
void PosixTerminal::LookAtTheEnd() {
  pollfd again{in_, POLLIN, 0};
  if (poll(&again, 1, 0) < 0) return;  // the wait's own poll looks again
  if ((again.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) InputEnded("the terminal hung up");
  if ((again.revents & POLLIN) != 0 && ReadInput() == ReadResult::kNoBytes) {
    InputEnded("the input ended");
  }
}

// Until the deadline, the end of the decoder's Esc time while it holds a sequence, the
// end of the bell's gap while a bell waits for it, or, where no resize is signalled,
// the next look at the size.
int PosixTerminal::PollTimeout(std::int64_t now, std::int64_t deadlineMs) const {
  std::int64_t timeout =
      deadlineMs == kNoDeadline ? -1 : std::max<std::int64_t>(0, deadlineMs - now);
  const auto until = [&timeout](std::int64_t left) {  // -1: no limit
    timeout = timeout < 0 ? left : std::min(timeout, left);
  };
  const std::int64_t escapeLeft = lastByteMs_ + KeyDecoder::kEscapeTimeoutMs - now;
  if (decoder_.Holding() && escapeLeft > 0) until(escapeLeft);
  const std::int64_t bellLeft = output_.BellDueInMs(now);
  if (bellLeft >= 0) until(bellLeft);
  if (!resizesSignalled_) until(kSizeLookMs);
  return static_cast<int>(std::min<std::int64_t>(timeout, INT_MAX));
}

// ---- Screen ----------------------------------------------------------------------------

void PosixTerminal::Present(const pc::TextScreen& screen) {
  TakeNews();
  CarryOutDue();
  output_.Present(screen);
}

// Only marks the bell: it rings with the next frame or from the next wait.
void PosixTerminal::Beep() { output_.Beep(); }

// ---- Time ------------------------------------------------------------------------------

std::int64_t PosixTerminal::MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

TimeOfDay PosixTerminal::LocalTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return TimeOfDay{local.tm_hour, local.tm_min, std::min(local.tm_sec, 59),
                   static_cast<int>(now.tv_nsec / 10000000)};
}

}  // namespace lt::terminal

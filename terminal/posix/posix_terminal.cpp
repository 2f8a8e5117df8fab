// The real terminal behind the console. Input and output are kept apart: bytes are
// read without blocking, decoded and queued in one place (ReadInput, which also
// suspends at Ctrl+Z and notes the keyboard protocol's answers), and nothing is
// written but from Present and the waits: renderer frames without blocking (what the
// terminal does not take goes out from the waits), the bell, the keypad's application
// mode (set ahead of the first frame and after each continue), the protocol's query
// and push, and full redraws after a resize or continue.
#include "terminal/posix/posix_terminal.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <utility>

#include "pc/program_end.hpp"

namespace lt::terminal {
namespace {

constexpr std::size_t kReadChunk = 512;
constexpr std::int64_t kLongestElapse = 60000;

// Application keypad mode (DECKPAM): the keypad sends its own forms, which the key
// decoder reads as the PC keypad's keys, so that a terminal whose keypad sends digits
// whatever Num Lock says still moves the highlight and the marker. Every hand-back
// puts the keypad back in numeric mode (DECKPNM).
constexpr std::string_view kKeypadApplication = "\x1b=";
constexpr std::string_view kKeypadNumeric = "\x1b>";

[[noreturn]] void InputEnded(const char* why) {
  throw pc::ProgramEnd{pc::EndReason::kInputEnded, why};
}

}  // namespace

std::unique_ptr<PosixTerminal> PosixTerminal::Open(int inFd, int outFd, std::string& error,
                                                   const Conventions& conventions) {
  if (isatty(inFd) == 0) {
    error = "standard input is not a terminal";
    return nullptr;
  }
  if (isatty(outFd) == 0) {
    error = "standard output is not a terminal";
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
      utf8_(conventions.characters == CharacterSet::kUtf8),
      decoder_(conventions.characters),
      renderer_(pc::kRows, OutputMode{utf8_, conventions.colour, conventions.backgroundErase}) {
  ReadSize();
  UpdateHandBack(0);              // the keypad's numeric mode back, whatever way the program ends
  unsent_ += kKeypadApplication;  // with the query, ahead of the first frame
  AskForProtocol();
}

// The raw mode's end, after this, hands the terminal back; when the last frame did not
// go out in time, the terminal is known not to read and the hand-back waits no more.
PosixTerminal::~PosixTerminal() {
  if (!Drain(MonotonicMs() + kLastFrameWaitMs)) rawMode_->HandBack(0);
}

std::string PosixTerminal::TooSmallMessage(int columns, int rows) {
  return "Lockertrade needs a terminal of at least " + std::to_string(kMinColumns) + "x" +
         std::to_string(kMinRows) + " (this one is " + std::to_string(columns) + "x" +
         std::to_string(rows) + ").";
}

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
    InputEnded("the terminal failed");
  }
}

void PosixTerminal::Feed(const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    decoder_.Feed(bytes[i]);
    if (decoder_.TakeSuspend()) Suspend();
  }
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
  Collect();
}

// Moves the decoded events into the pending list; refused characters beep, and an
// answer that turns the protocol on makes its push due.
void PosixTerminal::Collect() {
  const std::vector<pc::KeyEvent> events = decoder_.TakeEvents();
  pending_.insert(pending_.end(), events.begin(), events.end());
  if (decoder_.TakeRefusals() > 0) bellPending_ = true;
  for (const TerminalAnswer& answer : decoder_.TakeAnswers()) {
    if (protocol_.Answered(answer, MonotonicMs())) pushDue_ = true;
  }
}

// ---- Keyboard protocol -----------------------------------------------------------------

// The question goes out with the first frame, ahead of it, and nothing waits for its
// answer: keys are decoded as they come, legacy or protocol, all along.
void PosixTerminal::AskForProtocol() {
  unsent_ += keyboard_protocol::kQuery;
  protocol_.Asked(MonotonicMs());
}

// On the answer and again after each suspension whose hand-back popped the flags; the
// hand-back pops them once the push has gone out (Flush marks it), so the terminal's
// stack of flags is balanced after any sequence of stalls, suspensions and ends.
void PosixTerminal::PushProtocol() {
  if (!protocol_.On() || rawMode_->Pushed() || pushEnd_ != std::string::npos) return;
  UpdateHandBack(parkRow_);
  pushEnd_ = unsent_.size() + keyboard_protocol::kPush.size();
  Send(keyboard_protocol::kPush);
}

// Ctrl+Z: the terminal goes back to the shell until the process is continued; raw
// mode is taken again at once (reads rely on it), the redraw waits for the next write.
void PosixTerminal::Suspend() {
  Collect();
  if (rawMode_->Suspend()) TakeNews();
}

// ---- Waiting ---------------------------------------------------------------------------

void PosixTerminal::Wait(std::int64_t deadlineMs) {
  for (;;) {
    TakeNews();
    WriteDue();
    if (!pending_.empty()) return;
    const std::int64_t now = MonotonicMs();
    if (decoder_.Holding()) {
      ExpireEscape(now);
      if (!pending_.empty()) return;
    }
    if (deadlineMs != kNoDeadline && now >= deadlineMs) return;
    if (bellPending_ && unsent_.empty()) {
      std::string bell;
      AppendBell(bell, now);
      if (!bell.empty()) Send(bell);
    }
    // Output waiting for room is polled for with the keys and the signals, so both
    // are still served while the terminal does not read.
    pollfd fds[3] = {{in_, POLLIN, 0}, {rawMode_->WakeFd(), POLLIN, 0}, {-1, POLLOUT, 0}};
    const nfds_t count = unsent_.empty() ? 2 : 3;
    if (count == 3) fds[2].fd = rawMode_->OutFd();
    if (poll(fds, count, PollTimeout(now, deadlineMs)) < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      InputEnded("the terminal failed");
    }
    if (fds[2].revents != 0 && !Flush()) InputEnded("the terminal failed");
    if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) InputEnded("the terminal hung up");
    if ((fds[0].revents & POLLIN) != 0 && ReadInput() == ReadResult::kNoBytes) {
      InputEnded("the input ended");
    }
  }
}

// Until the deadline, or the end of the decoder's Esc time while it holds a sequence.
int PosixTerminal::PollTimeout(std::int64_t now, std::int64_t deadlineMs) const {
  std::int64_t timeout =
      deadlineMs == kNoDeadline ? -1 : std::max<std::int64_t>(0, deadlineMs - now);
  const std::int64_t escapeLeft = lastByteMs_ + KeyDecoder::kEscapeTimeoutMs - now;
  if (decoder_.Holding() && escapeLeft > 0) {
    timeout = timeout < 0 ? escapeLeft : std::min(timeout, escapeLeft);
  }
  if (bellPending_ && unsent_.empty()) {  // a bell held back by the gap rings when it ends
    const std::int64_t bellLeft = std::max<std::int64_t>(0, lastBellMs_ + kBellGapMs - now);
    timeout = timeout < 0 ? bellLeft : std::min(timeout, bellLeft);
  }
  return static_cast<int>(std::min<std::int64_t>(timeout, INT_MAX));
}

// What the signal handlers reported, taken in without a write: raw mode back after a
// stop, the size read again; the push and the full redraw become due.
void PosixTerminal::TakeNews() {
  if (!rawMode_->NewsArrived() && rawMode_->Active()) return;
  const SignalNews news = rawMode_->TakeNews();
  bool redraw = news.resized || news.continued;
  if (!rawMode_->Active()) {
    rawMode_->Retake();
    // The hand-back ended whatever it cut short; the full redraw replaces the rest.
    unsent_.clear();
    unsentFrom_ = 0;
    pushEnd_ = std::string::npos;
    frameDue_ = false;
    unsent_ += kKeypadApplication;  // goes out ahead of the push and the redraw
    pushDue_ = true;
    redraw = true;
  }
  if (!redraw) return;
  ReadSize();
  redrawDue_ = true;
}

// What the input side made due: the protocol's push, then the full redraw.
void PosixTerminal::WriteDue() {
  if (pushDue_) {
    pushDue_ = false;
    PushProtocol();
  }
  if (redrawDue_) {
    redrawDue_ = false;
    Redraw();
  }
}

// ---- Screen ----------------------------------------------------------------------------

void PosixTerminal::Present(const pc::TextScreen& screen) {
  TakeNews();
  WriteDue();
  last_ = screen;
  if (!presented_) {
    presented_ = true;
    if (!Flush()) InputEnded("the terminal failed");  // the protocol's query first
    Redraw();
    return;
  }
  if (tooSmall_) return;
  if (!unsent_.empty() && Flush() && !unsent_.empty()) {
    frameDue_ = true;  // made from last_ once the terminal has taken what it holds
    return;
  }
  DrawFrame(screen);
  if (!Flush()) InputEnded("the terminal failed");
}

void PosixTerminal::ReadSize() {
  winsize size{};
  if (ioctl(out_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    columns_ = size.ws_col;
    rows_ = size.ws_row;
  } else {  // a terminal that does not say: taken as large enough
    columns_ = pc::kColumns;
    rows_ = pc::kRows;
  }
  tooSmall_ = columns_ < kMinColumns || rows_ < kMinRows;
  if (!tooSmall_) renderer_.SetRows(rows_ >= pc::kRows ? pc::kRows : kMinRows);
}

// The whole screen again, or the message when the terminal is too small for it.
void PosixTerminal::Redraw() {
  if (!presented_) return;  // the first frame clears and draws all anyway
  renderer_.Invalidate();
  if (!unsent_.empty()) {
    frameDue_ = true;  // made once the terminal has taken what it holds
    return;
  }
  DrawDue();
  if (!Flush()) InputEnded("the terminal failed");
}

// What the terminal is to show now: the frame, or the message on a terminal too small.
void PosixTerminal::DrawDue() {
  if (!tooSmall_) {
    DrawFrame(last_);
    return;
  }
  const std::string message = TooSmallMessage(columns_, rows_);
  const int messageRows =
      static_cast<int>((message.size() + static_cast<std::size_t>(columns_) - 1) /
                       static_cast<std::size_t>(columns_));
  UpdateHandBack(std::min(messageRows, rows_));
  unsent_ += renderer_.Message(message);
}

namespace {

// The last row of the drawing that holds anything but blanks (1 when none does).
int LastDrawnRow(const pc::TextScreen& screen, int rows) {
  for (int row = rows; row > 1; --row) {
    for (int column = 1; column <= pc::kColumns; ++column) {
      const pc::Cell cell = screen.At(row, column);
      if ((cell.code != ' ' && cell.code != 0) || cell.Background() != 0) return row;
    }
  }
  return 1;
}

}  // namespace

// The hand-back is ready before the bytes go out, so a signal at any moment finds it:
// the cursor is parked on the line below the drawing's last row. The frame joins the
// output (a bell that is due rides along); the caller flushes.
void PosixTerminal::DrawFrame(const pc::TextScreen& screen) {
  UpdateHandBack(LastDrawnRow(screen, rows_ >= pc::kRows ? pc::kRows : kMinRows));
  std::string bytes = renderer_.Frame(screen);
  if (!bytes.empty()) AppendBell(bytes, MonotonicMs());
  unsent_ += bytes;
}

void PosixTerminal::UpdateHandBack(int parkRow) {
  if (parkRow == parkRow_ && handBackSet_) return;
  parkRow_ = parkRow;
  handBackSet_ = true;
  // The modes, the keypad's numeric mode, the protocol's flags popped in the variant
  // for while they are pushed and, once something is drawn, the cursor parked below
  // the drawing.
  std::string plain = renderer_.HandBackModes();
  plain += kKeypadNumeric;
  std::string popping = plain + std::string(keyboard_protocol::kPop);
  if (parkRow > 0) {
    plain += AnsiRenderer::ParkBelow(parkRow);
    popping += AnsiRenderer::ParkBelow(parkRow);
  }
  rawMode_->SetHandBack(plain, popping);
}

void PosixTerminal::Send(std::string_view bytes) {
  unsent_ += bytes;
  if (!Flush()) InputEnded("the terminal failed");
}

// Writes what the terminal takes now, without waiting; once all has gone, a frame
// that waited is made and sent too. False when the terminal failed.
bool PosixTerminal::Flush() {
  for (;;) {
    while (unsentFrom_ < unsent_.size()) {
      const std::size_t toPushEnd =
          pushEnd_ == std::string::npos ? std::string::npos : pushEnd_ - unsentFrom_;
      const ssize_t n = rawMode_->Write(unsent_.data() + unsentFrom_, unsent_.size() - unsentFrom_,
                                        toPushEnd);  // marks the push once it is out
      if (n > 0) {
        unsentFrom_ += static_cast<std::size_t>(n);
        if (unsentFrom_ >= pushEnd_) pushEnd_ = std::string::npos;
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        return true;
      } else {
        return false;
      }
    }
    unsent_.clear();
    unsentFrom_ = 0;
    if (!frameDue_) return true;
    frameDue_ = false;
    DrawDue();
    if (unsent_.empty()) return true;
  }
}

// Waits, at most until the deadline, for the terminal to take all that is still to go;
// true when all has gone.
bool PosixTerminal::Drain(std::int64_t deadlineMs) {
  for (;;) {
    if (!Flush()) return false;
    if (unsent_.empty()) return true;
    const std::int64_t left = deadlineMs - MonotonicMs();
    if (left <= 0) return false;
    pollfd out{rawMode_->OutFd(), POLLOUT, 0};
    if (poll(&out, 1, static_cast<int>(left)) < 0 && errno != EINTR) return false;
    if ((out.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
  }
}

// The bell, when one is pending and the gap since the last has passed.
void PosixTerminal::AppendBell(std::string& bytes, std::int64_t now) {
  if (!bellPending_ || now < lastBellMs_ + kBellGapMs) return;
  bellPending_ = false;
  lastBellMs_ = now;
  bytes += '\a';
}

// Only marks the bell: it rings with the next frame or from the next wait.
void PosixTerminal::Beep() { bellPending_ = true; }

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

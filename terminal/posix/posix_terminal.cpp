// The real terminal behind the console: bytes read without blocking into the key
// decoder (Ctrl+Z taken out first), renderer frames written whole, one poll per wait
// on the terminal and the signal pipe, and full redraws after a resize or continue.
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

constexpr std::uint8_t kSuspendByte = 0x1A;  // Ctrl+Z
constexpr std::size_t kReadChunk = 512;
constexpr std::int64_t kLongestElapse = 60000;

[[noreturn]] void InputEnded(const char* why) {
  throw pc::ProgramEnd{pc::EndReason::kInputEnded, why};
}

// Synchronized output closed, colours reset, cursor shown and parked at the start of
// the line below parkRow (scrolling when that is the terminal's last row).
std::string HandBackBytes(int parkRow) {
  return "\x1b[?2026l\x1b[0m\x1b[?25h\x1b[" + std::to_string(parkRow) + ";1H\r\n";
}

}  // namespace

std::unique_ptr<PosixTerminal> PosixTerminal::Open(int inFd, int outFd, std::string& error) {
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
  return std::unique_ptr<PosixTerminal>(new PosixTerminal(inFd, outFd, std::move(rawMode)));
}

PosixTerminal::PosixTerminal(int inFd, int outFd, std::unique_ptr<RawMode> rawMode)
    : in_(inFd), out_(outFd), rawMode_(std::move(rawMode)) {
  ReadSize();
}

PosixTerminal::~PosixTerminal() = default;  // the raw mode's end hands the terminal back

std::string PosixTerminal::TooSmallMessage(int columns, int rows) {
  return "Lockertrade needs a terminal of at least " + std::to_string(kMinColumns) + "x" +
         std::to_string(kMinRows) + " (this one is " + std::to_string(columns) + "x" +
         std::to_string(rows) + ").";
}

// ---- Keys ------------------------------------------------------------------------------

// Reads the terminal at most once a millisecond while nothing arrives: the console
// asks at every operation, and a key is still taken in within a millisecond.
bool PosixTerminal::TakeEvent(pc::KeyEvent& event) {
  Service();
  if (nextPending_ == pending_.size()) {
    const std::int64_t now = MonotonicMs();
    if (now != lastEmptyReadMs_) {
      if (ReadInput() != ReadResult::kBytes) lastEmptyReadMs_ = now;
      if (decoder_.Holding()) ExpireEscape(now);
    }
  }
  if (nextPending_ == pending_.size()) return false;
  event = pending_[nextPending_++];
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
    if (bytes[i] == kSuspendByte) {
      Suspend();
    } else {
      decoder_.Feed(bytes[i]);
    }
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

// Moves the decoded events into the pending list; each refused character beeps.
void PosixTerminal::Collect() {
  if (nextPending_ == pending_.size()) {
    pending_.clear();
    nextPending_ = 0;
  }
  const std::vector<pc::KeyEvent> events = decoder_.TakeEvents();
  pending_.insert(pending_.end(), events.begin(), events.end());
  const int refusals = decoder_.TakeRefusals();
  if (refusals > 0) Write(std::string(static_cast<std::size_t>(refusals), '\a'));
}

// Ctrl+Z: the terminal goes back to the shell until the process is continued.
void PosixTerminal::Suspend() {
  Collect();
  if (rawMode_->Suspend()) Service();
}

// ---- Waiting ---------------------------------------------------------------------------

void PosixTerminal::Wait(std::int64_t deadlineMs) {
  for (;;) {
    Service();
    if (nextPending_ < pending_.size()) return;
    const std::int64_t now = MonotonicMs();
    if (decoder_.Holding()) {
      ExpireEscape(now);
      if (nextPending_ < pending_.size()) return;
    }
    if (deadlineMs != kNoDeadline && now >= deadlineMs) return;
    pollfd fds[2] = {{in_, POLLIN, 0}, {rawMode_->WakeFd(), POLLIN, 0}};
    if (poll(fds, 2, PollTimeout(now, deadlineMs)) < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      InputEnded("the terminal failed");
    }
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
  return static_cast<int>(std::min<std::int64_t>(timeout, INT_MAX));
}

// What the signal handlers reported: raw mode back after a stop, the size read
// again, the screen redrawn in full.
void PosixTerminal::Service() {
  if (!rawMode_->NewsArrived() && rawMode_->Active()) return;
  const SignalNews news = rawMode_->TakeNews();
  bool redraw = news.resized || news.continued;
  if (!rawMode_->Active()) {
    rawMode_->Retake();
    redraw = true;
  }
  if (!redraw) return;
  ReadSize();
  Redraw();
}

// ---- Screen ----------------------------------------------------------------------------

void PosixTerminal::Present(const pc::TextScreen& screen) {
  Service();
  last_ = screen;
  if (!presented_) {
    presented_ = true;
    Redraw();
    return;
  }
  if (!tooSmall_) DrawFrame(screen);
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
  if (!tooSmall_) {
    DrawFrame(last_);
    return;
  }
  const std::string message = TooSmallMessage(columns_, rows_);
  const int messageRows =
      static_cast<int>((message.size() + static_cast<std::size_t>(columns_) - 1) /
                       static_cast<std::size_t>(columns_));
  UpdateHandBack(std::min(messageRows, rows_));
  Write("\x1b[?2026l\x1b[0m\x1b[?25l\x1b[2J\x1b[H" + message);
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
// the cursor is parked on the line below the drawing's last row.
void PosixTerminal::DrawFrame(const pc::TextScreen& screen) {
  UpdateHandBack(LastDrawnRow(screen, rows_ >= pc::kRows ? pc::kRows : kMinRows));
  const std::string bytes = renderer_.Frame(screen);
  if (!bytes.empty()) Write(bytes);
}

void PosixTerminal::UpdateHandBack(int parkRow) {
  if (parkRow == parkRow_) return;
  parkRow_ = parkRow;
  rawMode_->SetHandBack(HandBackBytes(parkRow));
}

void PosixTerminal::Write(std::string_view bytes) {
  if (!WriteAll(out_, bytes.data(), bytes.size(), -1)) InputEnded("the terminal failed");
}

void PosixTerminal::Beep() { Write("\a"); }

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

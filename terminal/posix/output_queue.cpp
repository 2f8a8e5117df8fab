// The output's work: frames made by the renderer and queued, written without blocking
// (a write the terminal takes only part of leaves the rest for the waits, and the held
// frame is made once it has gone), the message on a terminal too small, the bell within
// its 100 ms gap, the keypad's application mode (reset by every hand-back), the push
// marked in the write that completes it, and the hand-back bytes updated before
// anything they depend on goes out.
#include "terminal/posix/output_queue.hpp"

#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "pc/program_end.hpp"
#include "terminal/ansi/keyboard_protocol.hpp"

namespace lt::terminal {
namespace {

// Application keypad mode (DECKPAM): the keypad sends its own forms, which the key
// decoder reads as the PC keypad's keys, so that a terminal whose keypad sends digits
// whatever Num Lock says still moves the highlight and the marker. Every hand-back
// puts the keypad back in numeric mode (DECKPNM).
constexpr std::string_view kKeypadApplication = "\x1b=";
constexpr std::string_view kKeypadNumeric = "\x1b>";

constexpr char kEsc = '\x1b';
constexpr char kBel = '\a';

[[noreturn]] void TerminalFailed() {
  throw pc::ProgramEnd{pc::EndReason::kInputEnded, "writing to the terminal failed", errno};
}

bool Within(char c, int low, int high) {
  const int byte = static_cast<unsigned char>(c);
  return byte >= low && byte <= high;
}

// Where the sequence or character that starts at `from` ends (at most the end of bytes):
// CSI to its final byte, OSC to BEL or ST, ESC with intermediates to the byte after
// them, a UTF-8 lead byte with its continuation bytes.
std::size_t SequenceEnd(std::string_view bytes, std::size_t from) {
  const std::size_t size = bytes.size();
  const auto byte = static_cast<unsigned char>(bytes[from]);
  std::size_t end = from + 1;
  if (byte == static_cast<unsigned char>(kEsc)) {
    if (end >= size) return size;
    const char next = bytes[end++];
    if (next == '[') {
      while (end < size && Within(bytes[end], 0x20, 0x3F)) ++end;
      ++end;  // the final byte
    } else if (next == ']') {
      while (end < size && bytes[end] != kBel && !(bytes[end] == kEsc && end + 1 < size)) ++end;
      end += end < size && bytes[end] == kEsc ? 2 : 1;  // ST or BEL
    } else if (Within(next, 0x20, 0x2F)) {
      while (end < size && Within(bytes[end], 0x20, 0x2F)) ++end;
      ++end;
    }
  } else if (byte >= 0xC0) {
    end += byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
  }
  return std::min(end, size);
}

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

std::string_view RestOfSequence(std::string_view bytes, std::size_t cut) {
  std::size_t at = 0;
  while (at < cut && at < bytes.size()) {
    const std::size_t end = SequenceEnd(bytes, at);
    if (end > cut) return bytes.substr(cut, end - cut);
    at = end;
  }
  return {};
}

std::string HandBackBytes(std::string_view modes, int parkRow, bool popping) {
  std::string bytes(modes);
  bytes += kKeypadNumeric;
  if (popping) bytes += keyboard_protocol::kPop;
  if (parkRow > 0) bytes += AnsiRenderer::ParkBelow(parkRow);
  return bytes;
}

OutputQueue::OutputQueue(RawMode& rawMode, OutputMode mode)
    : rawMode_(rawMode), renderer_(pc::kRows, mode) {
  UpdateHandBack(0);          // the keypad's numeric mode back, whatever way the program ends
  Queue(kKeypadApplication);  // ahead of the first frame
}

std::string OutputQueue::TooSmallMessage(int columns, int rows) {
  return "Lockertrade needs a terminal of at least " + std::to_string(kMinColumns) + "x" +
         std::to_string(kMinRows) + " (this one is " + std::to_string(columns) + "x" +
         std::to_string(rows) + ").";
}

// ---- Screens ---------------------------------------------------------------------------

void OutputQueue::Present(const pc::TextScreen& screen) {
  last_ = screen;
  if (!presented_) {
    presented_ = true;
    if (!Flush()) TerminalFailed();  // what was queued ahead of it first
    Redraw();
    return;
  }
  if (tooSmall_) return;
  if (!unsent_.empty() && Flush() && !unsent_.empty()) {
    frameHeld_ = true;  // made from last_ once the terminal has taken what it holds
    return;
  }
  DrawFrame(screen);
  FlushOrFail();
}

void OutputQueue::Redraw() {
  if (!presented_) return;  // the first frame clears and draws all anyway
  renderer_.Invalidate();
  if (!unsent_.empty()) {
    frameHeld_ = true;  // made once the terminal has taken what it holds
    return;
  }
  DrawDue();
  FlushOrFail();
}

void OutputQueue::SetSize(int columns, int rows) {
  if (columns > 0 && rows > 0) {
    columns_ = columns;
    rows_ = rows;
  } else {  // a terminal that does not say: taken as large enough
    columns_ = pc::kColumns;
    rows_ = pc::kRows;
  }
  tooSmall_ = columns_ < kMinColumns || rows_ < kMinRows;
  if (!tooSmall_) renderer_.SetRows(rows_ >= pc::kRows ? pc::kRows : kMinRows);
}

// What the terminal is to show now: the frame, or the message on a terminal too small.
void OutputQueue::DrawDue() {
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

// The hand-back is ready before the bytes go out, so a signal at any moment finds it:
// the cursor is parked on the line below the drawing's last row. The frame joins the
// output (a bell that is due rides along); the caller flushes.
void OutputQueue::DrawFrame(const pc::TextScreen& screen) {
  UpdateHandBack(LastDrawnRow(screen, rows_ >= pc::kRows ? pc::kRows : kMinRows));
  std::string bytes = renderer_.Frame(screen);
  if (!bytes.empty()) AppendBell(bytes, MonotonicNowMs());
  unsent_ += bytes;
}

void OutputQueue::UpdateHandBack(int parkRow) {
  if (parkRow == parkRow_ && handBackSet_) return;
  parkRow_ = parkRow;
  handBackSet_ = true;
  const std::string modes = renderer_.HandBackModes();
  rawMode_.SetHandBack(HandBackBytes(modes, parkRow, false), HandBackBytes(modes, parkRow, true));
}

// ---- Bytes of the backend's own --------------------------------------------------------

void OutputQueue::Queue(std::string_view bytes) { unsent_ += bytes; }

void OutputQueue::Send(std::string_view bytes) {
  unsent_ += bytes;
  FlushOrFail();
}

// The hand-back pops the flags once the push has gone out (Flush marks it), so the
// terminal's stack of flags is balanced after any sequence of stalls, suspensions and
// ends.
void OutputQueue::SendPush(std::string_view push) {
  UpdateHandBack(parkRow_);
  pushEnd_ = unsent_.size() + push.size();
  Send(push);
}

// ---- The bell --------------------------------------------------------------------------

void OutputQueue::RingDueBell(std::int64_t now) {
  if (!bellPending_ || !unsent_.empty()) return;
  std::string bell;
  AppendBell(bell, now);
  if (!bell.empty()) Send(bell);
}

std::int64_t OutputQueue::BellDueInMs(std::int64_t now) const {
  if (!bellPending_ || !unsent_.empty()) return -1;
  return std::max<std::int64_t>(0, lastBellMs_ + kBellGapMs - now);
}

// The bell, when one is pending and the gap since the last has passed.
void OutputQueue::AppendBell(std::string& bytes, std::int64_t now) {
  if (!bellPending_ || now < lastBellMs_ + kBellGapMs) return;
  bellPending_ = false;
  lastBellMs_ = now;
  bytes += '\a';
}

// ---- Writing ---------------------------------------------------------------------------

void OutputQueue::FlushOrFail() {
  if (!Flush()) TerminalFailed();
}

bool OutputQueue::Flush() {
  for (;;) {
    while (unsentFrom_ < unsent_.size()) {
      const std::size_t toPushEnd =
          pushEnd_ == std::string::npos ? std::string::npos : pushEnd_ - unsentFrom_;
      rawMode_.SetOutputRestUnknown();  // until the write has said how far it got
      const ssize_t n = rawMode_.Write(unsent_.data() + unsentFrom_, unsent_.size() - unsentFrom_,
                                       toPushEnd);  // marks the push once it is out
      if (n > 0) {
        unsentFrom_ += static_cast<std::size_t>(n);
        if (unsentFrom_ >= pushEnd_) pushEnd_ = std::string::npos;
        MarkRest();
      } else if (n < 0 && errno == EINTR) {
        MarkRest();
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        MarkRest();
        return true;
      } else {
        return false;  // the rest stays unknown
      }
    }
    unsent_.clear();
    unsentFrom_ = 0;
    if (!frameHeld_) return true;
    frameHeld_ = false;
    DrawDue();
    if (unsent_.empty()) return true;
  }
}

// The raw mode learns what finishes the sequence the output stopped inside.
void OutputQueue::MarkRest() {
  const int saved = errno;
  rawMode_.SetOutputRest(RestOfSequence(unsent_, unsentFrom_));
  errno = saved;
}

bool OutputQueue::Drain(std::int64_t deadlineMs) {
  for (;;) {
    if (!Flush()) return false;
    if (unsent_.empty()) return true;
    const std::int64_t left = deadlineMs - MonotonicNowMs();
    if (left <= 0) return false;
    pollfd out{rawMode_.OutFd(), POLLOUT, 0};
    if (poll(&out, 1, static_cast<int>(left)) < 0 && errno != EINTR) return false;
    if ((out.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
  }
}

void OutputQueue::AfterHandBack() {
  unsent_.clear();
  unsentFrom_ = 0;
  rawMode_.SetOutputRest({});  // the hand-back left the terminal's parser at rest
  pushEnd_ = std::string::npos;
  frameHeld_ = false;
  unsent_ += kKeypadApplication;  // goes out ahead of the push and the redraw
}

}  // namespace lt::terminal

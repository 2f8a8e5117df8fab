// Raw mode of the player's terminal and its hand-back on every way out. The saved
// modes, the precomputed hand-back bytes and the self-pipe live in the one record the
// signal handlers read, so that any signal that would end or stop the process gives the
// terminal back with async-signal-safe calls only, and a resize or continue wakes the
// wait. Also the wait for the foreground before the terminal is touched, and the
// terminal's lock that tells one instance from another.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace lt::terminal {

// What the signal handlers reported since the last look.
struct SignalNews {
  bool resized = false;    // SIGWINCH
  bool continued = false;  // SIGCONT
};

// Writes all bytes to fd through EINTR and, waiting for room at most until
// deadlineMs on the monotonic clock (-1: no limit), EAGAIN. False when the descriptor
// fails or the deadline passes. Async-signal-safe.
bool WriteAll(int fd, const char* bytes, std::size_t length, std::int64_t deadlineMs) noexcept;

// The monotonic clock in milliseconds. Async-signal-safe.
std::int64_t MonotonicNowMs() noexcept;

// Until the process group is the terminal's foreground group: a background job
// stops its group with SIGTTIN, as one that reads would be, and looks again once
// continued. Returns at once when fd is not the controlling terminal.
void AwaitForeground(int fd);

class RawMode {
 public:
  // The longest the hand-back waits for room on an output the terminal does not read;
  // then what the terminal has not read is dropped to make room for the hand-back.
  static constexpr std::int64_t kHandBackWaitMs = 300;

  // Once the program owns the terminal, takes the terminal's lock (held until the end,
  // through suspensions: one instance per terminal), saves the modes of the input
  // terminal, whatever they are, switches raw mode on and installs the handlers. Null
  // with a one-line message when that fails, a RawMode already exists or another
  // instance holds the lock; where no lock can be had (the device cannot be opened
  // again), when the terminal is in these raw modes already.
  static std::unique_ptr<RawMode> Enter(int inFd, int outFd, std::string& error);
  ~RawMode();  // hands the terminal back, then removes the handlers
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

  // The descriptor frames go to: the output terminal, non-blocking (a file
  // description of its own, so the shell's stays as it was).
  int OutFd() const;

  // The bytes written to the output whenever the terminal is handed back (colours,
  // cursor, parking): plain, and popping for while the terminal holds a pushed mode
  // (see Write); kept ready because the signal path renders nothing.
  void SetHandBack(std::string_view plain, std::string_view popping);
  // Where the output stands, for the hand-back. `rest` finishes the escape sequence or
  // character the output stopped inside (empty: it stopped between two), written
  // ahead of the hand-back so that the terminal's parser is at rest and nothing shows.
  // Unknown while a write is under way, and after a drop of what the terminal had not
  // read: the hand-back then starts with a CAN, which ends any sequence left open
  // (and which some terminals draw as a glyph where none is).
  void SetOutputRest(std::string_view rest);
  void SetOutputRestUnknown();
  // The lines a terminating signal writes after the hand-back: one per signal, from
  // EndLine with this hint of how to go on, prepared now for the handlers.
  void SetEndHint(std::string_view hint);
  // The line for the end the program takes, written after the hand-back with a bounded
  // wait where the standard error is the terminal (empty: none). Async-signal-safe.
  static void WriteEndLine(const char* line, std::size_t length) noexcept;
  // Writes to the output as write(2) does. Where the bytes written reach pushEnd (the
  // end of a push, counted from bytes; npos: none among them), the push is marked with
  // the handlers held off, so that no signal comes between the push going out and the
  // hand-back that pops it.
  ssize_t Write(const char* bytes, std::size_t length, std::size_t pushEnd);
  // A push went out and no hand-back has popped it yet: no push again before it has.
  bool Pushed() const;
  // Writes the hand-back bytes, waiting at most roomWaitMs for room (0: the output is
  // known to be stuck), then dropping what the terminal has not read to make room,
  // and restores the saved modes where the terminal still has the raw ones (once,
  // until Retake).
  void HandBack(std::int64_t roomWaitMs = kHandBackWaitMs);
  // Raw mode again, after a suspension handed the terminal back; first waits, stopped,
  // while the process group is not in the terminal's foreground.
  void Retake();
  bool Active() const;

  // Ctrl+Z: hands the terminal back (waiting for room at most roomWaitMs) and stops
  // the process group, as the terminal driver would; returns once it runs again, still
  // handed back. False when stopping is not possible (SIGTSTP ignored).
  bool Suspend(std::int64_t roomWaitMs = kHandBackWaitMs);

  // The read end of the self-pipe: readable once a handler has news.
  int WakeFd() const;
  // One flag test, no system call.
  bool NewsArrived() const;
  // Drains the self-pipe and takes the news.
  SignalNews TakeNews();

 private:
  struct Saved;

  RawMode();
  bool Install(int inFd, int outFd, std::string& error);
  void InstallHandlers();

  std::unique_ptr<Saved> saved_;      // the signal dispositions found at the start
  std::unique_ptr<char[]> altStack_;  // crash handlers run here, so a stack overflow restores too
  int lockFd_ = -1;                   // the terminal's device, holding its lock
};

}  // namespace lt::terminal

// The raw-mode record and the signal handlers that read it. Handlers use only
// async-signal-safe calls (write, tcsetattr, sigaction, raise, poll) on data prepared
// before any signal can come; the normal code changes that data with the handled
// signals blocked, so a handler never sees it half written.
#include "terminal/posix/raw_mode.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lt::terminal {
namespace {

constexpr std::size_t kHandBackMax = 128;
constexpr std::size_t kAltStackSize = 64 * 1024;
constexpr int kSignalWriteWaitMs = 500;  // a handler waits no longer for a stuck output

// Ended from outside: hand back, then die of the signal as if nothing had been caught.
constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// The one global: everything the signal path needs, ready before any signal can come.
struct Record {
  bool exists = false;
  int inFd = -1;
  int outFd = -1;
  termios saved{};
  termios raw{};
  volatile sig_atomic_t rawOn = 0;
  volatile sig_atomic_t stopHandled = 0;
  char handBack[kHandBackMax]{};
  volatile sig_atomic_t handBackLength = 0;
  int wakeRead = -1;
  int wakeWrite = -1;
  volatile sig_atomic_t news = 0;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t continued = 0;
};
Record gRecord;

// Async-signal-safe: the hand-back bytes, then the saved modes; only while raw.
void HandBackNow() noexcept {
  if (gRecord.rawOn == 0) return;
  gRecord.rawOn = 0;
  WriteAll(gRecord.outFd, gRecord.handBack, static_cast<std::size_t>(gRecord.handBackLength),
           kSignalWriteWaitMs);
  tcsetattr(gRecord.inFd, TCSANOW, &gRecord.saved);
}

void Wake() noexcept {
  gRecord.news = 1;
  const char byte = 0;
  // A full pipe already wakes the wait, so a failed write loses nothing.
  [[maybe_unused]] const ssize_t n = write(gRecord.wakeWrite, &byte, 1);
}

// The signals whose handlers touch the record outside a crash.
sigset_t RecordSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : kEndSignals) sigaddset(&set, s);
  sigaddset(&set, SIGTSTP);
  sigaddset(&set, SIGCONT);
  sigaddset(&set, SIGWINCH);
  return set;
}

// Keeps the record's handlers out while the normal code changes the record.
class Blocked {
 public:
  Blocked() {
    const sigset_t set = RecordSignals();
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~Blocked() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  Blocked(const Blocked&) = delete;
  Blocked& operator=(const Blocked&) = delete;

 private:
  sigset_t old_{};
};

void OnEnd(int signalNumber) {
  const int savedErrno = errno;
  HandBackNow();
  raise(signalNumber);  // the action is back to the default: death once the handler returns
  errno = savedErrno;
}

void OnStop(int) {
  const int savedErrno = errno;
  HandBackNow();
  Wake();          // once running again, the wait takes raw mode back and redraws
  raise(SIGTSTP);  // the default action, taken when the handler returns: stop
  errno = savedErrno;
}

struct sigaction Action(void (*handler)(int), unsigned flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = RecordSignals();
  action.sa_flags = static_cast<int>(flags);  // SA_RESETHAND is the sign bit
  return action;
}

void OnContinue(int) {
  const int savedErrno = errno;
  if (gRecord.stopHandled != 0) {
    const struct sigaction stop = Action(OnStop, SA_RESETHAND | SA_RESTART);
    sigaction(SIGTSTP, &stop, nullptr);
  }
  gRecord.continued = 1;
  Wake();
  errno = savedErrno;
}

void OnResize(int) {
  const int savedErrno = errno;
  gRecord.resized = 1;
  Wake();
  errno = savedErrno;
}

termios RawOf(termios modes) {
  modes.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | IEXTEN);
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
  modes.c_cc[VMIN] = 0;  // reads return at once: the wait blocks in poll, never in read
  modes.c_cc[VTIME] = 0;
  return modes;
}

std::string Failure(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

bool WriteAll(int fd, const char* bytes, std::size_t length, int waitMs) noexcept {
  while (length > 0) {
    const ssize_t n = write(fd, bytes, length);
    if (n > 0) {
      bytes += n;
      length -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd out{fd, POLLOUT, 0};
      if (poll(&out, 1, waitMs) < 0 && errno != EINTR) return false;
      if ((out.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
      if (waitMs >= 0 && out.revents == 0) return false;  // still stuck after waitMs
    } else {
      return false;
    }
  }
  return true;
}

// The dispositions found at the start, put back at the end.
struct RawMode::Saved {
  struct Entry {
    int signalNumber = 0;
    struct sigaction previous {};
    bool installed = false;
  };
  Entry entries[16];
  std::size_t count = 0;
  stack_t previousStack{};
  bool stackSet = false;

  // Installs the handler unless the signal was ignored and ignoring is to be kept.
  bool Install(int signalNumber, const struct sigaction& action, bool keepIgnored) {
    Entry& entry = entries[count++];
    entry.signalNumber = signalNumber;
    sigaction(signalNumber, nullptr, &entry.previous);
    if (keepIgnored && entry.previous.sa_handler == SIG_IGN) return false;
    entry.installed = sigaction(signalNumber, &action, nullptr) == 0;
    return entry.installed;
  }
  void RestoreAll() {
    for (std::size_t i = count; i-- > 0;) {
      if (entries[i].installed) sigaction(entries[i].signalNumber, &entries[i].previous, nullptr);
    }
    if (stackSet) sigaltstack(&previousStack, nullptr);
  }
};

RawMode::RawMode() = default;

std::unique_ptr<RawMode> RawMode::Enter(int inFd, int outFd, std::string& error) {
  if (gRecord.exists) {
    error = "the terminal is already in raw mode";
    return nullptr;
  }
  std::unique_ptr<RawMode> mode(new RawMode());
  if (!mode->Install(inFd, outFd, error)) return nullptr;
  return mode;
}

bool RawMode::Install(int inFd, int outFd, std::string& error) {
  termios saved{};
  if (tcgetattr(inFd, &saved) != 0) {
    error = Failure("cannot read the terminal's modes");
    return false;
  }
  int pipeFds[2];
  if (pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) {
    error = Failure("cannot make the signal pipe");
    return false;
  }
  gRecord = Record{};
  gRecord.exists = true;
  gRecord.inFd = inFd;
  gRecord.outFd = outFd;
  gRecord.saved = saved;
  gRecord.raw = RawOf(saved);
  gRecord.wakeRead = pipeFds[0];
  gRecord.wakeWrite = pipeFds[1];
  InstallHandlers();
  if (tcsetattr(inFd, TCSANOW, &gRecord.raw) != 0) {
    error = Failure("cannot switch the terminal to raw mode");
    return false;  // the destructor removes the handlers and closes the pipe
  }
  gRecord.rawOn = 1;
  return true;
}

void RawMode::InstallHandlers() {
  saved_ = std::make_unique<Saved>();
  altStack_.reset(new char[kAltStackSize]);  // left untouched until a crash needs it
  stack_t stack{};
  stack.ss_sp = altStack_.get();
  stack.ss_size = kAltStackSize;
  saved_->stackSet = sigaltstack(&stack, &saved_->previousStack) == 0;
  const Blocked blocked;
  for (const int s : kEndSignals) saved_->Install(s, Action(OnEnd, SA_RESETHAND), true);
  for (const int s : kCrashSignals) {
    saved_->Install(s, Action(OnEnd, SA_RESETHAND | SA_ONSTACK), false);
  }
  gRecord.stopHandled = saved_->Install(SIGTSTP, Action(OnStop, SA_RESETHAND | SA_RESTART), true);
  saved_->Install(SIGCONT, Action(OnContinue, SA_RESTART), false);
  saved_->Install(SIGWINCH, Action(OnResize, SA_RESTART), false);
}

RawMode::~RawMode() {
  HandBack();
  {
    const Blocked blocked;
    if (saved_) saved_->RestoreAll();
    gRecord.stopHandled = 0;
  }
  close(gRecord.wakeRead);
  close(gRecord.wakeWrite);
  gRecord = Record{};
}

void RawMode::SetHandBack(std::string_view bytes) {
  const Blocked blocked;
  const std::size_t length = bytes.size() < kHandBackMax ? bytes.size() : kHandBackMax;
  std::memcpy(gRecord.handBack, bytes.data(), length);
  gRecord.handBackLength = static_cast<sig_atomic_t>(length);
}

void RawMode::HandBack() {
  const Blocked blocked;
  HandBackNow();
}

void RawMode::Retake() {
  const Blocked blocked;
  if (tcsetattr(gRecord.inFd, TCSANOW, &gRecord.raw) == 0) gRecord.rawOn = 1;
}

bool RawMode::Active() const { return gRecord.rawOn != 0; }

bool RawMode::Suspend() {
  if (gRecord.stopHandled == 0) return false;
  raise(SIGTSTP);  // the handler hands the terminal back; the default action stops
  return true;
}

int RawMode::WakeFd() const { return gRecord.wakeRead; }

bool RawMode::NewsArrived() const { return gRecord.news != 0; }

SignalNews RawMode::TakeNews() {
  const Blocked blocked;
  gRecord.news = 0;
  char drain[64];
  while (read(gRecord.wakeRead, drain, sizeof drain) > 0) {
  }
  SignalNews news;
  news.resized = gRecord.resized != 0;
  news.continued = gRecord.continued != 0;
  gRecord.resized = 0;
  gRecord.continued = 0;
  return news;
}

}  // namespace lt::terminal

// The raw-mode record and the handlers of every signal that would end or stop the
// process, which read it. Handlers use only async-signal-safe calls (write, poll,
// clock_gettime, fcntl, tcflush, tcgetattr, tcsetattr, sigaction, raise) on data
// prepared before any signal can come; the normal code changes that data with the
// handled signals blocked, so a handler never sees it half written. They hand back with
// a bounded wait (then drop what the terminal has not read, so that the hand-back
// reaches it), restore the saved modes only over the program's own raw modes, and chain
// to the disposition found at the start. Also: the output opened again by name or
// through /proc; the flock on the terminal's device node (never /dev/tty) that a
// running instance holds and another is refused by, and the raw-mode test, naming
// `stty sane`, only where no lock can be had.
#include "terminal/posix/raw_mode.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): sigaction and the rest are POSIX
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>  // NOLINT(modernize-deprecated-headers): clock_gettime is POSIX
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "terminal/posix/end_line.hpp"

namespace lt::terminal {
namespace {

constexpr std::size_t kHandBackMax = 128;
constexpr std::size_t kRestMax = 64;
constexpr std::size_t kEndLineMax = 256;
constexpr char kCan = '\x18';  // ends any escape sequence or control string left open
// The longest wait for room for an end's line on a terminal that does not read.
constexpr std::int64_t kEndLineWaitMs = 100;
constexpr std::size_t kAltStackSize = std::size_t{64} * 1024;
// Once the output has waited this long for room after what the terminal has not read
// was dropped, the hand-back is given up (a terminal that takes nothing at all).
constexpr std::int64_t kAfterFlushWaitMs = 100;
constexpr int kForegroundLookMs = 100;  // between looks while a stop did not take

// Signals that end the process by default, besides the program's own faults: handed
// back, then the signal again with the disposition found at the start. One ignored at
// the start stays ignored.
constexpr int kEndSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGTERM,   SIGUSR1, SIGUSR2, SIGPIPE,
    SIGALRM,   SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGTRAP, SIGSYS,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// The program's own faults: always handled, on the alternate stack.
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
// Signals the program's own instructions raise: never blocked, or they would kill.
constexpr int kSynchronous[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
// The room of the record for every handled terminating signal, real-time ones included.
constexpr int kMaxSignals = NSIG;

struct HandBackBytes {
  char bytes[kHandBackMax]{};
  volatile sig_atomic_t length = 0;
};

struct EndLineBytes {
  char bytes[kEndLineMax]{};
  volatile sig_atomic_t length = 0;
};

// The one global: everything the signal path needs, ready before any signal can come.
struct Record {
  bool exists = false;
  int inFd = -1;
  int outFd = -1;        // non-blocking: a description of its own, or the shared one
  bool ownOut = false;   // outFd was opened here
  int sharedFlags = -1;  // the shared description's flags to put back, or -1
  termios saved{};
  termios raw{};  // as the terminal reported them once set
  volatile sig_atomic_t rawOn = 0;
  volatile sig_atomic_t stopHandled = 0;
  // The hand-back while the terminal holds nothing the program pushed, and while it does.
  HandBackBytes plain;
  HandBackBytes popping;
  volatile sig_atomic_t pushed = 0;  // a push went out and its pop has not
  // What finishes the sequence the output stopped inside; unknown: a CAN goes first.
  char rest[kRestMax]{};
  volatile sig_atomic_t restLength = 0;
  volatile sig_atomic_t restUnknown = 0;
  bool errorIsOutput = false;   // the standard error is the output's terminal
  EndLineBytes endLines[NSIG];  // by signal number
  int wakeRead = -1;
  int wakeWrite = -1;
  volatile sig_atomic_t news = 0;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t continued = 0;
  int endSignals[kMaxSignals]{};  // every terminating signal the handlers take
  int endCount = 0;
  // The dispositions found at the start, by signal number: where a handler chains to.
  struct sigaction previous[kMaxSignals] {};
};
Record gRecord;

bool SameModes(const termios& a, const termios& b) {
  if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag || a.c_cflag != b.c_cflag ||
      a.c_lflag != b.c_lflag) {
    return false;
  }
  for (std::size_t i = 0; i < NCCS; ++i) {
    if (a.c_cc[i] != b.c_cc[i]) return false;
  }
  return true;
}

// Async-signal-safe: the hand-back bytes, then the saved modes; only while raw. The
// rest of a sequence the output stopped inside goes first, so that nothing shows; only
// where that is not known does a CAN end it. Where the wait for room runs out, what
// the terminal has not read is dropped (tcflush), so that the hand-back reaches it
// whenever it reads again, after a CAN: the drop may have cut anything. The saved
// modes come back only where the terminal still has the raw modes set here: a program
// that changed them since keeps its own.
void HandBackNow(std::int64_t roomWaitMs) noexcept {
  if (gRecord.rawOn == 0) return;
  gRecord.rawOn = 0;
  const HandBackBytes& handBack = gRecord.pushed != 0 ? gRecord.popping : gRecord.plain;
  const char* bytes = handBack.bytes;
  const auto length = static_cast<std::size_t>(handBack.length);
  const int out = gRecord.outFd;
  const std::int64_t deadline = MonotonicNowMs() + roomWaitMs;
  bool written =
      gRecord.restUnknown != 0
          ? WriteAll(out, &kCan, 1, deadline)
          : WriteAll(out, gRecord.rest, static_cast<std::size_t>(gRecord.restLength), deadline);
  written = written && WriteAll(out, bytes, length, deadline);
  if (!written) {
    tcflush(out, TCOFLUSH);
    const std::int64_t after = MonotonicNowMs() + kAfterFlushWaitMs;
    written = WriteAll(out, &kCan, 1, after) && WriteAll(out, bytes, length, after);
  }
  gRecord.restLength = 0;  // the terminal's parser is at rest after the hand-back
  gRecord.restUnknown = 0;
  if (written) gRecord.pushed = 0;
  termios now{};
  if (tcgetattr(gRecord.inFd, &now) == 0 && SameModes(now, gRecord.raw)) {
    tcsetattr(gRecord.inFd, TCSANOW, &gRecord.saved);
  }
  if (gRecord.sharedFlags >= 0) fcntl(gRecord.outFd, F_SETFL, gRecord.sharedFlags);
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
  for (int i = 0; i < gRecord.endCount; ++i) sigaddset(&set, gRecord.endSignals[i]);
  for (const int s : kSynchronous) sigdelset(&set, s);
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

// A fault of the program itself, which happens again when the faulting instruction
// runs again; a signal sent by a process does not.
bool RecurringFault(int signalNumber, const siginfo_t* info) {
  const bool fault = signalNumber == SIGSEGV || signalNumber == SIGBUS || signalNumber == SIGFPE ||
                     signalNumber == SIGILL;
  return fault && info != nullptr && info->si_code > 0;
}

// Hands back, then gives the signal to the disposition found at the start: the
// default (death, as if nothing had been caught) or a handler installed before, such
// as a sanitizer's, which then reports. The signal is blocked here, so the raised one
// is taken when the handler returns; a fault is taken again when its instruction reruns.
void OnEnd(int signalNumber, siginfo_t* info, void* /*context*/) {
  const int savedErrno = errno;
  const bool wasRaw = gRecord.rawOn != 0;
  HandBackNow(RawMode::kHandBackWaitMs);
  if (wasRaw && signalNumber > 0 && signalNumber < NSIG) {
    const EndLineBytes& line = gRecord.endLines[signalNumber];
    RawMode::WriteEndLine(line.bytes, static_cast<std::size_t>(line.length));
  }
  sigaction(signalNumber, &gRecord.previous[signalNumber], nullptr);
  if (!RecurringFault(signalNumber, info)) raise(signalNumber);
  errno = savedErrno;
}

void OnStop(int /*signalNumber*/) {
  const int savedErrno = errno;
  HandBackNow(RawMode::kHandBackWaitMs);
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

struct sigaction EndAction() {
  struct sigaction action {};
  action.sa_sigaction = OnEnd;
  action.sa_mask = RecordSignals();
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  return action;
}

void OnContinue(int /*signalNumber*/) {
  const int savedErrno = errno;
  if (gRecord.stopHandled != 0) {
    const struct sigaction stop = Action(OnStop, SA_RESETHAND | SA_RESTART);
    sigaction(SIGTSTP, &stop, nullptr);
  }
  gRecord.continued = 1;
  Wake();
  errno = savedErrno;
}

void OnResize(int /*signalNumber*/) {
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

// The modes raw mode sets are in force already: another instance's, perhaps, or those
// a program left that ended without restoring them.
bool InRawModeAlready(const termios& modes) { return SameModes(RawOf(modes), modes); }

std::string Failure(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// The terminal at path opened for writing, non-blocking; -1 unless it is outFd's device.
int OpenAgain(const char* path, int outFd) {
  const int fd = open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat shared {};
  struct stat own {};
  if (fstat(outFd, &shared) != 0 || fstat(fd, &own) != 0 || shared.st_rdev != own.st_rdev) {
    close(fd);
    return -1;
  }
  return fd;
}

// The output terminal opened once more, non-blocking: the description the shell and
// the program share keeps its blocking mode, whatever way the program ends (SIGKILL
// too). By its name, or where it has none that can be opened (a device folder hidden
// or absent), through /proc, which opens a description of its own as well. -1 when
// neither works.
int OpenOwnOutput(int outFd) {
  char name[256];
  if (ttyname_r(outFd, name, sizeof name) == 0) {
    const int fd = OpenAgain(name, outFd);
    if (fd >= 0) return fd;
  }
  std::snprintf(name, sizeof name, "/proc/self/fd/%d", outFd);
  return OpenAgain(name, outFd);
}

// ---- One terminal, one instance --------------------------------------------------------
//
// A running instance holds an exclusive flock on the terminal's device node, through a
// description of its own opened by the device's name (or through /proc where it has no
// name to be opened by): the kernel drops it with the last descriptor, so an instance
// that ended in any way (SIGKILL too) holds nothing, and a copy started meanwhile sees
// exactly the instances that run (stopped ones among them). flock belongs to the
// description, so a second copy started from the same shell, which shares the shell's
// descriptions, is told apart all the same, and nothing else the program opens or
// closes can drop it (a POSIX fcntl lock would go with any close of the device). The
// node is the same inode for every opener; /dev/tty is not: its one node stands for
// every terminal, so a descriptor of it is no way to the lock. A lock file named after
// the device in $XDG_RUNTIME_DIR would need that folder, which ssh and su sessions often
// lack, and would not see an instance of another user; the device node needs nothing.

enum class TerminalLock { kTaken, kHeldElsewhere, kUnavailable };

// A descriptor of the device behind fd, of its own, opened without blocking and without
// making it the controlling terminal; -1 where fd is /dev/tty or not a terminal device
// (or neither its name nor /proc opens it).
int OpenDevice(int fd) {
  struct stat device {};
  struct stat alias {};
  if (fstat(fd, &device) != 0 || !S_ISCHR(device.st_mode)) return -1;
  if (stat("/dev/tty", &alias) == 0 && alias.st_rdev == device.st_rdev) return -1;
  char name[256];
  const bool named = ttyname_r(fd, name, sizeof name) == 0;
  char viaProc[64];
  std::snprintf(viaProc, sizeof viaProc, "/proc/self/fd/%d", fd);
  const char* const paths[] = {named ? name : nullptr, viaProc};
  for (const char* path : paths) {
    if (path == nullptr) continue;
    const int opened = open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (opened < 0) continue;
    struct stat own {};
    if (fstat(opened, &own) == 0 && own.st_ino == device.st_ino && own.st_dev == device.st_dev) {
      return opened;
    }
    close(opened);
  }
  return -1;
}

// The lock on the terminal of inFd (or, where that leads nowhere, as from /dev/tty, of
// outFd, which is the same terminal but in odd set-ups), taken with lockFd its holder;
// kUnavailable where neither leads to the device or it takes no lock.
TerminalLock LockTerminal(int inFd, int outFd, int& lockFd) {
  lockFd = OpenDevice(inFd);
  if (lockFd < 0) lockFd = OpenDevice(outFd);
  if (lockFd < 0) return TerminalLock::kUnavailable;
  int result = 0;
  do result = flock(lockFd, LOCK_EX | LOCK_NB);
  while (result != 0 && errno == EINTR);
  if (result == 0) return TerminalLock::kTaken;
  const bool held = errno == EWOULDBLOCK;
  close(lockFd);
  lockFd = -1;
  return held ? TerminalLock::kHeldElsewhere : TerminalLock::kUnavailable;
}

// Every signal whose default action ends the process, but SIGKILL and SIGSTOP.
void ListEndSignals() {
  gRecord.endCount = 0;
  for (const int s : kEndSignals) gRecord.endSignals[gRecord.endCount++] = s;
  for (const int s : kCrashSignals) gRecord.endSignals[gRecord.endCount++] = s;
  for (int s = SIGRTMIN; s <= SIGRTMAX && gRecord.endCount < kMaxSignals; ++s) {
    gRecord.endSignals[gRecord.endCount++] = s;
  }
}

bool IsCrashSignal(int signalNumber) {
  return std::ranges::any_of(kCrashSignals, [&](int s) { return s == signalNumber; });
}

// The line of every handled terminating signal, with the hint. Called with the handled
// signals blocked or before the handlers are in place.
void PrepareEndLines(std::string_view hint) {
  for (int i = 0; i < gRecord.endCount; ++i) {
    const int s = gRecord.endSignals[i];
    const std::string line = SignalEndLine(s, hint);
    EndLineBytes& to = gRecord.endLines[s];
    const std::size_t length = std::min(line.size(), kEndLineMax);
    std::memcpy(to.bytes, line.data(), length);
    to.length = static_cast<sig_atomic_t>(length);
  }
}

// The same terminal: a line for standard error goes through the output's description,
// whose writes wait only as long as they are allowed to.
bool SameTerminal(int a, int b) {
  struct stat first {};
  struct stat second {};
  return isatty(a) != 0 && fstat(a, &first) == 0 && fstat(b, &second) == 0 &&
         first.st_rdev == second.st_rdev;
}

}  // namespace

std::int64_t MonotonicNowMs() noexcept {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool WriteAll(int fd, const char* bytes, std::size_t length, std::int64_t deadlineMs) noexcept {
  while (length > 0) {
    const ssize_t n = write(fd, bytes, length);
    if (n > 0) {
      bytes += n;
      length -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      int waitMs = -1;
      if (deadlineMs >= 0) {
        const std::int64_t left = deadlineMs - MonotonicNowMs();
        if (left <= 0) return false;
        waitMs = static_cast<int>(left);
      }
      pollfd out{fd, POLLOUT, 0};
      if (poll(&out, 1, waitMs) < 0 && errno != EINTR) return false;
      if ((out.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
    } else {
      return false;
    }
  }
  return true;
}

void AwaitForeground(int fd) {
  for (;;) {
    const pid_t owner = tcgetpgrp(fd);
    if (owner < 0 || owner == getpgrp()) return;
    kill(0, SIGTTIN);  // stops here, with the whole job, until continued
    const pid_t now = tcgetpgrp(fd);
    if (now < 0 || now == getpgrp()) return;
    // Still in the background: continued there, or a stop that cannot come (SIGTTIN
    // ignored, an orphaned group). Looking again later keeps this from spinning.
    poll(nullptr, 0, kForegroundLookMs);
  }
}

// The dispositions found at the start, put back at the end.
struct RawMode::Saved {
  struct Entry {
    int signalNumber = 0;
    bool installed = false;
  };
  Entry entries[kMaxSignals];
  std::size_t count = 0;
  stack_t previousStack{};
  bool stackSet = false;

  // Installs the handler unless the signal was ignored and ignoring is to be kept.
  bool Install(int signalNumber, const struct sigaction& action, bool keepIgnored) {
    Entry& entry = entries[count++];
    entry.signalNumber = signalNumber;
    struct sigaction& previous = gRecord.previous[signalNumber];
    if (sigaction(signalNumber, nullptr, &previous) != 0) return false;
    if (keepIgnored && previous.sa_handler == SIG_IGN) return false;
    entry.installed = sigaction(signalNumber, &action, nullptr) == 0;
    return entry.installed;
  }
  void RestoreAll() {
    for (std::size_t i = count; i-- > 0;) {
      if (entries[i].installed) {
        sigaction(entries[i].signalNumber, &gRecord.previous[entries[i].signalNumber], nullptr);
      }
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
  AwaitForeground(inFd);  // a terminal the program does not own is left as it is
  std::unique_ptr<RawMode> mode(new RawMode());
  if (!mode->Install(inFd, outFd, error)) return nullptr;
  return mode;
}

bool RawMode::Install(int inFd, int outFd, std::string& error) {
  // In the foreground, just before raw mode: the lock says whether another instance
  // runs here; only where it cannot be had do the modes say it, and then a terminal
  // some program left raw is refused too, so the message says how to mend it.
  const TerminalLock lock = LockTerminal(inFd, outFd, lockFd_);
  if (lock == TerminalLock::kHeldElsewhere) {
    error = "another copy is running on this terminal (one stopped by Ctrl+Z comes back with fg)";
    return false;
  }
  termios saved{};
  if (tcgetattr(inFd, &saved) != 0) {
    error = Failure("cannot read the terminal's modes");
    return false;
  }
  if (lock == TerminalLock::kUnavailable && InRawModeAlready(saved)) {
    error =
        "the terminal is in raw mode already: another program may be using it "
        "(if none is, 'stty sane' mends it)";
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
  gRecord.outFd = OpenOwnOutput(outFd);
  gRecord.ownOut = gRecord.outFd >= 0;
  if (!gRecord.ownOut) {  // the shared description, non-blocking only while raw
    gRecord.outFd = outFd;
    gRecord.sharedFlags = fcntl(outFd, F_GETFL);
  }
  gRecord.saved = saved;
  gRecord.raw = RawOf(saved);
  gRecord.wakeRead = pipeFds[0];
  gRecord.wakeWrite = pipeFds[1];
  gRecord.errorIsOutput = SameTerminal(STDERR_FILENO, gRecord.outFd);
  ListEndSignals();
  PrepareEndLines({});
  InstallHandlers();
  if (tcsetattr(inFd, TCSANOW, &gRecord.raw) != 0) {
    error = Failure("cannot switch the terminal to raw mode");
    return false;  // the destructor removes the handlers and closes the pipe
  }
  tcgetattr(inFd, &gRecord.raw);  // what the hand-back compares with: as the terminal has it
  if (gRecord.sharedFlags >= 0) fcntl(outFd, F_SETFL, gRecord.sharedFlags | O_NONBLOCK);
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
  const struct sigaction end = EndAction();
  for (int i = 0; i < gRecord.endCount; ++i) {
    const int s = gRecord.endSignals[i];
    saved_->Install(s, end, !IsCrashSignal(s));
  }
  gRecord.stopHandled =
      saved_->Install(SIGTSTP, Action(OnStop, SA_RESETHAND | SA_RESTART), true) ? 1 : 0;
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
  if (gRecord.ownOut) close(gRecord.outFd);
  gRecord = Record{};
  if (lockFd_ >= 0) close(lockFd_);  // the terminal is free for the next instance
}

int RawMode::OutFd() const { return gRecord.outFd; }

void RawMode::SetHandBack(std::string_view plain, std::string_view popping) {
  const Blocked blocked;
  const auto keep = [](HandBackBytes& to, std::string_view bytes) {
    const std::size_t length = std::min(bytes.size(), kHandBackMax);
    std::memcpy(to.bytes, bytes.data(), length);
    to.length = static_cast<sig_atomic_t>(length);
  };
  keep(gRecord.plain, plain);
  keep(gRecord.popping, popping);
}

void RawMode::SetOutputRest(std::string_view rest) {
  if (rest.size() > kRestMax) return;  // stays unknown: the CAN closes it
  if (!rest.empty()) std::memcpy(gRecord.rest, rest.data(), rest.size());
  gRecord.restLength = static_cast<sig_atomic_t>(rest.size());
  gRecord.restUnknown = 0;  // after the bytes: a handler sees them whole or not at all
}

void RawMode::SetOutputRestUnknown() { gRecord.restUnknown = 1; }

void RawMode::SetEndHint(std::string_view hint) {
  const Blocked blocked;
  PrepareEndLines(hint);
}

void RawMode::WriteEndLine(const char* line, std::size_t length) noexcept {
  if (length == 0) return;
  if (gRecord.exists && gRecord.errorIsOutput) {
    WriteAll(gRecord.outFd, line, length, MonotonicNowMs() + kEndLineWaitMs);
  } else {
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, line, length);  // a file or a pipe
  }
}

ssize_t RawMode::Write(const char* bytes, std::size_t length, std::size_t pushEnd) {
  if (pushEnd > length) return write(gRecord.outFd, bytes, length);
  const Blocked blocked;
  const ssize_t n = write(gRecord.outFd, bytes, length);
  if (n > 0 && static_cast<std::size_t>(n) >= pushEnd) gRecord.pushed = 1;
  return n;
}

bool RawMode::Pushed() const { return gRecord.pushed != 0; }

void RawMode::HandBack(std::int64_t roomWaitMs) {
  const Blocked blocked;
  HandBackNow(roomWaitMs);
}

void RawMode::Retake() {
  AwaitForeground(gRecord.inFd);
  const Blocked blocked;
  if (gRecord.rawOn != 0 || tcsetattr(gRecord.inFd, TCSANOW, &gRecord.raw) != 0) return;
  if (gRecord.sharedFlags >= 0) fcntl(gRecord.outFd, F_SETFL, gRecord.sharedFlags | O_NONBLOCK);
  gRecord.rawOn = 1;
}

bool RawMode::Active() const { return gRecord.rawOn != 0; }

bool RawMode::Suspend(std::int64_t roomWaitMs) {
  if (gRecord.stopHandled == 0) return false;
  HandBack(roomWaitMs);
  // The whole job stops, as the terminal driver stops it for Ctrl+Z with ISIG on: the
  // handler stops this process, and a wrapper script around it stops too.
  kill(0, SIGTSTP);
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

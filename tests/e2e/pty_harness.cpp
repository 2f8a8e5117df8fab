// The pseudo-terminal harness: a session leader that runs the program as its foreground
// job (so that job control, stops and hang-ups behave as under a shell) and also brings
// a background job to the foreground, the program's output fed into libvterm, its
// standard error and its job status collected through pipes.
#include "tests/e2e/pty_harness.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>

#include "tests/support/terminfo_entry.hpp"

extern char** environ;

namespace lt::e2e {
namespace {

[[noreturn]] void Fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

void SetDisposition(int signalNumber, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signalNumber, &action, nullptr);
}

// What the forked processes need, prepared before the fork: after it only
// async-signal-safe calls are made.
struct Launch {
  const char* terminal;
  const char* binary;
  char* const* argv;
  char* const* envp;
  bool inputIsTerminal;
  bool outputIsTerminal;
  bool errorIsTerminal;
  bool background;
  bool ignoreTtou;
  int errorWrite;
  int statusWrite;
  int harnessFds[4];  // the harness's own ends, closed in the session: no copy may keep them open
};

// What every program gets unless its options say otherwise: the game's tests expect
// UTF-8 and colour on an xterm, outside any multiplexer, with the terminfo entries of
// the tests (TestTerminfo).
constexpr const char* kBaseEnvironment[] = {"LC_ALL=C.UTF-8", "TERM=xterm-256color", "NO_COLOR",
                                            "TMUX", "STY"};

// The entries the tests' terminal types are read from, whatever the machine holds: an
// xterm-256color whose erase fills with the colours selected and a screen-256color
// whose erase does not, as the real ones.
struct TestTerminfoFolder : testing::TerminfoFolder {
  TestTerminfoFolder() {
    Add("xterm-256color", testing::CompiledTerminfo({"xterm-256color|xterm", 38, true, false}));
    Add("screen-256color", testing::CompiledTerminfo({"screen-256color|screen", 37, false, false}));
  }
};

std::string_view NameOf(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// The program's arguments and environment as execve takes them.
struct Command {
  std::vector<std::string> strings;
  std::vector<char*> argv;
  std::vector<char*> envp;

  Command(const std::string& binary, const PtyOptions& options) {
    // The changes, later ones first among those of one name; NAME alone unsets.
    std::vector<std::string> changes(options.environment.rbegin(), options.environment.rend());
    changes.insert(changes.end(), std::rbegin(kBaseEnvironment), std::rend(kBaseEnvironment));
    changes.push_back("TERMINFO=" + TestTerminfo());
    const auto changed = [&changes](std::string_view name, std::size_t before) {
      for (std::size_t i = 0; i < before; ++i) {
        if (NameOf(changes[i]) == name) return true;
      }
      return false;
    };
    std::vector<std::string> environment;
    for (std::size_t i = 0; i < changes.size(); ++i) {
      if (changes[i].find('=') != std::string::npos && !changed(NameOf(changes[i]), i)) {
        environment.push_back(changes[i]);
      }
    }
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (!changed(NameOf(*entry), changes.size())) environment.emplace_back(*entry);
    }
    strings.push_back(binary);
    strings.insert(strings.end(), options.arguments.begin(), options.arguments.end());
    const std::size_t argc = strings.size();
    strings.insert(strings.end(), environment.begin(), environment.end());
    for (std::size_t i = 0; i < strings.size(); ++i) {
      (i < argc ? argv : envp).push_back(strings[i].data());
    }
    argv.push_back(nullptr);
    envp.push_back(nullptr);
  }
};

// The session's terminal and job, for its fg handler.
int gSessionTty = -1;
pid_t gSessionJob = -1;

void OnForeground(int) {
  const int savedErrno = errno;
  tcsetpgrp(gSessionTty, gSessionJob);
  kill(-gSessionJob, SIGCONT);
  errno = savedErrno;
}

// The job: its own process group (in the foreground unless asked otherwise), the
// standard streams, default signal dispositions, no core files; then the program.
[[noreturn]] void RunJob(const Launch& launch, int tty) {
  setpgid(0, 0);
  if (!launch.background) tcsetpgrp(tty, getpid());
  const int in = launch.inputIsTerminal ? tty : open("/dev/null", O_RDONLY);
  const int out = launch.outputIsTerminal ? tty : open("/dev/null", O_WRONLY);
  dup2(in, STDIN_FILENO);
  dup2(out, STDOUT_FILENO);
  dup2(launch.errorIsTerminal ? tty : launch.errorWrite, STDERR_FILENO);
  for (int fd : {tty, in, out}) {
    if (fd > STDERR_FILENO) close(fd);
  }
  for (int s = 1; s < NSIG; ++s) SetDisposition(s, SIG_DFL);
  if (launch.ignoreTtou) SetDisposition(SIGTTOU, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  execve(launch.binary, launch.argv, launch.envp);
  _exit(127);
}

// The session leader, in the role of a shell: takes the terminal as its controlling
// terminal, starts the job, reports each change of the job's status, and on SIGUSR1
// brings the job to the foreground.
[[noreturn]] void RunSession(const Launch& launch) {
  for (const int fd : launch.harnessFds) close(fd);
  setsid();
  const int tty = open(launch.terminal, O_RDWR);
  if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) != 0) _exit(126);
  for (const int s : {SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU})
    SetDisposition(s, SIG_IGN);
  const pid_t job = fork();
  if (job == 0) RunJob(launch, tty);
  close(launch.errorWrite);
  setpgid(job, job);
  if (!launch.background) tcsetpgrp(tty, job);
  gSessionTty = tty;
  gSessionJob = job;
  SetDisposition(SIGUSR1, OnForeground);
  if (write(launch.statusWrite, &job, sizeof job) != sizeof job) _exit(1);
  for (;;) {
    int status = 0;
    if (waitpid(job, &status, WUNTRACED | WCONTINUED) < 0) {
      if (errno == EINTR) continue;
      _exit(1);
    }
    if (write(launch.statusWrite, &status, sizeof status) != sizeof status) _exit(1);
    if (WIFEXITED(status) || WIFSIGNALED(status)) _exit(0);
  }
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
  const auto byte = [&out](std::uint32_t b) { out.push_back(static_cast<char>(b & 0xFF)); };
  if (cp < 0x80) {
    byte(cp);
  } else if (cp < 0x800) {
    byte(0xC0 | (cp >> 6));
    byte(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    byte(0xE0 | (cp >> 12));
    byte(0x80 | ((cp >> 6) & 0x3F));
    byte(0x80 | (cp & 0x3F));
  } else {
    byte(0xF0 | (cp >> 18));
    byte(0x80 | ((cp >> 12) & 0x3F));
    byte(0x80 | ((cp >> 6) & 0x3F));
    byte(0x80 | (cp & 0x3F));
  }
}

int PaletteIndex(const VTermColor& color, bool isDefault) {
  if (isDefault) return -1;
  return VTERM_COLOR_IS_INDEXED(&color) ? color.indexed.idx : -2;
}

using Clock = std::chrono::steady_clock;

// A count of /proc/PID/io, in bytes (rchar: read so far, wchar: written); -1 when gone.
long long IoCount(pid_t pid, std::string_view field) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value) {
    if (key == field) return value;
  }
  return -1;
}

long long BytesRead(pid_t pid) { return IoCount(pid, "rchar:"); }

// The process's scheduling state from /proc/PID/stat: 'S' while it sleeps.
char SchedulingState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

}  // namespace

std::string Utf8(char32_t c) {
  std::string out;
  AppendUtf8(out, static_cast<std::uint32_t>(c));
  return out;
}

// libvterm's callbacks, with access to the process they report to.
struct EmulatorEvents {
  static int OnTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* process = static_cast<PtyProcess*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) process->cursorVisible_ = value->boolean != 0;
    if (prop == VTERM_PROP_ALTSCREEN && value->boolean != 0) process->usedAlternateScreen_ = true;
    return 1;
  }
  static int OnBell(void* user) {
    ++static_cast<PtyProcess*>(user)->bells_;
    return 1;
  }
  // The emulator's answers (to queries) go back to the program, as a terminal's would.
  static void OnOutput(const char* bytes, std::size_t length, void* user) {
    auto* process = static_cast<PtyProcess*>(user);
    if (process->master_ >= 0) {
      [[maybe_unused]] const ssize_t n = write(process->master_, bytes, length);
    }
  }
  static constexpr VTermScreenCallbacks kScreen = {
      nullptr, nullptr, nullptr, OnTermProp, OnBell, nullptr, nullptr, nullptr,
  };
};

PtyProcess::PtyProcess(const std::string& binary, PtyOptions options)
    : rows_(options.rows), columns_(options.columns), keyboard_(options.answers) {
  vt_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vt_, 1);
  VTermScreen* screen = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen, 1);
  vterm_screen_set_callbacks(screen, &EmulatorEvents::kScreen, this);
  vterm_output_set_callback(vt_, EmulatorEvents::OnOutput, this);
  vterm_screen_reset(screen, 1);
  try {
    Start(binary, options);
  } catch (...) {
    Close();
    throw;
  }
}

void PtyProcess::Start(const std::string& binary, const PtyOptions& options) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) Fail("posix_openpt");
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) Fail("ptsname_r");
  terminalName_ = name;
  const winsize size{static_cast<unsigned short>(rows_), static_cast<unsigned short>(columns_), 0,
                     0};
  if (ioctl(master_, TIOCSWINSZ, &size) != 0) Fail("TIOCSWINSZ");
  slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0 || tcgetattr(slave_, &modesBefore_) != 0) Fail("open the terminal");
  int errorPipe[2];
  int statusPipe[2];
  if (pipe2(errorPipe, O_CLOEXEC) != 0 || pipe2(statusPipe, O_CLOEXEC) != 0) Fail("pipe2");
  PtyOptions own = options;
  const bool stateGiven =
      std::any_of(own.environment.begin(), own.environment.end(),
                  [](const std::string& e) { return NameOf(e) == "XDG_STATE_HOME"; });
  if (!stateGiven) {  // a journal folder of its own, which no other test sees
    char folder[] = "/tmp/lt-state-XXXXXX";
    if (mkdtemp(folder) == nullptr) Fail("mkdtemp");
    stateHome_ = folder;
    own.environment.push_back("XDG_STATE_HOME=" + stateHome_);
  }
  for (const std::string& e : own.environment) {
    if (NameOf(e) == "XDG_STATE_HOME") stateFolder_ = e.substr(e.find('=') + 1);
  }
  journalBytesAtStart_ = JournalBytes();
  const Command command(binary, own);
  const Launch launch{name,
                      binary.c_str(),
                      command.argv.data(),
                      command.envp.data(),
                      options.inputIsTerminal,
                      options.outputIsTerminal,
                      options.errorIsTerminal,
                      options.background,
                      options.ignoreTtou,
                      errorPipe[1],
                      statusPipe[1],
                      {master_, slave_, errorPipe[0], statusPipe[0]}};
  session_ = fork();
  if (session_ < 0) Fail("fork");
  if (session_ == 0) RunSession(launch);
  close(errorPipe[1]);
  close(statusPipe[1]);
  errorRead_ = errorPipe[0];
  statusRead_ = statusPipe[0];
  pollfd started{statusRead_, POLLIN, 0};
  if (poll(&started, 1, kPatienceMs) != 1 || read(statusRead_, &pid_, sizeof pid_) != sizeof pid_) {
    Fail("start the program");
  }
  SetNonBlocking(master_);
  SetNonBlocking(errorRead_);
  SetNonBlocking(statusRead_);
}

PtyProcess::~PtyProcess() { Close(); }

void PtyProcess::Close() {
  if (pid_ > 0 && !exit_) {
    kill(-pid_, SIGKILL);  // the job's whole group
    kill(pid_, SIGKILL);
    WaitUntil([this] { return exit_.has_value(); }, 2000);
  }
  if (session_ > 0) {
    if (!exit_) kill(session_, SIGKILL);
    waitpid(session_, nullptr, 0);
    session_ = -1;
  }
  for (int* fd : {&master_, &slave_, &errorRead_, &statusRead_, &sharedDescription_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  if (vt_ != nullptr) vterm_free(vt_);
  vt_ = nullptr;
  if (!stateHome_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(stateHome_, ignored);
    stateHome_.clear();
  }
}

// ---- Acting on the program -------------------------------------------------------------

void PtyProcess::Send(std::string_view bytes) {
  while (!bytes.empty() && master_ >= 0) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
      Fail("write to the terminal");
    } else {
      Pump(10);  // the program may be blocked on its output: read it
    }
  }
}

bool PtyProcess::SendInOneWrite(std::string_view bytes) {
  ssize_t n = -1;
  do {
    n = write(master_, bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0 && errno != EAGAIN) Fail("write to the terminal");
  if (n < 0) n = 0;
  const bool whole = static_cast<std::size_t>(n) == bytes.size();
  Send(bytes.substr(static_cast<std::size_t>(n)));
  return whole;
}

void PtyProcess::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vt_, rows, columns);
  const winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
  if (ioctl(master_, TIOCSWINSZ, &size) != 0) Fail("TIOCSWINSZ");  // the job gets SIGWINCH
}

void PtyProcess::Signal(int signalNumber) { kill(pid_, signalNumber); }

void PtyProcess::Foreground() { kill(session_, SIGUSR1); }

void PtyProcess::HangUp() {
  Pump(0);
  close(master_);
  master_ = -1;
}

void PtyProcess::Emulate(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

// ---- Waiting ---------------------------------------------------------------------------

bool PtyProcess::WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto limit = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= limit) return false;
    Pump(20);
  }
}

bool PtyProcess::WaitForText(std::string_view text, int timeoutMs) {
  return WaitUntil([this, text] { return Shows(text); }, timeoutMs);
}

bool PtyProcess::WaitForErrorText(std::string_view text, int timeoutMs) {
  return WaitUntil([this, text] { return errorOutput_.find(text) != std::string::npos; },
                   timeoutMs);
}

std::optional<ExitStatus> PtyProcess::WaitForExit(int timeoutMs) {
  if (!WaitUntil([this] { return exit_.has_value(); }, timeoutMs)) return std::nullopt;
  Pump(0);  // what the program wrote before it ended
  return exit_;
}

bool PtyProcess::WaitForStop(int timeoutMs) {
  return WaitUntil([this] { return stopped_; }, timeoutMs);
}

// The read is seen in the byte count before the state is looked at, so a sleep seen
// after it is the program's next wait (its writes to the terminal do not block while
// this side reads them).
bool PtyProcess::SendAndWaitUntilRead(std::string_view bytes, int timeoutMs) {
  const long long before = BytesRead(pid_);
  Send(bytes);
  const long long target = before + static_cast<long long>(bytes.size());
  const auto limit = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (before >= 0 && BytesRead(pid_) >= target && SchedulingState(pid_) == 'S') {
      Pump(0);
      return true;
    }
    if (exit_ || Clock::now() >= limit) return false;
    Pump(1);
  }
}

void PtyProcess::Pump(int timeoutMs) {
  pollfd fds[3];
  nfds_t count = 0;
  for (const int fd : {frozen_ ? -1 : master_, errorRead_, statusRead_}) {
    if (fd >= 0) fds[count++] = pollfd{fd, POLLIN, 0};
  }
  SendDueReplies();
  if (count == 0 || poll(fds, count, timeoutMs) <= 0) return;
  ReadOutput();
  ReadErrors();
  ReadStatus();
}

void PtyProcess::ReadOutput() {
  char buffer[4096];
  while (master_ >= 0 && !frozen_) {
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return;
    output_.append(buffer, static_cast<std::size_t>(n));
    FeedEmulator(std::string_view(buffer, static_cast<std::size_t>(n)));
  }
}

// What the terminal answers goes back to the program at once, or for a late terminal
// after its delay from the first question.
void PtyProcess::Reply(const std::string& replies) {
  if (replies.empty()) return;
  if (keyboard_.Answers() != TerminalAnswers::kLate) {
    WriteReplies(replies);
    return;
  }
  if (lateReplies_.empty()) {
    lateDue_ = Clock::now() + std::chrono::milliseconds(ProtocolTerminal::kLateAnswerMs);
  }
  lateReplies_ += replies;
}

void PtyProcess::SendDueReplies() {
  if (lateReplies_.empty() || Clock::now() < lateDue_) return;
  const std::string replies = std::move(lateReplies_);
  lateReplies_.clear();
  WriteReplies(replies);
}

// A few bytes into the terminal's input, which has room for them: no wait, so that
// the emulator's reading is never entered again from inside it.
void PtyProcess::WriteReplies(std::string_view replies) {
  while (!replies.empty() && master_ >= 0) {
    const ssize_t n = write(master_, replies.data(), replies.size());
    if (n > 0) {
      replies.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno != EINTR) {
      return;
    }
  }
}

// The keyboard protocol's sequences are taken out first; then in pieces that end where
// a synchronized update ends, so that the watcher sees the screen of every such frame.
void PtyProcess::FeedEmulator(std::string_view output) {
  std::string replies;
  const std::string filtered = keyboard_.Filter(output, replies);
  Reply(replies);
  const std::string_view bytes = filtered;
  static constexpr std::string_view kUpdateEnd = "\x1b[?2026l";
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == kUpdateEnd[frameEndMatched_]) {
      ++frameEndMatched_;
    } else {
      frameEndMatched_ = bytes[i] == kUpdateEnd[0] ? 1 : 0;
    }
    if (frameEndMatched_ < kUpdateEnd.size()) continue;
    frameEndMatched_ = 0;
    vterm_input_write(vt_, bytes.data() + start, i + 1 - start);
    start = i + 1;
    if (frameWatcher_) frameWatcher_();
  }
  if (start < bytes.size()) vterm_input_write(vt_, bytes.data() + start, bytes.size() - start);
}

void PtyProcess::ReadErrors() {
  char buffer[4096];
  while (errorRead_ >= 0) {
    const ssize_t n = read(errorRead_, buffer, sizeof buffer);
    if (n < 0) return;
    if (n == 0) {
      close(errorRead_);
      errorRead_ = -1;
      return;
    }
    errorOutput_.append(buffer, static_cast<std::size_t>(n));
  }
}

void PtyProcess::ReadStatus() {
  while (statusRead_ >= 0) {
    int status = 0;
    const ssize_t n = read(statusRead_, &status, sizeof status);
    if (n < 0) return;
    if (n != sizeof status) {
      close(statusRead_);
      statusRead_ = -1;
      return;
    }
    if (WIFSTOPPED(status)) {
      stopped_ = true;
      ++stops_;
    }
    if (WIFCONTINUED(status)) stopped_ = false;
    if (WIFEXITED(status)) exit_ = ExitStatus{true, WEXITSTATUS(status), 0};
    if (WIFSIGNALED(status)) exit_ = ExitStatus{false, -1, WTERMSIG(status)};
  }
}

// ---- The screen ------------------------------------------------------------------------

ScreenCell PtyProcess::Cell(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(vterm_obtain_screen(vt_), VTermPos{row - 1, column - 1}, &cell);
  ScreenCell out;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
    AppendUtf8(out.text, cell.chars[i]);
  }
  if (out.text.empty()) out.text = " ";
  out.foreground = PaletteIndex(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
  out.background = PaletteIndex(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
  out.bold = cell.attrs.bold != 0;
  out.blink = cell.attrs.blink != 0;
  out.reverse = cell.attrs.reverse != 0;
  return out;
}

std::string PtyProcess::Row(int row) const {
  std::string text;
  std::size_t kept = 0;
  for (int column = 1; column <= columns_; ++column) {
    const std::string cell = Cell(row, column).text;
    text += cell;
    if (cell != " ") kept = text.size();
  }
  text.resize(kept);
  return text;
}

std::string PtyProcess::Text() const {
  std::string text;
  for (int row = 1; row <= rows_; ++row) text += Row(row) + "\n";
  return text;
}

bool PtyProcess::Shows(std::string_view text) const {
  for (int row = 1; row <= rows_; ++row) {
    if (Row(row).find(text) != std::string::npos) return true;
  }
  return false;
}

int PtyProcess::CursorRow() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &position);
  return position.row + 1;
}

int PtyProcess::CursorColumn() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &position);
  return position.col + 1;
}

bool PtyProcess::PenIsReset() const {
  const VTermState* state = vterm_obtain_state(vt_);
  VTermValue foreground{};
  VTermValue background{};
  VTermValue blink{};
  VTermValue bold{};
  VTermValue reverse{};
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &foreground);
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &background);
  vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &blink);
  vterm_state_get_penattr(state, VTERM_ATTR_BOLD, &bold);
  vterm_state_get_penattr(state, VTERM_ATTR_REVERSE, &reverse);
  return VTERM_COLOR_IS_DEFAULT_FG(&foreground.color) &&
         VTERM_COLOR_IS_DEFAULT_BG(&background.color) && blink.boolean == 0 && bold.boolean == 0 &&
         reverse.boolean == 0;
}

// What the program wrote to files in its journal folder since it started.
long long PtyProcess::JournalBytes() const {
  long long total = 0;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(stateFolder_, ignored)) {
    if (entry.is_regular_file(ignored)) total += static_cast<long long>(entry.file_size(ignored));
  }
  return total - journalBytesAtStart_;
}

// Every byte it wrote, less those of its journal: what went to the terminal.
long long PtyProcess::BytesWritten() const {
  const long long all = IoCount(pid_, "wchar:");
  return all < 0 ? all : all - JournalBytes();
}

const std::string& TestTerminfo() {
  static const TestTerminfoFolder folder;
  return folder.Path();
}

// ESC = and ESC > cannot be part of a longer sequence: an ESC always starts a new one.
std::string PtyProcess::KeypadModes() const {
  std::string modes;
  for (std::size_t at = output_.find('\x1b'); at != std::string::npos && at + 1 < output_.size();
       at = output_.find('\x1b', at + 1)) {
    if (output_[at + 1] == '=' || output_[at + 1] == '>') modes += output_[at + 1];
  }
  return modes;
}

int PtyProcess::UnreadOutput() const {
  int unread = 0;
  return master_ >= 0 && ioctl(master_, FIONREAD, &unread) == 0 ? unread : 0;
}

termios PtyProcess::Modes() const {
  termios modes{};
  if (tcgetattr(slave_, &modes) != 0) Fail("tcgetattr");
  return modes;
}

void PtyProcess::SetModes(const termios& modes) {
  if (tcsetattr(slave_, TCSANOW, &modes) != 0) Fail("tcsetattr");
}

// Found among the session leader's descriptors by the terminal's path and copied into
// this process (pidfd_getfd), so that its flags can still be read once the job and
// the session have ended.
int PtyProcess::SharedDescriptionFlags() {
  for (int fd = 0; fd < 64 && sharedDescription_ < 0; ++fd) {
    const std::string link = "/proc/" + std::to_string(session_) + "/fd/" + std::to_string(fd);
    char target[256];
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0 || std::string_view(target, static_cast<std::size_t>(n)) != terminalName_) continue;
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, session_, 0));
    if (pidfd < 0) Fail("pidfd_open");
    sharedDescription_ = static_cast<int>(syscall(SYS_pidfd_getfd, pidfd, fd, 0));
    close(pidfd);
    if (sharedDescription_ < 0) Fail("pidfd_getfd");
  }
  if (sharedDescription_ < 0) {
    throw std::runtime_error("the session holds no descriptor of " + terminalName_);
  }
  return fcntl(sharedDescription_, F_GETFL);
}

}  // namespace lt::e2e

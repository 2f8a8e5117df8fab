// Runs a program (or an interactive shell) in a pseudo-terminal, as a job in the
// foreground or the background of a small session the harness sets up, with its
// arguments and environment (a UTF-8 locale, an xterm and colour unless a test says
// otherwise, a journal folder of its own), and reads its output through a terminal
// emulator (libvterm) or leaves it unread: tests see the screen a player would see
// (characters, colours, attributes, cursor, bells), every byte the program wrote to the
// terminal, a terminal that answers the keyboard protocol's query or not, and the
// terminal's modes after it ended (or as another program set them), with the flags of
// the description the shell holds.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/e2e/protocol_terminal.hpp"

struct VTerm;

namespace lt::e2e {

struct PtyOptions {
  int rows = 25;
  int columns = 80;
  bool inputIsTerminal = true;   // false: standard input is /dev/null
  bool outputIsTerminal = true;  // false: standard output is /dev/null
  bool errorIsTerminal = false;  // true: standard error is the terminal too (a shell's prompts)
  std::vector<std::string> arguments;  // after the program's name
  // NAME=value, or NAME alone to unset it, over the harness's own environment. Every
  // program gets LC_ALL=C.UTF-8, TERM=xterm-256color, TERMINFO=TestTerminfo() and no
  // NO_COLOR, TMUX or STY unless these say otherwise, whatever the harness was started
  // with, and an XDG_STATE_HOME of its own (a fresh folder, removed at the end) unless
  // these name one: no test sees another's journal or the user's.
  std::vector<std::string> environment;
  // The job starts in a process group of its own that is not the terminal's
  // foreground group, as a shell's background job (see Foreground).
  bool background = false;
  bool ignoreTtou = false;  // SIGTTOU ignored, as a parent that ignores it leaves it
  TerminalAnswers answers = TerminalAnswers::kFenceOnly;  // to the keyboard protocol's query
};

// One cell as the emulator shows it. Colours are palette indexes (0-15, ANSI order),
// -1 for the terminal's default colour.
struct ScreenCell {
  std::string text;  // the character in UTF-8; a space for an empty cell
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

// How the program ended: an exit code or the signal that killed it.
struct ExitStatus {
  bool exited = false;
  int code = -1;
  int signal = 0;
};

class PtyProcess {
 public:
  static constexpr int kPatienceMs = 10000;

  // Starts the program in a new pseudo-terminal of the given size; throws
  // std::runtime_error when that cannot be done.
  explicit PtyProcess(const std::string& binary, PtyOptions options = {});
  ~PtyProcess();  // kills the program if it still runs
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  // ---- Acting on the program.
  void Send(std::string_view bytes);  // as typed on the keyboard
  // The bytes in one write, as a paste or a batching link delivers them; false when
  // the terminal took only part of them (the rest is then sent as Send does).
  bool SendInOneWrite(std::string_view bytes);
  void Resize(int rows, int columns);  // the terminal's new size; the program gets SIGWINCH
  void Signal(int signalNumber);
  void HangUp();  // closes the terminal's master side
  // What a shell's fg does: the job becomes the terminal's foreground group and is
  // continued.
  void Foreground();
  // While frozen the terminal reads nothing the program writes, as a stalled window or
  // connection: its output fills up. Thawed, the output is read again.
  void Freeze(bool frozen) { frozen_ = frozen; }
  // Feeds bytes to the emulator as if the program had written them (e.g. what a
  // shell shows while the program is stopped).
  void Emulate(std::string_view bytes);

  // ---- Waiting: each reads the program's output meanwhile; false or nothing at the limit.
  bool WaitUntil(const std::function<bool()>& done, int timeoutMs = kPatienceMs);
  bool WaitForText(std::string_view text, int timeoutMs = kPatienceMs);
  bool WaitForErrorText(std::string_view text, int timeoutMs = kPatienceMs);
  std::optional<ExitStatus> WaitForExit(int timeoutMs = kPatienceMs);
  bool WaitForStop(int timeoutMs = kPatienceMs);
  // Sends the bytes and waits until the program has read them all and sleeps again
  // (waiting for input or for time): for keys whose effect leaves the screen as it was.
  // False at the limit or when the program has ended.
  bool SendAndWaitUntilRead(std::string_view bytes, int timeoutMs = kPatienceMs);
  void Pump(int timeoutMs);  // reads what the program wrote, waiting at most this long
  // Called each time the program's output ends a synchronized update (a large frame),
  // with the screen as that frame left it, however the bytes were read; none: nullptr.
  void WatchFrames(std::function<void()> watcher) { frameWatcher_ = std::move(watcher); }

  // ---- The screen (1-based rows and columns).
  std::string Row(int row) const;           // UTF-8, without trailing spaces
  std::string Text() const;                 // every row, joined by newlines
  bool Shows(std::string_view text) const;  // on one row
  ScreenCell Cell(int row, int column) const;
  int CursorRow() const;
  int CursorColumn() const;
  bool CursorVisible() const { return cursorVisible_; }
  bool UsedAlternateScreen() const { return usedAlternateScreen_; }
  bool PenIsReset() const;  // default colours, no blink, bold or reverse video selected
  int Bells() const { return bells_; }
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }

  // The keyboard protocol as the terminal saw it: queries, pushes, pops, the flag stack.
  const ProtocolTerminal& Keyboard() const { return keyboard_; }
  // The keypad modes the program set, in order: '=' for application mode (ESC =), '>'
  // for numeric mode (ESC >).
  std::string KeypadModes() const;
  // Replies held back by a late-answering terminal and not yet sent.
  bool RepliesWaiting() const { return !lateReplies_.empty(); }

  // ---- The process and the terminal.
  pid_t Pid() const { return pid_; }
  long long BytesWritten() const;  // by the program to the terminal so far; -1 once gone
  int UnreadOutput() const;        // bytes the program wrote that the terminal holds unread
  bool Stopped() const { return stopped_; }
  int Stops() const { return stops_; }  // how many times the job has stopped
  const std::string& ErrorOutput() const { return errorOutput_; }
  const std::string& Output() const { return output_; }  // every byte read from the terminal
  const termios& ModesBefore() const { return modesBefore_; }
  termios Modes() const;                // read now with tcgetattr
  void SetModes(const termios& modes);  // as another program on the terminal would
  // The status flags (O_NONBLOCK among them) of the file description through which
  // the session, in the role of the shell, holds the terminal: the one the job
  // inherits. The first call takes a copy of it, which outlives the session.
  int SharedDescriptionFlags();

 private:
  friend struct EmulatorEvents;

  void Start(const std::string& binary, const PtyOptions& options);
  void Close();  // ends the program if it still runs, frees everything
  void ReadStatus();
  void ReadOutput();
  void FeedEmulator(std::string_view bytes);
  void ReadErrors();
  void Reply(const std::string& replies);
  void SendDueReplies();
  void WriteReplies(std::string_view replies);
  long long JournalBytes() const;

  VTerm* vt_ = nullptr;
  int master_ = -1;
  int slave_ = -1;  // kept open here, so the modes can be read after the end
  int errorRead_ = -1;
  int statusRead_ = -1;
  pid_t session_ = -1;  // the session leader that runs the program as its job
  pid_t pid_ = -1;
  int rows_ = 0;
  int columns_ = 0;
  std::string errorOutput_;
  std::string output_;
  termios modesBefore_{};
  std::optional<ExitStatus> exit_;
  bool stopped_ = false;
  int stops_ = 0;
  bool cursorVisible_ = true;
  bool usedAlternateScreen_ = false;
  int bells_ = 0;
  bool frozen_ = false;
  std::function<void()> frameWatcher_;
  std::size_t frameEndMatched_ = 0;  // bytes of the end-of-update sequence seen so far
  ProtocolTerminal keyboard_;
  std::string terminalName_;  // the terminal's path, as the session opened it
  std::string stateHome_;     // the program's XDG_STATE_HOME, where the harness made it
  std::string stateFolder_;   // its XDG_STATE_HOME, made or given
  long long journalBytesAtStart_ = 0;
  int sharedDescription_ = -1;  // the session's description of the terminal, copied
  std::string lateReplies_;     // a late terminal's replies, sent at lateDue_
  std::chrono::steady_clock::time_point lateDue_{};
};

// The folder of terminfo entries every program is given ($TERMINFO): xterm-256color
// with bce, screen-256color without.
const std::string& TestTerminfo();

// A character as the UTF-8 bytes a terminal shows it with.
std::string Utf8(char32_t c);

// The palette index an ANSI colour name stands for, for readable expectations.
namespace ansi {
inline constexpr int kBlack = 0;
inline constexpr int kRed = 1;
inline constexpr int kYellow = 3;
inline constexpr int kWhite = 7;
inline constexpr int kBrightYellow = 11;
}  // namespace ansi

}  // namespace lt::e2e

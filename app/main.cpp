// Lockertrade, the terminal edition: answers --help and --version, refuses other
// arguments, TERM=dumb and a standard input or output that is no terminal (told before
// any file is read; a failed write of an answer is status 1, and no message dies of
// SIGPIPE), takes the locale, NO_COLOR and whether the terminal erases in the current
// background, then runs the game on the real terminal, recorded in the user's journal
// folder (a second game of the user refused): the unfinished game resumed when the last
// one did not end by its own rules, or set aside by --new, and a journal that cannot be
// resumed told and kept; or plays a journal back (--replay FILE). The journal is
// finished or kept by the end's reason. Every way out of the game arrives here, so the
// terminal's restore (its destructor) always runs, followed by a line for an end the
// game did not give.
#include <signal.h>  // NOLINT(modernize-deprecated-headers): sigaction is POSIX
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "game/whole_game.hpp"
#include "terminal/ansi/background_erase.hpp"
#include "terminal/ansi/conventions.hpp"
#include "terminal/journal/journal_terminal.hpp"
#include "terminal/posix/file_start.hpp"
#include "terminal/posix/journal_file.hpp"
#include "terminal/posix/posix_terminal.hpp"

#ifndef LT_VERSION
#error "the build gives the version"
#endif

namespace {

constexpr std::string_view kUsage =
    "Usage: lockertrade [--new | --replay FILE | --help | --version]\n"
    "\n"
    "Lockertrade: a trading game for a terminal of 80x24 or more. You are a school\n"
    "teacher with 45 school days to turn confiscated goods into money: buy low, sell\n"
    "high, borrow from the Lunch Lady, save in the piggy bank, walk to the Bathroom.\n"
    "\n"
    "Keys: Up and Down choose at the main menu and Space selects; q quits at once.\n"
    "Answers are typed and ended with Enter. On the map the cursor keys walk the\n"
    "marker. Ctrl+C ends the game.\n"
    "\n"
    "Every game is kept as it is played, in $XDG_STATE_HOME/lockertrade/ (by default\n"
    "~/.local/state/lockertrade/): a game that did not end by its own rules (a closed\n"
    "terminal, a hang-up, a crash) goes on where it stopped at the next start.\n"
    "--new starts a new game and keeps the unfinished one aside. One game per user\n"
    "plays at a time. --replay FILE plays a kept game back at its recorded pace\n"
    "(any key stops it).\n"
    "\n"
    "Exit status: 0 when the game ends (q, \"8. Quit\", the last day, Ctrl+C); 1 when\n"
    "the input ends or the terminal fails, with a line that says what happened; 2 when\n"
    "the game cannot start (an argument, TERM=dumb, no terminal, another copy on the\n"
    "terminal, another game of the user running, a kept game that cannot be resumed).\n"
    "A signal that ends the game gives the terminal back, says so in a line and ends\n"
    "it by that signal.\n"
    "\n"
    "The manual: man 6 lockertrade (doc/lockertrade.6 in the source), and the\n"
    "README's \"How to play\".\n";

// All of the text; false, with errno saying why, when the stream fails.
bool WriteTo(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// A message on standard error, on the way out only (before the game starts or after
// the terminal is handed back): the exit status says what happened, so a closed pipe
// there is no reason to die of SIGPIPE, and it is ignored from here.
void WriteError(const std::string& message) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);
  WriteTo(STDERR_FILENO, "lockertrade: " + message + "\n");
}

// An answer on standard output: status 0, or 1 with a message when it cannot be written
// (a full disk, a closed descriptor), as the standard tools do.
int Answer(std::string_view text) {
  if (WriteTo(STDOUT_FILENO, text)) return 0;
  const int error = errno;
  WriteError(std::string("write error: ") + std::strerror(error));
  return 1;
}

// The only arguments there are: --help and --version, each alone.
int AnswerArguments(int argc, char** argv) {
  const std::string_view argument = argv[1];
  if (argc == 2 && argument == "--help") return Answer(kUsage);
  if (argc == 2 && argument == "--version") return Answer("lockertrade " LT_VERSION "\n");
  if (argc == 2 && argument == "--replay") {
    WriteError("--replay needs the FILE of the game to play back");
  } else {
    WriteError(argc == 2 ? "unknown argument '" + std::string(argument) + "'"
                         : std::string("at most one argument is taken (two for --replay FILE)"));
  }
  WriteTo(STDERR_FILENO, kUsage);
  return 2;
}

namespace journal = lt::terminal::journal;

// The user's game as its journal keeps it: the folder taken (one game per user), the
// unfinished game read and checked, the journal in front of the real terminal, and
// at the end the journal finished or kept by the end's reason. What the player is to
// hear of it is said after the hand-back.
class KeptGame {
 public:
  // False, with the message written, when the program must stop (exit status 2).
  bool Open(bool newGame);
  // The terminal the console runs on: the journal, replaying first where a game is resumed.
  std::unique_ptr<journal::JournalTerminal> Start(lt::terminal::Terminal& live);
  // The journal finished or kept by the end's reason; a game that ended before its
  // journal did becomes a stopped replay.
  void End(journal::JournalTerminal& journal, lt::pc::ProgramEnd& end);
  // How to go on after an end the game did not give, for the end's line.
  std::string Hint(const lt::pc::ProgramEnd& end) const;
  void Tell() const;

 private:
  std::unique_ptr<lt::terminal::JournalFolder> folder_;
  std::unique_ptr<lt::terminal::JournalFile> file_;
  std::vector<std::uint8_t> unfinished_;  // the game to resume, if any
  std::vector<std::string> said_;         // lines for after the hand-back
  bool saved_ = false;                    // the journal holds the game to its end
};

bool KeptGame::Open(bool newGame) {
  const auto variable = [](const char* name) -> const char* { return std::getenv(name); };
  const std::optional<std::string> path = lt::terminal::JournalFolderPath(variable);
  std::string error;
  bool busy = false;
  if (path) folder_ = lt::terminal::JournalFolder::Take(*path, error, busy);
  if (busy) {
    WriteError(error);
    return false;
  }
  if (!folder_) {
    said_.push_back("the game could not be saved: " +
                    (path ? error : std::string("no home folder is known")));
    return true;
  }
  if (newGame) {
    bool setAside = false;
    if (!folder_->SetAsideGame(setAside, error)) {
      WriteError(error);
      return false;
    }
    if (setAside) said_.push_back("the unfinished game is kept aside as " + folder_->AsidePath());
  }
  const auto found = folder_->ReadGame(unfinished_, error);
  if (found == lt::terminal::JournalFolder::Found::kUnreadable) {
    WriteError("the unfinished game in " + folder_->GamePath() + " cannot be read (" + error +
               "): it is kept; lockertrade --new starts a new game and keeps it aside");
    return false;
  }
  if (found == lt::terminal::JournalFolder::Found::kNone) return true;
  const std::optional<journal::Summary> summary = journal::Check(unfinished_, error);
  if (!summary) {
    WriteError("the unfinished game in " + folder_->GamePath() + " cannot be resumed: " + error +
               "; it is kept, and lockertrade --new starts a new game and keeps it aside");
    return false;
  }
  if (summary->end) {  // a finished game whose journal was not renamed: it is the last game
    unfinished_.clear();
    if (!folder_->FinishGame(error)) said_.push_back(error);
  }
  return true;
}

std::unique_ptr<journal::JournalTerminal> KeptGame::Start(lt::terminal::Terminal& live) {
  std::string error;
  if (folder_) {
    file_ = folder_->OpenGame(unfinished_.empty(), error);
    if (!file_) said_.push_back("the game could not be saved: " + error);
  }
  saved_ = file_ != nullptr;
  if (!unfinished_.empty()) {
    return std::make_unique<journal::JournalTerminal>(live, file_.get(), std::move(unfinished_));
  }
  journal::Header header;
  std::random_device random;
  for (auto& byte : header.gameId) byte = static_cast<std::uint8_t>(random());
  return std::make_unique<journal::JournalTerminal>(live, file_.get(), header);
}

void KeptGame::End(journal::JournalTerminal& journal, lt::pc::ProgramEnd& end) {
  if (auto stopped = journal.Finish(end.reason)) end = std::move(*stopped);
  if (end.reason == lt::pc::EndReason::kReplayStopped) {  // kept as it was
    end.detail = "the unfinished game in " + (folder_ ? folder_->GamePath() : std::string("?")) +
                 " does not replay as it was played (" + end.detail + ")";
    return;
  }
  saved_ = file_ && !journal.SaveFailure();
  if (journal.SaveFailure() && file_) {
    said_.push_back("the game could not be saved: " + *journal.SaveFailure() + " (" +
                    folder_->GamePath() + "); it went on unsaved");
  }
  std::string error;
  if (lt::pc::EndedByTheGame(end.reason) && file_ && !folder_->FinishGame(error))
    said_.push_back(error);
}

std::string KeptGame::Hint(const lt::pc::ProgramEnd& end) const {
  if (end.reason == lt::pc::EndReason::kReplayStopped) {
    return "it is kept, and lockertrade --new starts a new game and keeps it aside";
  }
  return saved_ ? std::string(lt::terminal::KeptGameHint()) : std::string();
}

void KeptGame::Tell() const {
  for (const std::string& line : said_) WriteError(line);
}

// 0 when the game ended by its own rules, 1 when the input ended or the terminal failed,
// 2 for a journal that does not replay as it was played.
int ExitStatus(const lt::pc::ProgramEnd& end) {
  if (end.reason == lt::pc::EndReason::kReplayStopped) return 2;
  return lt::pc::EndedByTheGame(end.reason) ? 0 : 1;
}

// The player's terminal in raw mode, or nothing after the reason is said.
std::unique_ptr<lt::terminal::PosixTerminal> OpenTerminal(
    const lt::terminal::Conventions& conventions) {
  std::string error;
  auto terminal =
      lt::terminal::PosixTerminal::Open(STDIN_FILENO, STDOUT_FILENO, error, conventions);
  if (!terminal) WriteError(error);
  return terminal;
}

// --replay FILE: a journal played back on the terminal at its recorded pace, until its
// end or the first key; nothing is recorded and the user's journals are not touched.
int PlayBack(const char* path, const lt::terminal::Conventions& conventions) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!lt::terminal::ReadJournalFile(path, bytes, error) || !journal::Check(bytes, error)) {
    WriteError(std::string(path) + " cannot be replayed: " + error);
    return 2;
  }
  auto terminal = OpenTerminal(conventions);
  if (!terminal) return 2;
  lt::pc::ProgramEnd end;
  {
    journal::JournalOptions options;
    options.playback = true;
    journal::JournalTerminal playback(*terminal, nullptr, std::move(bytes), options);
    lt::console::Console console(playback);
    end = lt::PlayWholeGame(console);
  }
  if (end.reason == lt::pc::EndReason::kReplayStopped) {
    end.detail = std::string(path) + " does not replay as it was played (" + end.detail + ")";
  }
  terminal->SetEnd(end);
  terminal.reset();  // hands the terminal back, then says why it ended where the game did not
  return ExitStatus(end);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view first = argc > 1 ? argv[1] : "";
  const bool newGame = argc == 2 && first == "--new";
  const char* replay = argc == 3 && first == "--replay" ? argv[2] : nullptr;
  if (argc > 1 && !newGame && replay == nullptr) return AnswerArguments(argc, argv);
  const auto variable = [](const char* name) -> const char* { return std::getenv(name); };
  lt::terminal::Conventions conventions = lt::terminal::ConventionsOf(variable);
  if (!conventions.cursorAddressing) {
    WriteError("TERM=dumb: this terminal cannot place its cursor, which the game needs");
    return 2;
  }
  // The terminal first, then the files: the terminfo entry (and a journal) is read
  // only once the program has a terminal to play on.
  if (const char* missing = lt::terminal::PosixTerminal::Missing(STDIN_FILENO, STDOUT_FILENO)) {
    WriteError(missing);
    return 2;
  }
  conventions.backgroundErase =
      lt::terminal::ErasesInCurrentBackground(variable, lt::terminal::ReadFileStart);
  if (replay != nullptr) return PlayBack(replay, conventions);
  KeptGame kept;
  if (!kept.Open(newGame)) return 2;
  auto terminal = OpenTerminal(conventions);
  if (!terminal) return 2;
  lt::pc::ProgramEnd end;
  {
    const auto journal = kept.Start(*terminal);
    terminal->SetEndHint(kept.Hint({lt::pc::EndReason::kSignal, "", 0}));  // for a signal's line
    lt::console::Console console(*journal);
    end = lt::PlayWholeGame(console);
    kept.End(*journal, end);
  }
  terminal->SetEndHint(kept.Hint(end));
  terminal->SetEnd(end);
  terminal.reset();  // hands the terminal back, then says why it ended where the game did not
  kept.Tell();
  return ExitStatus(end);
}

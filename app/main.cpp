// Lockertrade, the terminal edition: answers --help and --version, refuses other
// arguments, TERM=dumb and a standard input or output that is no terminal, takes the
// locale, NO_COLOR and whether the terminal erases in the current background, then runs
// the game on the real terminal. Every way out of the game arrives here, so the
// terminal's restore (its destructor) always runs, followed by a line for an end the
// game did not give.
#include <signal.h>  // NOLINT(modernize-deprecated-headers): sigaction is POSIX
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "game/whole_game.hpp"
#include "terminal/ansi/background_erase.hpp"
#include "terminal/ansi/conventions.hpp"
#include "terminal/posix/file_start.hpp"
#include "terminal/posix/posix_terminal.hpp"

#ifndef LT_VERSION
#error "the build gives the version"
#endif

namespace {

constexpr std::string_view kUsage =
    "Usage: lockertrade [--help | --version]\n"
    "\n"
    "Lockertrade: a trading game for a terminal of 80x24 or more. You are a school\n"
    "teacher with 45 school days to turn confiscated goods into money: buy low, sell\n"
    "high, borrow from the Lunch Lady, save in the piggy bank, walk to the Bathroom.\n"
    "\n"
    "Keys: Up and Down choose at the main menu and Space selects; q quits at once.\n"
    "Answers are typed and ended with Enter. On the map the cursor keys walk the\n"
    "marker. Ctrl+C ends the game.\n"
    "\n"
    "Exit status: 0 when the game ends (q, \"8. Quit\", the last day, Ctrl+C); 1 when\n"
    "the input ends or the terminal fails, with a line that says what happened; 2 when\n"
    "the game cannot start (an argument, TERM=dumb, no terminal, another copy playing\n"
    "on it). A signal that ends the game gives the terminal back, says so in a line and\n"
    "ends it by that signal.\n"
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

// A message on standard error, on the way out only: the exit status says what happened,
// so a closed pipe there is no reason to die of SIGPIPE, and it is ignored from here.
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
  WriteError(argc == 2 ? "unknown argument '" + std::string(argument) + "'"
                       : std::string("at most one argument is taken"));
  WriteTo(STDERR_FILENO, kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) return AnswerArguments(argc, argv);
  const auto variable = [](const char* name) -> const char* { return std::getenv(name); };
  lt::terminal::Conventions conventions = lt::terminal::ConventionsOf(variable);
  if (!conventions.cursorAddressing) {
    WriteError("TERM=dumb: this terminal cannot place its cursor, which the game needs");
    return 2;
  }
  // The terminal first, then the files: the terminfo entry is read only once the
  // program has a terminal to play on.
  if (const char* missing = lt::terminal::PosixTerminal::Missing(STDIN_FILENO, STDOUT_FILENO)) {
    WriteError(missing);
    return 2;
  }
  conventions.backgroundErase =
      lt::terminal::ErasesInCurrentBackground(variable, lt::terminal::ReadFileStart);
  std::string error;
  auto terminal =
      lt::terminal::PosixTerminal::Open(STDIN_FILENO, STDOUT_FILENO, error, conventions);
  if (!terminal) {
    WriteError(error);
    return 2;
  }
  lt::pc::ProgramEnd end;
  {
    lt::console::Console console(*terminal);
    end = lt::PlayWholeGame(console);
  }
  terminal->SetEnd(end);
  terminal.reset();  // hands the terminal back, then says why it ended where the game did not
  const bool gameEnded =
      end.reason == lt::pc::EndReason::kGameOver || end.reason == lt::pc::EndReason::kBreak;
  return gameEnded ? 0 : 1;
}

// Lockertrade: makes the console on the real terminal, runs the start-up, the title
// and the day loop, and ends. Every way out of the game arrives here, so the
// terminal's restore (its destructor) always runs.
#include <unistd.h>

#include <string>

#include "console/console.hpp"
#include "game/core/day_loop.hpp"
#include "game/core/start_up.hpp"
#include "game/screen_table.hpp"
#include "pc/program_end.hpp"
#include "terminal/posix/posix_terminal.hpp"

namespace {

void WriteError(const std::string& message) {
  const std::string line = "lockertrade: " + message + "\n";
  const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
  (void)written;  // nothing more can be done when stderr fails
}

}  // namespace

int main() {
  std::string error;
  auto terminal = lt::terminal::PosixTerminal::Open(STDIN_FILENO, STDOUT_FILENO, error);
  if (!terminal) {
    WriteError(error);
    return 2;
  }
  int status = 0;
  {
    lt::console::Console console(*terminal);
    lt::core::Game game(console, lt::FullScreenTable());
    try {
      lt::core::StartUp(game);
      lt::core::ShowTitle(game);
      lt::core::DayLoop(game);
      console.Present();
    } catch (const lt::pc::ProgramEnd& end) {
      if (end.reason == lt::pc::EndReason::kInputEnded) status = 1;
    }
  }
  terminal.reset();  // hands the terminal back
  return status;
}

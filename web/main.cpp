// Lockertrade in a browser tab: makes the console on the browser backend, runs the
// start-up, the title and the day loop, and tells the page when the game has ended.
// The last screen stays on the page; a new game is a fresh instance of the program.
#include "console/console.hpp"
#include "game/core/day_loop.hpp"
#include "game/core/start_up.hpp"
#include "game/screen_table.hpp"
#include "pc/program_end.hpp"
#include "web/web_terminal.hpp"

int main() {
  lt::web::WebTerminal terminal;
  int status = 0;
  {
    lt::console::Console console(terminal);
    lt::core::Game game(console, lt::FullScreenTable());
    try {
      lt::core::StartUp(game);
      lt::core::ShowTitle(game);
      lt::core::DayLoop(game);
      console.Present();
    } catch (const lt::pc::ProgramEnd& end) {
      if (end.reason == lt::pc::EndReason::kBreak) status = 1;
    }
  }
  lt::web::AnnounceEnd(status);
  return status;
}

// Lockertrade in a browser tab: makes the console on the browser backend, runs the
// start-up, the title and the day loop, and tells the page when the game has ended.
// The last screen stays on the page; a new game is a fresh instance of the program.
#include "console/console.hpp"
#include "game/whole_game.hpp"
#include "web/web_terminal.hpp"

int main() {
  lt::web::WebTerminal terminal;
  int status = 0;
  {
    lt::console::Console console(terminal);
    if (lt::PlayWholeGame(console).reason == lt::pc::EndReason::kBreak) status = 1;
  }
  lt::web::AnnounceEnd(status);
  return status;
}

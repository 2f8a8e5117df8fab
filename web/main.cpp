// Lockertrade in a browser tab: makes the console on the browser backend, runs the
// whole game (the start-up, the title and the day loop), and tells the page when the
// game has ended. The last screen stays on the page; a new game is a fresh instance of
// the program. The edition is built without exceptions: an end inside the game is told
// to the page where it happens (lt::pc::EndWithoutUnwinding), the others here. Before
// each frame the page also hears what the arrows do now, from the console (the labels
// of their traps' handlers).
#include <string>

#include "console/console.hpp"
#include "game/core/main_menu.hpp"
#include "game/whole_game.hpp"
#include "web/web_terminal.hpp"

namespace {

// What the traps of the arrows run: the label of each one's handler, as the page is
// told it (see lt::web::AnnounceArrows), sent again only when it changes.
struct ArrowWatch {
  const lt::console::Console* console = nullptr;
  std::string told;

  static void Tell(void* context) {
    auto& watch = *static_cast<ArrowWatch*>(context);
    std::string labels;
    for (const int trap :
         {lt::core::kTrapUp, lt::core::kTrapDown, lt::core::kTrapLeft, lt::core::kTrapRight}) {
      const lt::console::KeyTrap& t = watch.console->Trap(trap);
      if (t.state != lt::console::TrapState::kOff) labels += t.handler ? t.handler.label : "-";
      labels += '\n';
    }
    if (labels == watch.told) return;
    watch.told = labels;
    lt::web::AnnounceArrows(labels);
  }
};

}  // namespace

int main() {
  lt::web::WebTerminal terminal;
  int status = 0;
  {
    lt::console::Console console(terminal);
    ArrowWatch arrows{&console, {}};
    terminal.BeforeEachFrame(&ArrowWatch::Tell, &arrows);
    status = lt::web::EndStatus(lt::PlayWholeGame(console).reason);
    terminal.BeforeEachFrame(nullptr, nullptr);
  }
  lt::web::AnnounceEnd(status);
  return status;
}

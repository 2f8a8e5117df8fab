// A game on the headless backend for tests: the console with the backend as its step
// observer, the game state, the menu's table filled with stand-in screens, a way to run
// a piece of the game and record how it ended, readers of the screen model, and the
// game past its title that the menu tests start from.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "console/console.hpp"
#include "game/core/day_loop.hpp"
#include "game/core/game.hpp"
#include "game/core/start_up.hpp"
#include "pc/program_end.hpp"
#include "support/headless_terminal.hpp"

namespace lt::testing {

// A stand-in for a menu screen a test does not need: it only gives up the choice.
inline void StandInScreen(core::Game& g) { g.Set(g.s.choice, 0); }

// The menu's table with a stand-in for every screen; tests put the screens they need
// over it.
inline core::ScreenTable StandInScreens() {
  return core::ScreenTable{&StandInScreen, &StandInScreen, &StandInScreen, &StandInScreen,
                           &StandInScreen, &StandInScreen, &StandInScreen};
}

class GameFixture {
 public:
  explicit GameFixture(const core::ScreenTable& screens = StandInScreens())
      : console(term, &term), game(console, screens), s(game.s) {}

  // Runs part of the game; afterwards `ended` holds how the program ended (if it
  // did) and `exhausted` is true when the game waited on an empty script.
  template <class F>
  void Run(F&& body) {
    try {
      body();
    } catch (const pc::ProgramEnd& end) {
      ended = end.reason;
    } catch (const terminal::ScriptExhausted& e) {
      exhausted = true;
      exhaustedScreen = e.what();
    }
  }

  // The text of a row of the screen model, trailing blanks included (80 characters).
  std::string Row(int row) const { return console.Screen().RowText(row); }
  // The characters from a column on, `length` of them.
  std::string At(int row, int column, int length) const {
    return Row(row).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(length));
  }
  const pc::Cell& CellAt(int row, int column) const { return console.Screen().At(row, column); }
  std::string Dump() const { return console.Screen().Dump(); }

  terminal::HeadlessTerminal term;
  console::Console console;
  core::Game game;
  core::GameState& s;
  std::optional<pc::EndReason> ended;
  bool exhausted = false;
  std::string exhaustedScreen;
};

// A game past its title: start values set, the counter as the title leaves it.
struct MenuGame : GameFixture {
  explicit MenuGame(const core::ScreenTable& screens = StandInScreens()) : GameFixture(screens) {
    core::StartUp(game);
    s.loopControl = 3001;
  }
  void RunDayLoop() {
    Run([&] { core::DayLoop(game); });
  }
};

// The highlighted menu line of a screen (black on light grey at column 29), or 0.
inline int HighlightedLine(const pc::TextScreen& screen) {
  int found = 0;
  for (int line = 1; line <= 8; ++line) {
    const pc::Cell& cell = screen.At(8 + line, 29);
    if (cell.code == '*' && cell.Background() == 7 && cell.Foreground() == 0) found = line;
  }
  return found;
}

}  // namespace lt::testing

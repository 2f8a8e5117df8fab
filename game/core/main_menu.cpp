// The main menu's handlers. Each test of a chain is made on the value of its moment,
// so a handler that runs between two tests changes what the later ones see.
#include "game/core/main_menu.hpp"

#include "game/core/day_loop.hpp"
#include "game/core/game_over.hpp"

namespace lt::core {
namespace {

void Redraw(Game& g) { DrawMainMenu(g, static_cast<int>(g.s.choice)); }

}  // namespace

void OnUpKey(Game& g) {
  GameState& s = g.s;
  g.con.ArmTrap(kTrapSelect);
  DrawMainHeader(g);
  // Tested before highlight 1, which becomes 0 below and would otherwise match here as well.
  if (g.Test([&] { return s.highlight == 0; })) {
    g.Set(s.choice, 1);
    Redraw(g);
  }
  if (g.Test([&] { return s.highlight == 1; })) {
    g.Set(s.choice, 1);
    g.Set(s.highlight, 0);
    Redraw(g);
  }
  // Ascending k keeps one press to one match: highlight 5 becomes 4, which k = 6 to 8 no longer
  // meet.
  for (int k = 2; k <= 8; ++k) {
    if (g.Test([&] { return s.highlight == static_cast<float>(k); })) {
      g.Set(s.choice, k);
      g.Set(s.highlight, k - 1);
      Redraw(g);
    }
  }
}

void OnDownKey(Game& g) {
  GameState& s = g.s;
  g.con.ArmTrap(kTrapSelect);
  DrawMainHeader(g);
  if (g.Test([&] { return s.highlight >= 8; })) {
    g.Set(s.choice, 8);
    g.Set(s.highlight, 8);
    Redraw(g);
  }
  if (g.Test([&] { return s.highlight == 7; })) {
    g.Set(s.choice, 8);
    g.Set(s.highlight, 8);
    Redraw(g);
  }
  // Descending for the same reason: counting up, highlight 0 would climb to 7 in one press.
  for (int k = 6; k >= 0; --k) {
    if (g.Test([&] { return s.highlight == static_cast<float>(k); })) {
      g.Set(s.choice, k + 1);
      g.Set(s.highlight, k + 1);
      Redraw(g);
    }
  }
}

// Ends the loops through their own conditions: loopControl 2 stops MenuLoop, and day 600 is past
// DayLoop's limit of 45.
void OnQuitKey(Game& g) {
  g.Set(g.s.loopControl, 2);
  g.Set(g.s.choice, 8);
  g.Set(g.s.day, 600);
}

void OnSelectKey(Game& g) {
  GameState& s = g.s;
  g.con.ClearScreen();
  // MenuLoop finds 69 on its next pass, redraws the menu and arms the select trap again, which is
  // disarmed below.
  g.Set(s.redrawFlag, 69);
  g.con.DisarmTrap(kTrapSelect);
  if (g.Test([&] { return s.choice == 1; })) g.Set(s.pricesLocked, 1);
  const ScreenEntry screens[] = {g.screens.priceList, g.screens.buy,       g.screens.sell,
                                 g.screens.move,      g.screens.lunchLady, g.screens.piggyBank,
                                 g.screens.desk};
  // The choice is read anew for each k, so a screen that leaves a higher number in it starts that
  // screen too.
  for (int k = 1; k <= 7; ++k) {
    if (g.Test([&] { return s.choice == static_cast<float>(k); })) {
      screens[k - 1](g);
    }
  }
  if (g.Test([&] { return s.choice == 8; })) g.con.EndProgram();  // on the cleared screen
  if (g.Test([&] { return s.day > 45; })) ShowGameOver(g);
  // 0 matches no menu entry; MenuLoop's redraw sets the choice back to 1.
  g.Set(s.choice, 0);
}

}  // namespace lt::core

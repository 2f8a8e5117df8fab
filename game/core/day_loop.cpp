// The day loop, the menu loop and the main screen. The loops do no work of their own
// beyond drawing and re-binding keys; a pass in which no handler ran ends with the
// console's idle wait, so waiting at the menu costs nothing.
#include "game/core/day_loop.hpp"

#include <string>

#include "console/random.hpp"
#include "game/core/main_menu.hpp"

namespace lt::core {
namespace {

using console::Number;
using console::Tab;
using console::Text;

const std::string kBoxTop = "\xDA" + std::string(32, '\xC4') + "\xBF";
const std::string kBoxMiddle = "\xB3          Lockertrade           \xB3";
const std::string kBoxBottom = "\xC0" + std::string(32, '\xC4') + "\xD9";

struct MenuLine {
  int row;
  const char* plain;
  const char* highlighted;
};
constexpr MenuLine kMainMenu[] = {
    {9, "  1. Price List", "* 1. Price List"},
    {10, "  2. Buy", "* 2. Buy"},
    {11, "  3. Sell", "* 3. Sell"},
    {12, "  4. Move", "* 4. Move"},
    {13, "  5. Lunch Lady(loan shark)", "* 5. Lunch Lady(loan shark)"},
    {14, "  6. Penny Bank", "* 6. Penny Bank"},
    {15, "  7. Desk", "* 7. Desk"},
    {16, "  8. Quit", "* 8. Quit"},
};

// The two-character key definitions: flag byte 0, then the scan code.
constexpr std::string_view kQuitKey("\x00\x10", 2);
constexpr std::string_view kSelectKey("\x00\x39", 2);

// One pass of the day loop: prices, main screen, traps, then the menu loop.
void DayPass(Game& g) {
  GameState& s = g.s;
  if (g.Test([&] { return s.pricesLocked != 1; })) DrawPrices(g);
  DrawMainHeader(g);
  g.con.DefineKey(kTrapQuit, kQuitKey);
  g.con.DefineKey(kTrapSelect, kSelectKey);
  g.con.ArmTrap(kTrapSelect);
  g.con.ArmTrap(kTrapQuit);
  g.con.ArmTrap(kTrapUp);
  g.con.ArmTrap(kTrapDown);
  g.Set(s.highlight, 0);
  g.Set(s.choice, 1);
  DrawMainMenu(g, 1);
  MenuLoop(g);
}

}  // namespace

double DailyPrice(double random, int item) {
  const CatalogueEntry& entry = ItemCatalogue::Entry(item);
  return console::Floor(random * entry.range) + entry.base;
}

void DrawPrices(Game& g) {
  for (int i = 1; i <= kItems; ++i) {
    g.Let(g.s.prices[static_cast<std::size_t>(i)],
          [&] { return DailyPrice(static_cast<double>(g.con.NextRandom()), i); });
  }
}

void DrawMainHeader(Game& g) {
  g.con.ClearScreen();
  g.con.EndLine();
  g.con.EndLine();
  g.con.PrintLine({Tab(23), Text(kBoxTop)});
  g.con.PrintLine({Tab(23), Text(kBoxMiddle)});
  g.con.PrintLine({Tab(23), Text(kBoxBottom)});
  g.con.EndLine();
  g.con.SetColor(4, 0);
  g.con.PrintLine({Tab(36), Text("Day = "), Number(g.s.day)});
  g.con.SetColor(7, 0);
  g.con.EndLine();
}

void DrawMainMenu(Game& g, int highlighted) {
  for (int n = 1; n <= 8; ++n) {
    const MenuLine& line = kMainMenu[n - 1];
    g.con.Locate(line.row, 29);
    if (n == highlighted) {
      g.con.SetColor(0, 7);
      g.con.PrintLine({Text(line.highlighted)});
      g.con.SetColor(7, 0);
    } else {
      g.con.PrintLine({Text(line.plain)});
    }
  }
}

void MenuLoop(Game& g) {
  GameState& s = g.s;
  while (g.Test([&] { return s.loopControl != 2; })) {
    const std::uint64_t handlersBefore = g.con.HandlersRun();
    g.con.ClearKeyboardStates();
    g.con.BindTrap(kTrapQuit, Handler<OnQuitKey>(g, kQuitLabel));
    g.con.BindTrap(kTrapSelect, Handler<OnSelectKey>(g, kSelectLabel));
    if (g.Test([&] { return s.redrawFlag == 69; })) {
      g.Set(s.redrawFlag, 0);
      g.Set(s.choice, 1);
      g.con.ArmTrap(kTrapSelect);
      g.Set(s.highlight, 0);
      DrawMainHeader(g);
      DrawMainMenu(g, 1);
    }
    g.con.BindTrap(kTrapUp, Handler<OnUpKey>(g, kMenuUpLabel));
    g.con.BindTrap(kTrapDown, Handler<OnDownKey>(g, kMenuDownLabel));
    if (g.con.HandlersRun() == handlersBefore) g.con.IdleWait();
  }
}

void DayLoop(Game& g) {
  GameState& s = g.s;
  while (g.Test([&] { return s.day <= 45; })) {
    // With `choice` left at 8 by the highlight, the outer loop repeats until a
    // handler changes it; like every pass with no handler, that one waits for a key.
    const std::uint64_t outerBefore = g.con.HandlersRun();
    while (g.Test([&] { return s.choice != 8 && s.day <= 45; })) {
      const std::uint64_t handlersBefore = g.con.HandlersRun();
      DayPass(g);
      if (g.con.HandlersRun() == handlersBefore) g.con.IdleWait();
    }
    if (g.con.HandlersRun() == outerBefore) g.con.IdleWait();
  }
}

}  // namespace lt::core

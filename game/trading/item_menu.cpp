// The item menu of the buy and sell screens and the digit answers that name an
// item. The menu lines are the screens' own texts, in catalogue order.
#include "game/trading/item_menu.hpp"

#include <string_view>

namespace lt::trading {
namespace {

constexpr const char* kMenuLines[] = {
    "(1) Rolex",
    "(2) Gold Earrings",
    "(3) Stereo System",
    "(4) T.V.",
    "(5) Portable Cd Player",
    "(6) Miniuature T.V.",
    "(7) Spitwad Launcher",
    "(8) Return to Main Menu",
};
constexpr int kMenuColumn = 29;
constexpr std::string_view kDigits[core::kItems] = {"1", "2", "3", "4", "5", "6", "7"};

}  // namespace

void DrawItemMenu(core::Game& g) {
  g.con.ClearScreen();
  g.con.EmptyLines(6);
  for (const char* line : kMenuLines) {
    g.con.PrintLine({console::Tab(kMenuColumn), console::Text(line)});
  }
  g.con.EmptyLines(2);
}

bool TakeItemCode(core::Game& g, std::string& answer) {
  for (int item = 1; item <= core::kItems; ++item) {
    const std::string_view digit = kDigits[item - 1];
    if (g.Test([&] { return answer == digit; })) {
      g.Set(answer, core::ItemCatalogue::Entry(item).code);
      return true;
    }
  }
  return false;
}

}  // namespace lt::trading

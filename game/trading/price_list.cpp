// The price list, drawn top to bottom by line output in the colours in force. Its
// row counter is the shared loopControl, so a handler that changes the counter
// while the list is drawn changes which rows follow.
#include "game/trading/price_list.hpp"

namespace lt::trading {
namespace {

using console::Number;
using console::Tab;
using console::Text;
using console::TextAt;
using console::Using;

constexpr const char* kHeading = "Prices for ";
constexpr const char* kMoneyLabel = "Your money";
constexpr const char* kDayLabel = "Day = ";
constexpr const char* kPriceTemplate = "###,###.##";
constexpr const char* kMoneyTemplate = "$###,###,###.##";
constexpr const char* kContinue = "Press <ENTER> to continue";

// The row of the item loopControl names; after item 7 the money and day rows.
void PrintItemRow(core::Game& g) {
  g.con.Print({Tab(14), TextAt(core::ItemCatalogue::Names(), core::kItems + 1, g.s.loopControl)});
  g.con.PrintLine({Tab(60), Using(kPriceTemplate, core::Element(g.s.prices, g.s.loopControl))});
  if (g.Test([&] { return g.s.loopControl == 7; })) {
    g.con.PrintLine({Tab(14), Text(kMoneyLabel), Tab(55), Using(kMoneyTemplate, g.s.cash)});
    g.con.PrintLine({Tab(14), Text(kDayLabel), Number(g.s.day)});
  }
}

}  // namespace

void ShowPriceList(core::Game& g) {
  g.con.ClearScreen();
  g.con.EmptyLines(3);
  g.con.PrintLine({Tab(32), Text(kHeading), Text(g.s.location)});
  g.con.EmptyLines(2);
  g.CountIn(g.s.loopControl, 1, 7, [&] { PrintItemRow(g); });
  g.con.EndLine();
  g.con.WaitForEnter(kContinue, false);
  g.Set(g.s.choice, 0);
}

}  // namespace lt::trading

// The desk, drawn top to bottom by line output in the colours in force. Like the
// price list it counts its rows in the shared loopControl.
#include "game/trading/desk.hpp"

namespace lt::trading {
namespace {

using console::Tab;
using console::Text;
using console::TextAt;
using console::Using;

constexpr const char* kMoneyLabel = "Your money";
constexpr const char* kHeldTemplate = "######";
constexpr const char* kPaidTemplate = "#,###,###";
constexpr const char* kMoneyTemplate = "$###,###,###.##";
constexpr const char* kContinue = "Hit <ENTER> to continue";

// The row of the item loopControl names; after item 7 a blank row and the money.
void PrintItemRow(core::Game& g) {
  g.con.Print({Tab(10), TextAt(core::ItemCatalogue::Names(), core::kItems + 1, g.s.loopControl)});
  g.con.Print({Tab(35), Using(kHeldTemplate, core::Element(g.s.held, g.s.loopControl))});
  g.con.PrintLine({Tab(46), Using(kPaidTemplate, core::Element(g.s.paidPrice, g.s.loopControl))});
  if (g.Test([&] { return g.s.loopControl == 7; })) {
    g.con.EndLine();
    g.con.PrintLine({Tab(10), Text(kMoneyLabel), Tab(55), Using(kMoneyTemplate, g.s.cash)});
  }
}

}  // namespace

void ShowDesk(core::Game& g) {
  g.con.ClearScreen();
  g.con.EmptyLines(4);
  g.CountIn(g.s.loopControl, 1, 7, [&] { PrintItemRow(g); });
  g.con.EndLine();
  g.con.WaitForEnter(kContinue, false);
  g.Set(g.s.choice, 0);
}

}  // namespace lt::trading

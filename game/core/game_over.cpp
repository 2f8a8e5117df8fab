// The game-over screen: the cash (under the label of the net total), the debt, the
// savings, a rule and the net total worked out in two stored steps.
#include "game/core/game_over.hpp"

#include "console/text_value.hpp"

namespace lt::core {
namespace {

using console::Tab;
using console::Text;
using console::Using;

constexpr const char* kHeading = "Game Over";
constexpr const char* kCashLabel = "Your Net Total = ";
constexpr const char* kDebtLabel = "Money owed     = ";
constexpr const char* kBankLabel = "Money is bank  = ";
constexpr const char* kRule = "--------------";
constexpr const char* kLongTemplate = "###,###,###.##";
constexpr const char* kDebtTemplate = "###,###.##";
constexpr const char* kPrompt = "Hit <ENTER> to continue";

}  // namespace

void ShowGameOver(Game& g) {
  GameState& s = g.s;
  g.con.ClearScreen();
  const float centre =
      console::ToSingle((80.0 - static_cast<double>(console::TextLength(kHeading))) / 2);
  g.con.Locate(11, centre);
  g.con.SetColor(4, 0);
  g.con.PrintLine({Text(kHeading)});
  g.con.SetColor(7, 0);
  g.con.PrintLine({Tab(10), Text(kCashLabel), Using(kLongTemplate, s.cash)});
  g.con.PrintLine({Tab(10), Text(kDebtLabel), Tab(31), Using(kDebtTemplate, s.debt)});
  g.con.PrintLine({Tab(10), Text(kBankLabel), Using(kLongTemplate, s.bank)});
  g.Let(s.netTotal, [&] { return static_cast<double>(s.cash) - static_cast<double>(s.debt); });
  g.Let(s.netTotal, [&] { return static_cast<double>(s.netTotal) + static_cast<double>(s.bank); });
  g.con.PrintLine({Tab(27), Text(kRule)});
  g.con.PrintLine({Tab(27), Using(kLongTemplate, s.netTotal)});
  g.con.EndLine();
  g.con.WaitForEnter(kPrompt, true);
}

}  // namespace lt::core

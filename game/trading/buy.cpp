// The buy screen. An answer is accepted only as the exact text "1" to "8"; an
// accepted digit becomes the item's code and the item is known by that code from
// then on. paidPrice is recorded before the tests, so a refusal still changes it.
#include "game/trading/buy.hpp"

#include "console/text_value.hpp"
#include "game/trading/element_step.hpp"
#include "game/trading/item_menu.hpp"

namespace lt::trading {
namespace {

using console::Text;

constexpr const char* kItemPrompt = "What would you like to buy";
constexpr const char* kQuantityPrompt = "How many would you like";
constexpr const char* kNoSpace = "You can't do that, stupid!!!";
constexpr const char* kNoMoney = "You can't afford that, stupid!!!";
constexpr const char* kRefused = "Hit <ENTER> to continue";
constexpr const char* kBought = "Press <ENTER> to continue";
constexpr int kQuantityRow = 19;

// The cost of the chosen quantity: the exact product, never rounded to a single.
double Cost(const core::GameState& s) {
  return static_cast<double>(core::Element(s.prices, s.itemIndex).Get()) *
         static_cast<double>(s.quantity);
}

// Menu and answer until the answer names an item (true) or is "8" (false).
bool ChooseItem(core::Game& g) {
  for (;;) {
    DrawItemMenu(g);
    g.con.LineInput(kItemPrompt, true, g.s.buyAnswer);
    g.LetText(g.s.buyAnswer, [&] { return console::UpperCase(g.s.buyAnswer); });
    if (g.Test([&] { return g.s.buyAnswer == "8"; })) return false;
    if (TakeItemCode(g, g.s.buyAnswer)) return true;
  }
}

// The quantity, asked again on row 19 while it is below 1.
void AskQuantity(core::Game& g) {
  g.con.EndLine();
  do {
    g.con.Locate(kQuantityRow);
    g.con.LineInput(kQuantityPrompt, true, g.s.quantityText);
    g.Let(g.s.quantity, [&] { return console::TextValue(g.s.quantityText); });
  } while (g.Test([&] { return g.s.quantity < 1; }));
}

// The item known from its code, and today's price recorded for the desk.
void RecordPaidPrice(core::Game& g) {
  g.Let(g.s.itemIndex, [&] { return ItemOfCode(g.s.buyAnswer); });
  g.LetAt(
      g.s.paidPrice, [&] { return g.s.itemIndex; },
      [&] { return core::Element(g.s.prices, g.s.itemIndex).Get(); });
}

// The space test, then the money test, each with its message and Enter wait.
void TestLimits(core::Game& g) {
  if (g.Test([&] { return g.s.quantity > g.s.freeSpace; })) {
    g.con.PrintLine({Text(kNoSpace)});
    g.con.WaitForEnter(kRefused, false);
    g.con.ClearScreen();
  }
  if (g.Test([&] { return Cost(g.s) > static_cast<double>(g.s.cash); })) {
    g.con.PrintLine({Text(kNoMoney)});
    g.con.WaitForEnter(kRefused, false);
  }
}

// The purchase, when both limits allow it.
void Purchase(core::Game& g) {
  if (!g.Test([&] {
        return g.s.quantity <= g.s.freeSpace && Cost(g.s) <= static_cast<double>(g.s.cash);
      })) {
    return;
  }
  g.Set(g.s.saleOutcome, "Yes");
  g.Let(g.s.carried, [&] { return static_cast<double>(g.s.carried) + g.s.quantity; });
  g.Let(g.s.freeSpace, [&] { return static_cast<double>(g.s.freeSpace) - g.s.quantity; });
  g.Let(g.s.cash, [&] { return static_cast<double>(g.s.cash) - Cost(g.s); });
  AddToElement(
      g, g.s.held, [&] { return ItemOfCode(g.s.buyAnswer); }, [&] { return g.s.quantity; });
  g.con.WaitForEnter(kBought, false);
}

}  // namespace

void BuyGoods(core::Game& g) {
  g.Set(g.s.saleOutcome, "NO");
  while (g.Test([&] { return g.s.saleOutcome == "NO"; })) {
    if (!ChooseItem(g)) break;
    AskQuantity(g);
    RecordPaidPrice(g);
    TestLimits(g);
    Purchase(g);
  }
  g.Set(g.s.choice, 0);
}

}  // namespace lt::trading

// The sell screen. The answer is first judged by its value (8, 08 and 8.0 all
// return), then as exact text "1" to "7". The quantity has no lower bound and
// meets no space or money test: a negative sale adds units and takes money.
#include "game/trading/sell.hpp"

#include "console/text_value.hpp"
#include "game/trading/element_step.hpp"
#include "game/trading/item_menu.hpp"

namespace lt::trading {
namespace {

using console::Text;

constexpr const char* kItemPrompt = "What would you like to sell";
constexpr const char* kQuantityPrompt = "How many would you like to sell?";
constexpr const char* kTooMany = "You can't sell that many!!!";
constexpr const char* kNoStock = "You don't have any of these to sell!!!!";
constexpr const char* kContinue = "Hit <ENTER> to continue";

double AnswerValue(const core::GameState& s) { return console::TextValue(s.sellAnswer); }

// The item the answer's code names, read at the moment it is used.
double Item(const core::GameState& s) { return ItemOfCode(s.sellAnswer); }
float HeldOfItem(const core::GameState& s) { return s.held[core::Game::TablePosition(Item(s))]; }
float PriceOfItem(const core::GameState& s) { return s.prices[core::Game::TablePosition(Item(s))]; }

// Menu and answer until the answer's value lies above 0 and not above 8.
void AskItem(core::Game& g) {
  do {
    DrawItemMenu(g);
    g.con.LineInput(kItemPrompt, true, g.s.sellAnswer);
    g.LetText(g.s.sellAnswer, [&] { return console::UpperCase(g.s.sellAnswer); });
  } while (g.Test([&] { return AnswerValue(g.s) <= 0 || AnswerValue(g.s) > 8; }));
}

// A digit answer becomes its code; the item's recorded price is cleared.
void IdentifyItem(core::Game& g) {
  if (!TakeItemCode(g, g.s.sellAnswer)) return;
  g.Let(g.s.itemIndex, [&] { return Item(g.s); });
  g.LetAt(
      g.s.paidPrice, [&] { return g.s.itemIndex; }, [] { return 0.0; });
}

// The sale at today's price, in the order carried, freeSpace, cash, held.
void Sell(core::Game& g) {
  g.Let(g.s.carried, [&] { return static_cast<double>(g.s.carried) - g.s.quantity; });
  g.Let(g.s.freeSpace, [&] { return static_cast<double>(g.s.freeSpace) + g.s.quantity; });
  g.Let(g.s.cash, [&] {
    return static_cast<double>(g.s.cash) +
           static_cast<double>(PriceOfItem(g.s)) * static_cast<double>(g.s.quantity);
  });
  AddToElement(
      g, g.s.held, [&] { return Item(g.s); }, [&] { return -static_cast<double>(g.s.quantity); });
}

// With at least one unit held: the quantity, then the sale or the refusal.
void SellHeldItem(core::Game& g) {
  if (!g.Test([&] { return HeldOfItem(g.s) >= 1; })) {
    g.con.PrintLine({Text(kNoStock)});
    return;
  }
  g.con.LineInput(kQuantityPrompt, false, g.s.quantityText);
  g.Let(g.s.quantity, [&] { return console::TextValue(g.s.quantityText); });
  if (g.Test([&] { return g.s.quantity <= HeldOfItem(g.s); })) {
    Sell(g);
  } else {
    g.con.PrintLine({Text(kTooMany)});
  }
}

}  // namespace

void SellGoods(core::Game& g) {
  AskItem(g);
  if (g.Test([&] { return AnswerValue(g.s) == 8; })) {
    g.Set(g.s.choice, 0);
    return;
  }
  IdentifyItem(g);
  if (g.Test([&] { return Item(g.s) != 0; })) SellHeldItem(g);
  g.con.WaitForEnter(kContinue, false);
  g.Set(g.s.choice, 0);
}

}  // namespace lt::trading

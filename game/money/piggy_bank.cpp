// The piggy bank screen. Every answer is text turned into a number (12abc is 12, a
// word is 0). The menu is drawn again at once after each action, so the outcome
// lines are overwritten; the new balance shows on the next deposit or removal.
#include "game/money/piggy_bank.hpp"

#include <string>

#include "console/text_value.hpp"

namespace lt::money {
namespace {

using console::Number;
using console::Tab;
using console::Text;

// Corner, 31 line characters, corner: 33 columns, so at Tab(24) the box fills columns 24 to 56.
// The title in kBoxMiddle is padded to the same 31, and a new title needs new padding to keep the
// right wall in line.
const std::string kBoxTop = "\xDA" + std::string(31, '\xC4') + "\xBF";
const std::string kBoxMiddle = "\xB3           Piggy Bank          \xB3";
const std::string kBoxBottom = "\xC0" + std::string(31, '\xC4') + "\xD9";
constexpr const char* kChoicePrompt = "What is your choice? ";
constexpr const char* kBalance = "Money in the piggy is ";
constexpr const char* kDepositQuestion = "How much would you like to put in?";
constexpr const char* kNoCash = "You don't have that much to deposit!!!";
constexpr const char* kRemoveQuestion = "How much would you like to take out?";
constexpr const char* kNoSavings = "You don't have that much in the bank!!!";
constexpr const char* kOk = "OK";
constexpr const char* kNowHave = "You now have ";
constexpr const char* kInTheBank = " in the bank.";
constexpr const char* kContinue = "Hit <ENTER> to continue";

// Draws the menu and also reads the answer: the raw text lands in `moneyChoiceText`, which
// ShowPiggyBank turns into `choice` right after.
void DrawMenu(core::Game& g) {
  g.con.ClearScreen();
  g.con.EmptyLines(2);
  g.con.PrintLine({Tab(24), Text(kBoxTop)});
  g.con.PrintLine({Tab(24), Text(kBoxMiddle)});
  g.con.PrintLine({Tab(24), Text(kBoxBottom)});
  g.con.EmptyLines(2);
  g.con.PrintLine({Tab(38), Text("1. Deposit")});
  g.con.PrintLine({Tab(38), Text("2. Remove")});
  g.con.PrintLine({Tab(38), Text("3. Main Menu")});
  g.con.EmptyLines(1);
  g.con.Print({Tab(17)});
  g.con.LineInput(kChoicePrompt, false, g.s.moneyChoiceText);
}

// The balance on row 12 and the amount's question on row 14, at `column`.
void AskAmount(core::Game& g, int column, const char* question, std::string& answer) {
  g.con.ClearScreen();
  g.con.Locate(12);
  g.con.PrintLine({Tab(26), Text(kBalance), Number(g.s.bank)});
  g.con.EmptyLines(1);
  g.con.Print({Tab(column)});
  g.con.LineInput(question, false, answer);
}

// Moves money from cash to the bank. With 100 in cash and 20 in the bank, depositing 30 leaves 70
// and 50; an amount equal to the cash is still accepted and leaves 0.
void Deposit(core::Game& g) {
  core::GameState& s = g.s;
  AskAmount(g, 23, kDepositQuestion, s.depositText);
  g.Let(s.depositAmount, [&] { return console::TextValue(s.depositText); });
  if (g.Test([&] { return s.depositAmount > s.cash; })) g.con.PrintLine({Tab(21), Text(kNoCash)});
  if (g.Test([&] { return s.depositAmount <= s.cash; })) {
    g.con.PrintLine({Tab(38), Text(kOk)});
    g.Let(s.bank, [&] { return static_cast<double>(s.bank) + s.depositAmount; });
    g.Let(s.cash, [&] { return static_cast<double>(s.cash) - s.depositAmount; });
  }
}

// The mirror of Deposit, with the bank balance as the limit.
void Remove(core::Game& g) {
  core::GameState& s = g.s;
  AskAmount(g, 22, kRemoveQuestion, s.withdrawText);
  g.Let(s.withdrawAmount, [&] { return console::TextValue(s.withdrawText); });
  if (g.Test([&] { return s.withdrawAmount > s.bank; })) {
    g.con.PrintLine({Tab(21), Text(kNoSavings)});
  }
  if (g.Test([&] { return s.withdrawAmount <= s.bank; })) {
    g.con.PrintLine({Tab(39), Text(kOk)});
    g.Let(s.cash, [&] { return static_cast<double>(s.cash) + s.withdrawAmount; });
    g.Let(s.bank, [&] { return static_cast<double>(s.bank) - s.withdrawAmount; });
    // Printed after both updates, so this is the reduced balance: 50 less 20 shows 30.
    g.con.Print({Tab(5), Text(kNowHave), Number(s.bank)});
    g.con.PrintLine({Text(kInTheBank)});
  }
}

}  // namespace

void ShowPiggyBank(core::Game& g) {
  core::GameState& s = g.s;
  // The loop tests `choice` before the first menu is drawn, so a 3 left in it would skip the whole
  // screen.
  g.Set(s.choice, 0);
  while (g.Test([&] { return s.choice != 3; })) {
    DrawMenu(g);
    g.Let(s.choice, [&] { return console::TextValue(s.moneyChoiceText); });
    // An answer such as 4 matches neither test nor the loop's end, so the menu simply comes back.
    if (g.Test([&] { return s.choice == 1; })) Deposit(g);
    if (g.Test([&] { return s.choice == 2; })) Remove(g);
  }
  g.con.WaitForEnter(kContinue, false);
  // Clears the 3 that ended the loop, since `choice` is shared with the other screens.
  g.Set(s.choice, 0);
}

}  // namespace lt::money

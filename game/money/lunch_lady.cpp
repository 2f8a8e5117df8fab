// The Lunch Lady screen. The menu answer is text turned into a number; the amounts
// are number inputs, so an answer like 12abc is asked for again. The limits are
// compared exactly: a debt of 99999 and a loan of 10000 match neither of their tests.
#include "game/money/lunch_lady.hpp"

#include <string>

#include "console/text_value.hpp"

namespace lt::money {
namespace {

using console::Tab;
using console::Text;
using console::Using;

const std::string kBoxTop = "\xDA" + std::string(32, '\xC4') + "\xBF";
const std::string kBoxMiddle = "\xB3          Loan Shark            \xB3";
const std::string kBoxBottom = "\xC0" + std::string(32, '\xC4') + "\xD9";
constexpr const char* kChoicePrompt = "What is your choice? ";
constexpr const char* kYourDebt = "Your debt is ";
constexpr const char* kBorrowQuestion = "Lunch Lady:  'How much would you like to borrow?'";
constexpr const char* kOk = "OK";
constexpr const char* kCrazy = "Do you think I am crazy?";
constexpr const char* kTooMuch = "Lunch Lady: 'You have borrowed too much.'";
constexpr const char* kRepayMe = "Lunch Lady: 'Maybe you should repay me.'";
constexpr const char* kRepayIntro = "Lunch Lady: 'I didn't think you would ever repay me'";
constexpr const char* kRepayQuestion = "Lunch Lady: 'How much are you repaying?'";
constexpr const char* kNotThatMuch = "You don't have that much!!";
constexpr const char* kTooMuchBack = "Thanks, but thats a little too much.";
constexpr const char* kThanks = "Thanks!";
constexpr const char* kContinue = "Hit <ENTER> to continue";
constexpr float kDebtLimit = 99999;
constexpr float kLoanLimit = 10000;

void DrawMenu(core::Game& g) {
  g.con.ClearScreen();
  g.con.EmptyLines(2);
  g.con.PrintLine({Tab(23), Text(kBoxTop)});
  g.con.PrintLine({Tab(23), Text(kBoxMiddle)});
  g.con.PrintLine({Tab(23), Text(kBoxBottom)});
  g.con.EmptyLines(2);
  g.con.PrintLine({Tab(30), Text("1. Borrow")});
  g.con.PrintLine({Tab(30), Text("2. Repay")});
  g.con.PrintLine({Tab(30), Text("3. Main Menu")});
  g.con.EmptyLines(1);
  g.con.Print({Tab(8)});
  g.con.LineInput(kChoicePrompt, false, g.s.moneyChoiceText);
}

// One loan: granted below the loan limit, refused above it, ignored at it.
void Lend(core::Game& g) {
  core::GameState& s = g.s;
  g.con.ClearScreen();
  g.con.EmptyLines(4);
  g.con.PrintLine({Tab(28), Text(kYourDebt), Using("##,###.##", s.debt)});
  g.con.EmptyLines(1);
  g.con.Print({Tab(16), Text(kBorrowQuestion)});
  g.con.LineInput(" ", false, s.loanAmount);
  if (g.Test([&] { return s.loanAmount < kLoanLimit; })) {
    g.con.PrintLine({Tab(39), Text(kOk)});
    g.Let(s.cash, [&] { return static_cast<double>(s.cash) + s.loanAmount; });
    g.Let(s.debt, [&] { return static_cast<double>(s.debt) + s.loanAmount; });
  } else if (g.Test([&] { return s.loanAmount > kLoanLimit; })) {
    g.con.PrintLine({Tab(28), Text(kCrazy)});
  }
}

void RefuseLoan(core::Game& g) {
  g.con.ClearScreen();
  g.con.EmptyLines(5);
  g.con.PrintLine({Tab(20), Text(kTooMuch)});
  g.con.PrintLine({Tab(20), Text(kRepayMe)});
}

// Borrowing is offered below the debt limit and refused above it; at it, nothing shows.
void Borrow(core::Game& g) {
  if (g.Test([&] { return g.s.debt < kDebtLimit; })) {
    Lend(g);
  } else if (g.Test([&] { return g.s.debt > kDebtLimit; })) {
    RefuseLoan(g);
  }
}

// Two separate refusals, then the repayment when neither holds; all on the old values.
void Repay(core::Game& g) {
  core::GameState& s = g.s;
  g.con.ClearScreen();
  g.con.EmptyLines(6);
  g.con.PrintLine({Tab(14), Text(kRepayIntro)});
  g.con.Print({Tab(20)});
  g.con.LineInput(kRepayQuestion, false, s.repayAmount);
  if (g.Test([&] { return s.repayAmount > s.cash; })) {
    g.con.PrintLine({Tab(27), Text(kNotThatMuch)});
  }
  if (g.Test([&] { return s.repayAmount > s.debt; })) {
    g.con.PrintLine({Tab(22), Text(kTooMuchBack)});
  }
  if (g.Test([&] { return s.repayAmount <= s.cash && s.repayAmount <= s.debt; })) {
    g.con.PrintLine({Tab(37), Text(kThanks)});
    g.Let(s.cash, [&] { return static_cast<double>(s.cash) - s.repayAmount; });
    g.Let(s.debt, [&] { return static_cast<double>(s.debt) - s.repayAmount; });
  }
}

}  // namespace

void ShowLunchLady(core::Game& g) {
  core::GameState& s = g.s;
  g.Set(s.choice, 0);
  if (g.Test([&] { return s.choice == 3; })) {
    g.Set(s.choice, 0);
    return;
  }
  DrawMenu(g);
  g.Let(s.choice, [&] { return console::TextValue(s.moneyChoiceText); });
  if (g.Test([&] { return s.choice == 1; })) Borrow(g);
  if (g.Test([&] { return s.choice == 2; })) Repay(g);
  g.con.WaitForEnter(kContinue, false);
  g.Set(s.choice, 0);
}

}  // namespace lt::money

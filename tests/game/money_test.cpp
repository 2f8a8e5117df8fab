// The Lunch Lady and the piggy bank on the headless screen: the worked examples with
// their rows and columns, the exact limits, number inputs against text answers,
// rejected lines with "Redo from start", the menu answers, and handlers that change
// `choice` between the screen's tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/money/lunch_lady.hpp"
#include "game/money/piggy_bank.hpp"
#include "support/game_fixture.hpp"

namespace lt::money {
namespace {

using lt::testing::GameFixture;
namespace scan = pc::scan;

// The texts' lengths are counted by hand in the checks below. This one has 23 characters, hence
// the 80 - 23 blanks after it, and kChoicePrompt has 21, so from column 17 it ends in column 37
// and 80 - 37 blanks follow. A changed text needs its number changed too.
constexpr const char* kContinue = "Hit <ENTER> to continue";
constexpr const char* kRedo = "Redo from start";
constexpr const char* kChoicePrompt = "What is your choice? ";

// A text expected from a row and column on.
struct Placed {
  int row;
  int column;
  // Compared over its own length only, so a text that must be followed by blanks has to carry them
  // itself.
  std::string text;
};

// The code page 437 codes from a column on, so that each box character is told apart.
std::string CodesAt(const GameFixture& f, int row, int column, int length) {
  std::string codes;
  // The cast to char makes codes above 127 compare equal to literals such as '\xC4', whether char
  // is signed or not.
  for (int c = column; c < column + length; ++c) codes += static_cast<char>(f.CellAt(row, c).code);
  return codes;
}

// Each text at its place, "Hit <ENTER> to continue" alone on its row, nothing below.
void ExpectShown(const GameFixture& f, const std::vector<Placed>& shown, int continueRow,
                 const std::string& name) {
  // Above the continue row only the listed places are compared, so a case names just the lines it
  // is about. The continue row also acts as a line count: one message more or less would move it.
  for (const Placed& p : shown) {
    EXPECT_EQ(CodesAt(f, p.row, p.column, static_cast<int>(p.text.size())), p.text)
        << name << ": row " << p.row;
  }
  EXPECT_EQ(f.Row(continueRow), kContinue + std::string(80 - 23, ' ')) << name;
  // Blank rows here show that nothing from an earlier drawing was left behind. Row 25 is not
  // compared.
  for (int row = continueRow + 1; row <= 24; ++row) {
    EXPECT_EQ(f.Row(row), std::string(80, ' ')) << name << ": row " << row;
  }
}

// ---- Lunch Lady ----------------------------------------------------------------------

constexpr const char* kBorrowQuestion = "Lunch Lady:  'How much would you like to borrow?'";
// After a rejected line this whole question is printed again. Of the borrow question only the
// blank before the answer comes back, as the comma cases below show.
constexpr const char* kRepayQuestion = "Lunch Lady: 'How much are you repaying?'";
constexpr const char* kTooMuch = "Lunch Lady: 'You have borrowed too much.'";
constexpr const char* kRepayMe = "Lunch Lady: 'Maybe you should repay me.'";
constexpr const char* kNotThatMuch = "You don't have that much!!";
constexpr const char* kTooMuchBack = "Thanks, but thats a little too much.";

struct LoanCase {
  const char* name;
  float cash, debt;
  // The order is the menu answer, the amount if one is asked for, and an Enter for the continue
  // line, as in "1\r2500\r\r". A rejected amount needs one more line.
  const char* typed;  // every line, the final Enter included
  float cashAfter, debtAfter;
  std::vector<Placed> shown;
  int continueRow;
};

// Plays one visit on a fresh fixture, so no case sees the cash, debt or screen of the one before.
// Cash and debt are compared exactly, without a tolerance, which is why fractional expectations
// are written as float literals such as 19999.99f.
void RunLunchLady(const LoanCase& c) {
  GameFixture f;
  f.s.cash = c.cash;
  f.s.debt = c.debt;
  // Any value but 0 would do: the check for 0 afterwards then proves that the screen itself
  // cleared `choice`.
  f.s.choice = 5;
  f.term.Type(c.typed);
  f.Run([&] { ShowLunchLady(f.game); });
  // A failed ASSERT returns from this helper only, so the calling test still goes on to its next
  // case.
  ASSERT_FALSE(f.exhausted) << c.name << "\n" << f.exhaustedScreen;
  EXPECT_EQ(f.s.cash, c.cashAfter) << c.name;
  EXPECT_EQ(f.s.debt, c.debtAfter) << c.name;
  EXPECT_EQ(f.s.choice, 0) << c.name;
  ExpectShown(f, c.shown, c.continueRow, c.name);
}

// Both borrowing limits have three outcomes, since the exact value belongs to neither side. A loan
// of 9999.99 gets "OK" and 10000.01 a refusal, each on row 8 with the continue line on row 9;
// 10000 prints no answer, so the continue line moves up to row 8. A debt of 99998 may still borrow
// and 104998 is turned away, while exactly 99999 leaves the menu standing with the continue line
// on row 13.
TEST(LunchLady, BorrowingAndRepaying) {
  const std::string ok = kBorrowQuestion;
  // The two repayment checks are independent. Paying 200 with 100 in cash and a debt of 50 prints
  // both messages, on rows 9 and 10; when one check fails alone, its message takes row 9 and the
  // continue line row 10. Negative amounts pass and run backwards: a loan of -500 gives 10000 -
  // 500 = 9500 cash and 5000 - 500 = 4500 debt, and with 100 in cash it ends at -400.
  const LoanCase kCases[] = {
      {"borrow 2500 from the start values",
       10000,
       5000,
       "1\r2500\r\r",
       12500,
       7500,
       {{5, 28, "Your debt is  5,000.00"}, {7, 16, ok + " 2500"}, {8, 39, "OK"}},
       9},
      {"a loan of exactly 10000",
       10000,
       5000,
       "1\r10000\r\r",
       10000,
       5000,
       {{7, 16, ok + " 10000"}},
       8},
      {"a loan of 9999.99",
       10000,
       5000,
       "1\r9999.99\r\r",
       19999.99f,
       14999.99f,
       {{8, 39, "OK"}},
       9},
      {"a loan of 10000.01",
       10000,
       5000,
       "1\r10000.01\r\r",
       10000,
       5000,
       {{8, 28, "Do you think I am crazy?"}},
       9},
      {"a debt of 99998 takes one more loan",
       10000,
       99998,
       "1\r5000\r\r",
       15000,
       104998,
       {{5, 28, "Your debt is 99,998.00"}, {8, 39, "OK"}},
       9},
      {"a debt of exactly 99999",
       10000,
       99999,
       "1\r\r",
       10000,
       99999,
       {{8, 30, "1. Borrow"}, {12, 8, std::string(kChoicePrompt) + "1"}},
       13},
      {"a debt above 99999",
       10000,
       104998,
       "1\r\r",
       10000,
       104998,
       {{6, 20, kTooMuch}, {7, 20, kRepayMe}},
       8},
      {"a negative loan", 10000, 5000, "1\r-500\r\r", 9500, 4500, {{8, 39, "OK"}}, 9},
      {"a negative loan beyond the cash", 100, 5000, "1\r-500\r\r", -400, 4500, {{8, 39, "OK"}}, 9},
      {"a loan of 0", 10000, 5000, "1\r0\r\r", 10000, 5000, {{8, 39, "OK"}}, 9},
      {"repaying more than both",
       100,
       50,
       "2\r200\r\r",
       100,
       50,
       {{7, 14, "Lunch Lady: 'I didn't think you would ever repay me'"},
        {8, 20, std::string(kRepayQuestion) + "200"},
        {9, 27, kNotThatMuch},
        {10, 22, kTooMuchBack}},
       11},
      {"repaying more than the cash",
       100,
       5000,
       "2\r200\r\r",
       100,
       5000,
       {{9, 27, kNotThatMuch}},
       10},
      {"repaying more than the debt",
       10000,
       50,
       "2\r200\r\r",
       10000,
       50,
       {{9, 22, kTooMuchBack}},
       10},
      {"repaying exactly the debt", 10000, 5000, "2\r5000\r\r", 5000, 0, {{9, 37, "Thanks!"}}, 10},
      {"a negative repayment", 10000, 5000, "2\r-300\r\r", 10300, 5300, {{9, 37, "Thanks!"}}, 10},
  };
  for (const LoanCase& c : kCases) RunLunchLady(c);
}

// The menu answer is read as text and its leading number is used: "  2" repays and "1abc" borrows,
// while "two" and an empty line match no action. Nothing is rounded, so "1.5" is neither 1 nor 2.
// Answers that match no action end the visit with cash and debt untouched, and the menu does not
// come back.
TEST(LunchLady, MenuAnswersCountByTheirValue) {
  const std::string prompt = kChoicePrompt;
  // The frame is 34 columns wide: 32 line characters between two corners, matching the 10 + 10 +
  // 12 characters between the side bars of the title row.
  const std::string line(32, '\xC4');
  const LoanCase kCases[] = {
      {"3",
       10000,
       5000,
       "3\r\r",
       10000,
       5000,
       {{3, 23, "\xDA" + line + "\xBF"},
        {4, 23, "\xB3          Loan Shark            \xB3"},
        {5, 23, "\xC0" + line + "\xD9"},
        {8, 30, "1. Borrow"},
        {9, 30, "2. Repay"},
        {10, 30, "3. Main Menu"},
        {12, 8, prompt + "3"}},
       13},
      {"0", 10000, 5000, "0\r\r", 10000, 5000, {{12, 8, prompt + "0"}}, 13},
      {"empty", 10000, 5000, "\r\r", 10000, 5000, {{12, 8, prompt + " "}}, 13},
      {"7", 10000, 5000, "7\r\r", 10000, 5000, {{12, 8, prompt + "7"}}, 13},
      {"a word", 10000, 5000, "two\r\r", 10000, 5000, {{12, 8, prompt + "two"}}, 13},
      {"1.5", 10000, 5000, "1.5\r\r", 10000, 5000, {{12, 8, prompt + "1.5"}}, 13},
      {"2 after spaces repays", 10000, 5000, "  2\r100\r\r", 9900, 4900, {{9, 37, "Thanks!"}}, 10},
      {"1 and letters borrows", 10000, 5000, "1abc\r100\r\r", 10100, 5100, {{8, 39, "OK"}}, 9},
  };
  for (const LoanCase& c : kCases) RunLunchLady(c);
}

// Unlike the menu answer, an amount must be a number as a whole: "12abc" is refused here although
// "1abc" is accepted as a choice.
TEST(LunchLady, AmountsAreNumberInputsAskedForAgain) {
  const std::string borrow = kBorrowQuestion;
  const std::string repay = kRepayQuestion;
  // A rejected line costs three rows: a blank one, the redo message and the new input. "OK"
  // therefore moves from row 8 to 11 and the continue line from 9 to 12; for a repayment "Thanks!"
  // moves from row 9 to 12.
  const LoanCase kCases[] = {
      {"a borrow with a comma",
       10000,
       5000,
       "1\r1,000\r1000\r\r",
       11000,
       6000,
       {{7, 16, borrow + " 1,000"},
        {8, 1, std::string(80, ' ')},
        {9, 1, kRedo},
        {10, 1, " 1000"},
        {11, 39, "OK"}},
       12},
      {"a borrow of 12abc",
       10000,
       5000,
       "1\r12abc\r12\r\r",
       10012,
       5012,
       {{9, 1, kRedo}, {10, 1, " 12"}, {11, 39, "OK"}},
       12},
      {"a repayment with a comma",
       10000,
       5000,
       "2\r1,000\r1000\r\r",
       9000,
       4000,
       {{8, 20, repay + "1,000"}, {10, 1, kRedo}, {11, 1, repay + "1000"}, {12, 37, "Thanks!"}},
       13},
  };
  for (const LoanCase& c : kCases) RunLunchLady(c);
}

// A test handler in place of a cursor key that changes `choice`.
void SetChoiceToThree(core::Game& g) { g.Set(g.s.choice, 3); }

// Call this before Run, once per fixture, since the trap belongs to that fixture's console. Trap 1
// is the one that answers to F1.
void SetUpChoiceKey(GameFixture& f) {
  f.console.BindTrap(1, core::Handler<SetChoiceToThree>(f.game));
  f.console.ArmTrap(1);
}

TEST(LunchLady, AChoiceOf3SetBeforeTheFirstTestLeavesAtOnce) {
  GameFixture f;
  SetUpChoiceKey(f);
  // Binding and arming the trap count as steps as well, so the base is read after them.
  const std::uint64_t start = f.term.Steps();
  f.term.AtStep(start + 2, {pc::Press(scan::kF1)});  // the test after `choice` := 0
  // No keys are typed for the screen, so a run that is not exhausted proves that it left without
  // asking for input, not even for the continue line. The handler acts before the test is
  // evaluated, so the test already sees 3.
  f.Run([&] { ShowLunchLady(f.game); });
  ASSERT_FALSE(f.exhausted) << f.exhaustedScreen;
  EXPECT_EQ(f.s.choice, 0);
  // Equal to a new screen: the menu was never drawn.
  EXPECT_EQ(f.console.Screen().Dump(), pc::TextScreen().Dump());
}

// ---- Piggy bank ----------------------------------------------------------------------

constexpr const char* kDepositQuestion = "How much would you like to put in?";
constexpr const char* kRemoveQuestion = "How much would you like to take out?";

// Meant for probes, while the menu waits for its answer. Comparing row 12 as a whole also shows
// that no earlier answer is left after the prompt.
void DrawsTheMenu(const GameFixture& f) {
  const std::string line(31, '\xC4');
  EXPECT_EQ(CodesAt(f, 3, 24, 33), "\xDA" + line + "\xBF");
  EXPECT_EQ(CodesAt(f, 4, 24, 33), "\xB3           Piggy Bank          \xB3");
  EXPECT_EQ(CodesAt(f, 5, 24, 33), "\xC0" + line + "\xD9");
  EXPECT_EQ(f.At(8, 38, 10), "1. Deposit");
  EXPECT_EQ(f.At(9, 38, 9), "2. Remove");
  EXPECT_EQ(f.At(10, 38, 12), "3. Main Menu");
  EXPECT_EQ(f.Row(12), std::string(16, ' ') + kChoicePrompt + std::string(80 - 37, ' '));
}

// One action, then the test key pressed while its amount is typed: `choice` becomes 3
// at the step after the line input, so the loop ends with the outcome still shown.
TEST(PiggyBank, DepositsAndRemovalsWithTheirOutcomeLines) {
  struct Case {
    const char* name;
    float cash, bank;
    const char* choice;
    const char* amount;
    float cashAfter, bankAfter;
    std::vector<Placed> shown;
    int continueRow;
  };
  const std::string in = kDepositQuestion;
  const std::string out = kRemoveQuestion;
  const char* noCash = "You don't have that much to deposit!!!";
  const char* noSavings = "You don't have that much in the bank!!!";
  // The amount is text whose leading number counts, so "12abc" moves 12 and "lots" moves 0 and
  // still gets "OK". The whole cash or balance may be moved, but one cent more is refused. A
  // negative amount goes the other way: depositing -300 gives 10300 in cash and -300 in the bank.
  // A successful removal prints a second line with the new balance, which puts its continue line
  // on row 17 instead of 16.
  const Case kCases[] = {
      {"deposit 2500 from the start values",
       10000,
       0,
       "1",
       "2500",
       7500,
       2500,
       {{12, 26, "Money in the piggy is  0 "}, {14, 23, in + "2500"}, {15, 38, "OK"}},
       16},
      {"deposit all the cash", 10000, 0, "1", "10000", 0, 10000, {{15, 38, "OK"}}, 16},
      {"deposit one cent more", 10000, 0, "1", "10000.01", 10000, 0, {{15, 21, noCash}}, 16},
      {"deposit 12abc", 10000, 0, "1", "12abc", 9988, 12, {{15, 38, "OK"}}, 16},
      {"deposit a word", 10000, 0, "1", "lots", 10000, 0, {{15, 38, "OK"}}, 16},
      {"a negative deposit", 10000, 0, "1", "-300", 10300, -300, {{15, 38, "OK"}}, 16},
      {"remove the whole balance",
       7500,
       2500,
       "2",
       "2500",
       10000,
       0,
       {{12, 26, "Money in the piggy is  2500 "},
        {14, 22, out + "2500"},
        {15, 39, "OK"},
        {16, 5, "You now have  0  in the bank."}},
       17},
      {"remove more than the balance",
       7500,
       2500,
       "2",
       "2500.01",
       7500,
       2500,
       {{15, 21, noSavings}},
       16},
      {"remove 12abc",
       7500,
       2500,
       "2",
       "12abc",
       7512,
       2488,
       {{16, 5, "You now have  2488  in the bank."}},
       17},
      {"a negative removal",
       7500,
       2500,
       "2",
       "-100",
       7400,
       2600,
       {{16, 5, "You now have  2600  in the bank."}},
       17},
  };
  for (const Case& c : kCases) {
    GameFixture f;
    SetUpChoiceKey(f);
    f.s.cash = c.cash;
    f.s.bank = c.bank;
    // F1 comes before the Enter that ends the amount, so it is already waiting when the line input
    // finishes. The last Enter answers the continue line.
    f.term.Type(std::string(c.choice) + "\r").Type(c.amount).Press(scan::kF1).Type("\r\r");
    f.Run([&] { ShowPiggyBank(f.game); });
    ASSERT_FALSE(f.exhausted) << c.name << "\n" << f.exhaustedScreen;
    EXPECT_EQ(f.s.cash, c.cashAfter) << c.name;
    EXPECT_EQ(f.s.bank, c.bankAfter) << c.name;
    EXPECT_EQ(f.s.choice, 0) << c.name;
    ExpectShown(f, c.shown, c.continueRow, c.name);
  }
}

// Here too the value decides: "3.0" and "3abc" leave, and "2.5" is not rounded up to 3. Unlike at
// the Lunch Lady, other answers bring the menu back.
TEST(PiggyBank, OnlyAnAnswerOf3LeavesTheMenu) {
  struct Case {
    const char* answer;
    bool leaves;
  };
  const Case kCases[] = {{"3", true},  {"3.0", true}, {"3abc", true},  {"0", false},
                         {"4", false}, {"", false},   {"word", false}, {"2.5", false}};
  for (const Case& c : kCases) {
    GameFixture f;
    f.s.cash = 10000;
    f.s.bank = 50;
    f.term.Type(std::string(c.answer) + "\r");
    if (!c.leaves) {
      f.term.Probe([&] { DrawsTheMenu(f); });  // drawn again with no pause or message
      f.term.Type("3\r");
    }
    f.term.Type("\r");
    f.Run([&] { ShowPiggyBank(f.game); });
    ASSERT_FALSE(f.exhausted) << c.answer << "\n" << f.exhaustedScreen;
    EXPECT_EQ(f.s.cash, 10000) << c.answer;
    EXPECT_EQ(f.s.bank, 50) << c.answer;
    EXPECT_EQ(f.s.choice, 0) << c.answer;
    // The last drawing of the menu holds the answer that left it, which is the extra "3" when the
    // first answer did not.
    const std::string answer = c.leaves ? c.answer : "3";
    ExpectShown(f, {{12, 17, kChoicePrompt + answer}}, 13, c.answer);
  }
}

// The balance goes 0, 2500, 2000, 2100 and the cash 10000, 7500, 8000, 7900. No Enter is typed
// between the actions, because the menu returns without a pause. The probes read each balance
// before the next amount is typed.
TEST(PiggyBank, SeveralActionsInARowShowTheNewBalanceNextTime) {
  GameFixture f;
  f.s.cash = 10000;
  f.s.bank = 0;
  f.term.Type("1\r2500\r");
  f.term.Probe([&] { DrawsTheMenu(f); });
  f.term.Type("2\r");
  f.term.Probe([&] { EXPECT_EQ(f.At(12, 26, 28), "Money in the piggy is  2500 "); });
  f.term.Type("500\r1\r");
  f.term.Probe([&] { EXPECT_EQ(f.At(12, 26, 28), "Money in the piggy is  2000 "); });
  f.term.Type("100\r3\r\r");
  f.Run([&] { ShowPiggyBank(f.game); });
  ASSERT_FALSE(f.exhausted) << f.exhaustedScreen;
  EXPECT_EQ(f.s.cash, 7900);
  EXPECT_EQ(f.s.bank, 2100);
  ExpectShown(f, {{12, 17, std::string(kChoicePrompt) + "3"}}, 13, "after three actions");
}

TEST(PiggyBank, AnAmountWithACommaIsAskedForAgain) {
  GameFixture f;
  f.s.cash = 10000;
  f.term.Type("1\r1,000\r");
  // This has to be looked at in mid-run, because the menu drawn after the deposit clears these
  // rows. The amount takes letters but not a comma, and the question is repeated from column 1
  // instead of 23.
  f.term.Probe([&] {
    EXPECT_EQ(f.At(14, 23, 39), std::string(kDepositQuestion) + "1,000");
    EXPECT_EQ(f.Row(15), std::string(80, ' '));
    EXPECT_EQ(f.At(16, 1, 15), kRedo);
    EXPECT_EQ(f.At(17, 1, 35), std::string(kDepositQuestion) + " ");
  });
  f.term.Type("1000\r3\r\r");
  f.Run([&] { ShowPiggyBank(f.game); });
  ASSERT_FALSE(f.exhausted) << f.exhaustedScreen;
  EXPECT_EQ(f.s.cash, 9000);
  EXPECT_EQ(f.s.bank, 1000);
}

}  // namespace
}  // namespace lt::money

// The buy screen on the headless screen: which answers name an item, the quantity
// asked again on row 19, the two refusals with their rows, the limits met exactly,
// the cost compared unrounded, and the one purchase a visit allows.
#include "game/trading/buy.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/trading_rows.hpp"

namespace lt::trading {
namespace {

using lt::testing::GameFixture;
using testing::ExpectedRow;
using testing::ExpectRows;
using testing::RowOf;

// The trailing space is part of the prompt: 28 characters from column 1 leave the cursor in column
// 29, which ExpectMenuWaiting checks.
constexpr const char* kItemPrompt = "What would you like to buy? ";
constexpr const char* kNoSpace = "You can't do that, stupid!!!";
constexpr const char* kNoMoney = "You can't afford that, stupid!!!";
// Refusals wait behind this wording, while a completed purchase waits behind kPressEnter, so the
// two texts also tell the outcomes apart.
constexpr const char* kHitEnter = "Hit <ENTER> to continue";
constexpr const char* kPressEnter = "Press <ENTER> to continue";

// Indexed by the digit typed at the menu, so entry 0 is a filler and the loops start at 1. Most
// tests buy item 7 at 4000, where two units take 8000 of the 10000 in cash.
constexpr float kPrices[] = {0, 200000, 140000, 80000, 40000, 16000, 9000, 4000};

// Sets the starting point that ExpectNothingBought compares against, so the cash, free space and
// carried figures must change in both places. Free space and carried add up to 100, and tests that
// override one set the other to match.
void SetUpVisit(GameFixture& f) {
  f.s.cash = 10000;
  f.s.freeSpace = 100;
  f.s.carried = 0;
  for (int i = 1; i <= core::kItems; ++i) f.s.prices[static_cast<std::size_t>(i)] = kPrices[i];
  f.s.itemIndex = 0;
  f.s.saleOutcome = "Yes";  // left by an earlier visit
  // Starts at a value other than 0, so that finding 0 afterwards proves the visit reset it.
  f.s.choice = 2;
}

// The item menu stands on rows 7 to 14 and the item prompt waits on row 17.
void ExpectMenuWaiting(const GameFixture& f) {
  EXPECT_EQ(f.Row(7), RowOf({{29, "(1) Rolex"}}));
  EXPECT_EQ(f.Row(14), RowOf({{29, "(8) Return to Main Menu"}}));
  EXPECT_EQ(f.Row(17), RowOf({{1, kItemPrompt}}));
  EXPECT_EQ(f.console.Screen().CursorRow(), 17);
  EXPECT_EQ(f.console.Screen().CursorColumn(), 29);
}

// SetUpVisit does not touch the held amounts, so the zeros expected here come from the fixture's
// own starting state.
void ExpectNothingBought(const GameFixture& f) {
  EXPECT_EQ(f.s.cash, 10000);
  EXPECT_EQ(f.s.freeSpace, 100);
  EXPECT_EQ(f.s.carried, 0);
  for (int i = 1; i <= core::kItems; ++i) EXPECT_EQ(f.s.held[static_cast<std::size_t>(i)], 0);
}

// The script has three answers: item 7, quantity 2, and a line for the Enter wait. Text typed at
// that wait is echoed right behind the 25-character prompt, hence "done" in column 26.
TEST(BuyTest, DrawsTheMenuAndAPurchaseRowByRow) {
  GameFixture f;
  SetUpVisit(f);
  f.term.Type("7\r2\rdone\r");
  f.Run([&] { BuyGoods(f.game); });
  ASSERT_FALSE(f.exhausted) << f.exhaustedScreen;
  ExpectRows(f,
             {{7, RowOf({{29, "(1) Rolex"}})},
              {8, RowOf({{29, "(2) Gold Earrings"}})},
              {9, RowOf({{29, "(3) Stereo System"}})},
              {10, RowOf({{29, "(4) T.V."}})},
              {11, RowOf({{29, "(5) Portable Cd Player"}})},
              {12, RowOf({{29, "(6) Miniuature T.V."}})},
              {13, RowOf({{29, "(7) Spitwad Launcher"}})},
              {14, RowOf({{29, "(8) Return to Main Menu"}})},
              {17, RowOf({{1, "What would you like to buy? 7"}})},
              {19, RowOf({{1, "How many would you like? 2"}})},
              {20, RowOf({{1, "Press <ENTER> to continue"}, {26, "done"}})}},
             {1, 2, 3, 4, 5, 6, 15, 16, 18, 21});
  // The value was already "Yes" before the visit, so this shows no more than that a purchase does
  // not end with "NO".
  EXPECT_EQ(f.s.saleOutcome, "Yes");
  // The typed "7" has been replaced by the item's letters, whereas an answer of "8" stays as
  // typed.
  EXPECT_EQ(f.s.buyAnswer, "SL");
  EXPECT_EQ(f.s.itemIndex, 7);
  EXPECT_EQ(f.s.quantityText, "2");
  EXPECT_EQ(f.s.cash, 2000);
  EXPECT_EQ(f.s.held[7], 2);
  EXPECT_EQ(f.s.paidPrice[7], 4000);
  EXPECT_EQ(f.s.choice, 0);
}

// Answers are matched as text, not as numbers: "08" and "8.0" both equal eight, yet they bring the
// menu back instead of leaving.
TEST(BuyTest, OnlyTheExactDigitsNameAnItemAndEightReturnsAtOnce) {
  // Every answer here but "8" brings the menu back; the script then answers 8.
  const char* const kRedrawn[] = {"08", "8.0", "9", "0", "", "RX", "rx", "1.5", "12", "-1"};
  for (const char* answer : kRedrawn) {
    GameFixture f;
    SetUpVisit(f);
    f.term.Type(std::string(answer) + "\r");
    // Runs between the refused answer and the "8". The whole of row 17 is compared, so the refused
    // answer must be gone from the screen as well.
    f.term.Probe([&] { ExpectMenuWaiting(f); });
    f.term.Type("8\r");
    f.Run([&] { BuyGoods(f.game); });
    ASSERT_FALSE(f.exhausted) << answer;
    EXPECT_EQ(f.s.buyAnswer, "8") << answer;
    EXPECT_EQ(f.s.itemIndex, 0) << answer;
    EXPECT_EQ(f.s.saleOutcome, "NO") << answer;
    EXPECT_EQ(f.s.choice, 0) << answer;
    ExpectNothingBought(f);
  }
  GameFixture f;  // "8" first: no quantity, no Enter wait
  SetUpVisit(f);
  f.term.Type("8\r");
  f.Run([&] { BuyGoods(f.game); });
  ASSERT_FALSE(f.exhausted);
  EXPECT_EQ(f.s.choice, 0);
  EXPECT_EQ(f.s.saleOutcome, "NO");
  ExpectRows(f, {{17, RowOf({{1, "What would you like to buy? 8"}})}}, {18, 19, 20});
}

// Text without a number counts as below one, and 0.99 is not rounded up. The leftovers on the row
// do not reach the input: after "0.99" the row reads 2.99, but the quantity taken is 2.
TEST(BuyTest, AQuantityBelowOneIsAskedAgainOnRowNineteen) {
  struct Case {
    const char* first;
    const char* row19;  // the second prompt overwrites the first answer only partly
  };
  const Case kCases[] = {
      {"abc", "How many would you like? 2bc"},
      {"0", "How many would you like? 2"},
      {"-3", "How many would you like? 23"},
      {"0.99", "How many would you like? 2.99"},
  };
  for (const Case& c : kCases) {
    GameFixture f;
    SetUpVisit(f);
    f.term.Type("7\r" + std::string(c.first) + "\r2\r\r");
    f.Run([&] { BuyGoods(f.game); });
    ASSERT_FALSE(f.exhausted) << c.first;
    ExpectRows(f, {{19, RowOf({{1, c.row19}})}, {20, RowOf({{1, kPressEnter}})}}, {18, 21});
    EXPECT_EQ(f.s.quantity, 2) << c.first;
    EXPECT_EQ(f.s.held[7], 2) << c.first;
    EXPECT_EQ(f.s.cash, 2000) << c.first;
  }
}

// Unlike a quantity below one, which is asked again on row 19, this answer is turned down by the
// input routine itself. It prints its message and repeats the prompt further down, so the Enter
// prompt lands on row 23 instead of 20.
TEST(BuyTest, AQuantityWithACommaIsRedoneInsideTheLineInput) {
  GameFixture f;
  SetUpVisit(f);
  f.term.Type("7\r1,000\r2\r\r");
  f.Run([&] { BuyGoods(f.game); });
  ASSERT_FALSE(f.exhausted);
  ExpectRows(f,
             {{19, RowOf({{1, "How many would you like? 1,000"}})},
              {21, RowOf({{1, "Redo from start"}})},
              {22, RowOf({{1, "How many would you like? 2"}})},
              {23, RowOf({{1, kPressEnter}})}},
             {18, 20});
  EXPECT_EQ(f.s.held[7], 2);
}

// Equality is enough for both limits: 5 units fit into 5 free, and 5 * 4000 uses up 20000 exactly.
// Fractions are kept, as 1.5 * 9000 = 13500 leaves 0.25 of 13500.25. All these values are exact in
// single precision, so plain equality works.
TEST(BuyTest, PurchasesAtTheLimitsAndWithFractions) {
  struct Case {
    const char* name;
    float freeSpace;
    float cash;
    const char* answer;
    const char* quantity;
    float heldAfter;
    float freeSpaceAfter;
    float cashAfter;
  };
  const Case kCases[] = {
      {"exactly the free space", 5, 30000, "7", "5", 5, 0, 10000},
      {"exactly all the money", 100, 20000, "7", "5", 5, 95, 0},
      {"two and a half units", 100, 10000, "7", "2.5", 2.5f, 97.5f, 0},
      {"a quarter dollar left", 100, 13500.25f, "6", "1.5", 1.5f, 98.5f, 0.25f},
  };
  for (const Case& c : kCases) {
    GameFixture f;
    SetUpVisit(f);
    f.s.freeSpace = c.freeSpace;
    f.s.carried = 100 - c.freeSpace;
    f.s.cash = c.cash;
    f.term.Type(std::string(c.answer) + "\r" + c.quantity + "\r\r");
    f.Run([&] { BuyGoods(f.game); });  // one purchase ends the visit: no more script
    ASSERT_FALSE(f.exhausted) << c.name;
    const auto item = static_cast<std::size_t>(std::stoi(c.answer));
    EXPECT_EQ(f.s.held[item], c.heldAfter) << c.name;
    EXPECT_EQ(f.s.freeSpace, c.freeSpaceAfter) << c.name;
    EXPECT_EQ(f.s.carried, 100 - c.freeSpaceAfter) << c.name;
    EXPECT_EQ(f.s.cash, c.cashAfter) << c.name;
    EXPECT_EQ(f.s.saleOutcome, "Yes") << c.name;
    EXPECT_EQ(f.Row(20), RowOf({{1, kPressEnter}})) << c.name;
  }
}

// Space is checked before money, and the second check still runs after the first fails. In "both",
// 4 units exceed 3 free and cost 16000 against 10000, so two messages appear, each with its own
// Enter wait.
TEST(BuyTest, RefusalsShowTheirMessagesAndBringTheMenuBack) {
  struct Case {
    const char* name;
    float freeSpace;
    float cash;
    float price7;
    const char* quantity;
    std::vector<std::vector<ExpectedRow>> waits;  // the screen at each Enter wait
  };
  const std::vector<ExpectedRow> kSpaceOnRow20 = {{20, RowOf({{1, kNoSpace}})},
                                                  {21, RowOf({{1, kHitEnter}})}};
  const std::vector<ExpectedRow> kMoneyOnRow20 = {{20, RowOf({{1, kNoMoney}})},
                                                  {21, RowOf({{1, kHitEnter}})}};
  // Blank rows 7, 20 and 21 show that the menu and the space message were cleared before the money
  // message was drawn at the top.
  const std::vector<ExpectedRow> kMoneyOnClearedScreen = {{1, RowOf({{1, kNoMoney}})},
                                                          {2, RowOf({{1, kHitEnter}})},
                                                          {7, RowOf({})},
                                                          {20, RowOf({})},
                                                          {21, RowOf({})}};
  const Case kCases[] = {
      {"space only", 3, 20000, 4000, "4", {kSpaceOnRow20}},
      {"money only", 100, 3999, 4000, "1", {kMoneyOnRow20}},
      {"both", 3, 10000, 4000, "4", {kSpaceOnRow20, kMoneyOnClearedScreen}},
      // 2200 * (1 + 2^-23) lies above the cash, although as a single it would equal it
      {"cost above the cash only unrounded",
       100,
       2200.000244140625f,
       2200,
       "1.00000012",
       {kMoneyOnRow20}},
  };
  // In the unrounded case the cost is about 0.00026 above 2200 and the cash about 0.00024 above
  // it, the next single after 2200. Rounding the product to single before comparing would let the
  // purchase through.
  for (const Case& c : kCases) {
    GameFixture f;
    SetUpVisit(f);
    f.s.freeSpace = c.freeSpace;
    f.s.carried = 100 - c.freeSpace;
    f.s.cash = c.cash;
    f.s.prices[7] = c.price7;
    // A marker that differs from both prices used in the cases, so the later check proves the
    // field was written during the visit.
    f.s.paidPrice[7] = 1;
    f.term.Type("7\r" + std::string(c.quantity) + "\r");
    for (const auto& rows : c.waits) {
      // The probe runs later, inside f.Run, so the reference must outlive this loop. It does,
      // because the rows belong to kCases.
      f.term.Probe([&f, &rows] { ExpectRows(f, rows); });
      f.term.Type("\r");
    }
    f.term.Probe([&] { ExpectMenuWaiting(f); });
    f.term.Type("8\r");
    f.Run([&] { BuyGoods(f.game); });
    ASSERT_FALSE(f.exhausted) << c.name << f.exhaustedScreen;
    // Without this, a visit that ended early would leave probes unrun and their row checks
    // silently skipped.
    EXPECT_TRUE(f.term.ScriptDone()) << c.name;
    EXPECT_EQ(f.s.paidPrice[7], c.price7) << c.name;  // recorded although nothing was bought
    // Leaving with "8" does not clear the item chosen before the refusal.
    EXPECT_EQ(f.s.itemIndex, 7) << c.name;
    EXPECT_EQ(f.s.cash, c.cash) << c.name;
    EXPECT_EQ(f.s.freeSpace, c.freeSpace) << c.name;
    EXPECT_EQ(f.s.held[7], 0) << c.name;
    EXPECT_EQ(f.s.saleOutcome, "NO") << c.name;
    EXPECT_EQ(f.s.choice, 0) << c.name;
  }
}

}  // namespace
}  // namespace lt::trading

// The sell screen on the headless screen: the answer judged by its value first and
// as exact text after, the stock test, the quantity with its outcomes (a negative
// one included), the rows each outcome takes, and paidPrice cleared on every try.
#include "game/trading/sell.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/game/trading_rows.hpp"

namespace lt::trading {
namespace {

using lt::testing::GameFixture;
using testing::ExpectRows;
using testing::RowOf;

constexpr const char* kItemPrompt = "What would you like to sell? ";
constexpr const char* kTooMany = "You can't sell that many!!!";
constexpr const char* kNoStock = "You don't have any of these to sell!!!!";
constexpr const char* kHitEnter = "Hit <ENTER> to continue";

// Item 4 (T.V.) sells at 2500 today; 3 units held, 40 carried in all.
void SetUpVisit(GameFixture& f) {
  // The numbers agree with each other: 10 + 3 + 27 units held make the 40 carried, and 60 free
  // make 100 in all. Slot 0 is unused, and paidPrice holds its own index so that a cleared or
  // swapped slot shows up.
  f.s.cash = 10000;
  f.s.freeSpace = 60;
  f.s.carried = 40;
  f.s.held = {0, 10, 0, 0, 3, 0, 0, 27};
  f.s.prices = {0, 200000, 140000, 80000, 2500, 16000, 9000, 2000};
  f.s.paidPrice = {0, 1, 2, 3, 4, 5, 6, 7};
  f.s.itemIndex = 0;
  f.s.choice = 3;
}

// Repeats the start values of SetUpVisit, so the two must be changed together.
void ExpectUnchanged(const GameFixture& f, const char* label) {
  EXPECT_EQ(f.s.cash, 10000) << label;
  EXPECT_EQ(f.s.freeSpace, 60) << label;
  EXPECT_EQ(f.s.carried, 40) << label;
  EXPECT_EQ(f.s.held[4], 3) << label;
}

TEST(SellTest, AnAnswerIsJudgedByItsValueBeforeItsText) {
  struct Case {
    const char* answer;
    // The value 8 returns at once. Values such as 0, -4, 8.5 or 9 bring the menu back. A value
    // from 1 to below 8 passes that first check, but the text must then match exactly, so "04" and
    // "4x" name no item although their value is 4.
    enum { kReturns, kMenuAgain, kNamesNoItem } outcome;
  };
  const Case kCases[] = {
      {"8", Case::kReturns},        {"08", Case::kReturns},     {"8.0", Case::kReturns},
      {"9", Case::kMenuAgain},      {"0", Case::kMenuAgain},    {"", Case::kMenuAgain},
      {"RX", Case::kMenuAgain},     {"-4", Case::kMenuAgain},   {"8.5", Case::kMenuAgain},
      {"1.5", Case::kNamesNoItem},  {"04", Case::kNamesNoItem}, {"4x", Case::kNamesNoItem},
      {"7.99", Case::kNamesNoItem},
  };
  for (const Case& c : kCases) {
    GameFixture f;
    SetUpVisit(f);
    f.term.Type(std::string(c.answer) + "\r");
    if (c.outcome == Case::kMenuAgain) {
      // The empty prompt with the cursor on row 17 shows that the menu was drawn afresh, with no
      // message or pause in between.
      f.term.Probe([&] {
        EXPECT_EQ(f.Row(14), RowOf({{29, "(8) Return to Main Menu"}})) << c.answer;
        EXPECT_EQ(f.Row(17), RowOf({{1, kItemPrompt}})) << c.answer;
        EXPECT_EQ(f.console.Screen().CursorRow(), 17) << c.answer;
      });
      f.term.Type("8\r");
    } else if (c.outcome == Case::kNamesNoItem) {
      f.term.Type("\r");
    }
    f.Run([&] { SellGoods(f.game); });
    ASSERT_FALSE(f.exhausted) << c.answer;
    // Together with the check above this fixes the number of keys: none was missing and none was
    // left over, so an extra or a lost pause fails the test.
    EXPECT_TRUE(f.term.ScriptDone()) << c.answer;
    const char* row18 = c.outcome == Case::kNamesNoItem ? kHitEnter : "";
    ExpectRows(f, {{18, RowOf({{1, row18}})}}, {19});
    // No item was named, so no slot is cleared. The outer parentheses keep the macro from
    // splitting the array at its commas.
    EXPECT_EQ(f.s.paidPrice, (std::array<float, 8>{0, 1, 2, 3, 4, 5, 6, 7})) << c.answer;
    EXPECT_EQ(f.s.itemIndex, 0) << c.answer;
    EXPECT_EQ(f.s.choice, 0) << c.answer;
    ExpectUnchanged(f, c.answer);
  }
}

TEST(SellTest, TheQuantityDecidesTheSaleAndTheRowsItTakes) {
  struct Case {
    const char* name;
    float held;
    const char* quantity;  // nullptr: no quantity is asked
    const char* row18;
    const char* row19;
    const char* row20;
    float heldAfter;
    float cashAfter;
  };
  // Each unit brings 2500, so 2.5 units give 10000 + 6250 = 16250. The stock check wants at least
  // one whole unit: 0.5 held counts as none, yet a sale may leave 0.5 behind. 3.0000002 is still
  // above 3 as a float, so it is refused. A refused quantity adds a line and moves the continue
  // line from row 19 to 20.
  const Case kCases[] = {
      {"all three units", 3, "3", "How many would you like to sell?3", kHitEnter, "", 0, 17500},
      {"two of three", 3, "2", "How many would you like to sell?2", kHitEnter, "", 1, 15000},
      {"two and a half", 3, "2.5", "How many would you like to sell?2.5", kHitEnter, "", 0.5f,
       16250},
      {"more than held", 3, "4", "How many would you like to sell?4", kTooMany, kHitEnter, 3,
       10000},
      {"a hair more than held", 3, "3.0000002", "How many would you like to sell?3.0000002",
       kTooMany, kHitEnter, 3, 10000},
      {"zero", 3, "0", "How many would you like to sell?0", kHitEnter, "", 3, 10000},
      {"no number", 3, "abc", "How many would you like to sell?abc", kHitEnter, "", 3, 10000},
      {"exactly one held", 1, "1", "How many would you like to sell?1", kHitEnter, "", 0, 12500},
      {"half a unit counts as none", 0.5f, nullptr, kNoStock, kHitEnter, "", 0.5f, 10000},
      {"none held", 0, nullptr, kNoStock, kHitEnter, "", 0, 10000},
  };
  for (const Case& c : kCases) {
    GameFixture f;
    SetUpVisit(f);
    f.s.held[4] = c.held;
    f.term.Type("4\r");
    // Without stock the quantity is never asked for, so typing one would leave keys unread.
    if (c.quantity != nullptr) f.term.Type(std::string(c.quantity) + "\r");
    f.term.Type("\r");
    f.Run([&] { SellGoods(f.game); });
    ASSERT_FALSE(f.exhausted) << c.name;
    EXPECT_TRUE(f.term.ScriptDone()) << c.name;
    ExpectRows(f,
               {{17, RowOf({{1, "What would you like to sell? 4"}})},
                {18, RowOf({{1, c.row18}})},
                {19, RowOf({{1, c.row19}})},
                {20, RowOf({{1, c.row20}})}},
               {15, 16, 21});
    // Zero for the refused cases, so the same checks also prove that nothing moved.
    const float sold = c.held - c.heldAfter;
    EXPECT_EQ(f.s.held[4], c.heldAfter) << c.name;
    EXPECT_EQ(f.s.carried, 40 - sold) << c.name;
    EXPECT_EQ(f.s.freeSpace, 60 + sold) << c.name;
    EXPECT_EQ(f.s.cash, c.cashAfter) << c.name;
    EXPECT_EQ(f.s.paidPrice[4], 0) << c.name;  // cleared on every attempt
    // The neighbour keeps its value, so the clearing hits the chosen item and not the whole array.
    EXPECT_EQ(f.s.paidPrice[7], 7) << c.name;
    EXPECT_EQ(f.s.itemIndex, 4) << c.name;
    // The typed "4" has been replaced by the item's name.
    EXPECT_EQ(f.s.sellAnswer, "TV") << c.name;
    EXPECT_EQ(f.s.choice, 0) << c.name;
  }
}

// No lower limit applies to the quantity. Selling -2 gives 3 + 2 = 5 held, 99 + 2 = 101 carried, 1
// - 2 = -1 free and 1000 - 2 * 2500 = -4000 in cash.
TEST(SellTest, ANegativeQuantityAddsUnitsAndTakesMoneyPastZero) {
  GameFixture f;
  SetUpVisit(f);
  f.s.cash = 1000;
  f.s.freeSpace = 1;
  f.s.carried = 99;
  f.term.Type("4\r-2\r\r");
  f.Run([&] { SellGoods(f.game); });
  ASSERT_FALSE(f.exhausted);
  EXPECT_EQ(f.s.held[4], 5);
  EXPECT_EQ(f.s.carried, 101);
  EXPECT_EQ(f.s.freeSpace, -1);
  EXPECT_EQ(f.s.cash, -4000);
  EXPECT_EQ(f.Row(19), RowOf({{1, kHitEnter}}));
}

TEST(SellTest, AQuantityWithACommaIsRedoneInsideTheLineInput) {
  GameFixture f;
  SetUpVisit(f);
  // The 4 is typed once: after the comma only the quantity is asked for again, not the item. The
  // retry sells one unit, and the continue line ends up on row 22 instead of 19.
  f.term.Type("4\r1,000\r1\r\r");
  f.Run([&] { SellGoods(f.game); });
  ASSERT_FALSE(f.exhausted);
  ExpectRows(f,
             {{18, RowOf({{1, "How many would you like to sell?1,000"}})},
              {20, RowOf({{1, "Redo from start"}})},
              {21, RowOf({{1, "How many would you like to sell?1"}})},
              {22, RowOf({{1, kHitEnter}})}},
             {19});
  EXPECT_EQ(f.s.held[4], 2);
  EXPECT_EQ(f.s.cash, 12500);
}

}  // namespace
}  // namespace lt::trading

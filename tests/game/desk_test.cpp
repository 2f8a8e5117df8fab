// The desk on the headless screen: the whole layout at the start of a game, the
// three templates at their columns, and the recorded prices that the buy and sell
// screens leave behind even when no trade goes through.
#include "game/trading/desk.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/trading/buy.hpp"
#include "game/trading/sell.hpp"
#include "tests/game/trading_rows.hpp"

namespace lt::trading {
namespace {

using lt::testing::GameFixture;
using testing::ExpectRows;
using testing::RowOf;

// Both numbers arrive as already padded text, six characters for the count and nine for the price,
// so a test also checks their alignment.
std::string ItemRow(int item, const char* held, const char* paid) {
  return RowOf({{10, core::ItemCatalogue::Entry(item).name}, {35, held}, {46, paid}});
}

// loopControl and choice start at values the desk must change, so the later checks for 8 and 0
// cannot pass by accident.
void SetUpStart(GameFixture& f) {
  f.s.cash = 10000;
  f.s.freeSpace = 100;
  f.s.loopControl = 2;
  f.s.choice = 7;
}

TEST(DeskTest, AtTheStartEveryRowShowsZeroAndTheMoney) {
  GameFixture f;
  SetUpStart(f);
  f.term.Type("x\r");
  f.Run([&] { ShowDesk(f.game); });
  ASSERT_FALSE(f.exhausted) << f.exhaustedScreen;
  std::vector<testing::ExpectedRow> rows;
  for (int item = 1; item <= core::kItems; ++item) {
    // Items count from 1, so item 1 stands on row 5 and item 7 on row 11.
    rows.push_back({4 + item, ItemRow(item, "     0", "        0")});
  }
  rows.push_back({13, RowOf({{10, "Your money"}, {55, "$     10,000.00"}})});
  // The prompt is 23 characters long, so the typed x is echoed right behind it, in column 24.
  rows.push_back({15, RowOf({{1, "Hit <ENTER> to continue"}, {24, "x"}})});
  ExpectRows(f, rows, {1, 2, 3, 4, 12, 14, 16});
  EXPECT_EQ(f.s.loopControl, 8);
  EXPECT_EQ(f.s.choice, 0);
  EXPECT_EQ(f.s.cash, 10000);
}

TEST(DeskTest, ShowsHoldingsPricesAndMoneyThroughTheirTemplates) {
  struct Case {
    float held;
    float paid;
    float cash;
    const char* heldShown;  // from column 35
    const char* paidShown;  // from column 46
    const char* cashShown;  // from column 55
  };
  // Halves round away from zero (2.5 shows 3, 9000.5 shows 9,001). A number too wide for its field
  // is printed whole behind a percent sign: 1234567 needs seven places where the count has six.
  const Case kCases[] = {
      {2.5f, 214567, 10000, "     3", "  214,567", "$     10,000.00"},
      {0.4f, 9000.5f, 0.07f, "     0", "    9,001", "$          0.07"},
      {-3, 600000, -3500, "    -3", "  600,000", "$     -3,500.00"},
      {99.5f, 12345678, 1e9f, "   100", "%12,345,678", "$%1,000,000,000.00"},
      {1234567, 0, 250000.5f, "%1234567", "        0", "$    250,000.50"},
  };
  for (const Case& c : kCases) {
    GameFixture f;
    SetUpStart(f);
    f.s.held[6] = c.held;
    f.s.paidPrice[6] = c.paid;
    f.s.cash = c.cash;
    f.term.Type("\r");
    f.Run([&] { ShowDesk(f.game); });
    ASSERT_FALSE(f.exhausted);
    EXPECT_EQ(f.Row(10), ItemRow(6, c.heldShown, c.paidShown)) << c.held << " " << c.paid;
    // Only item 6 was given values, so the next row must still show zeros, even after an
    // overflowing number above it.
    EXPECT_EQ(f.Row(11), ItemRow(7, "     0", "        0"));
    EXPECT_EQ(f.Row(13), RowOf({{10, "Your money"}, {55, c.cashShown}})) << c.cash;
  }
}

TEST(DeskTest, ShowsThePricesLeftByRefusedTrades) {
  struct Case {
    const char* name;
    void (*screen)(core::Game&);
    const char* script;
    int item;
    const char* paidShown;
  };
  // Two of item 3 cost 160,000 against 10,000 in cash, yet its recorded price goes from 0 to
  // 80,000. Both refused sales go the other way: 210,000 and 150,000 become 0.
  const Case kCases[] = {
      {"a purchase refused for money", BuyGoods, "3\r2\r\r8\r", 3, "   80,000"},
      {"a sale of more than held", SellGoods, "1\r5\r\r", 1, "        0"},
      {"a sale of an item not held", SellGoods, "2\r\r", 2, "        0"},
  };
  for (const Case& c : kCases) {
    GameFixture f;
    SetUpStart(f);
    f.s.prices = {0, 200000, 140000, 80000, 40000, 16000, 9000, 2000};
    f.s.paidPrice = {0, 210000, 150000, 0, 0, 0, 0, 0};
    f.s.held[1] = 4;
    // Carried and free space still add up to the 100 of the start.
    f.s.carried = 4;
    f.s.freeSpace = 96;
    f.term.Type(c.script);
    // This last Enter is for the desk's own wait, after the trade screen has used up its script.
    f.term.Type("\r");
    f.Run([&] {
      c.screen(f.game);
      ShowDesk(f.game);
    });
    ASSERT_FALSE(f.exhausted) << c.name;
    // Holdings and money must be as before the trade, which shows that only the recorded price
    // changed.
    const char* held = c.item == 1 ? "     4" : "     0";
    EXPECT_EQ(f.Row(4 + c.item), ItemRow(c.item, held, c.paidShown)) << c.name;
    EXPECT_EQ(f.Row(13), RowOf({{10, "Your money"}, {55, "$     10,000.00"}})) << c.name;
  }
}

}  // namespace
}  // namespace lt::trading

// The price list on the headless screen: its whole layout, the money and day rows,
// and a Q pressed while the rows are listed, which sets the shared row counter back.
#include "game/trading/price_list.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/main_menu.hpp"
#include "tests/game/trading_rows.hpp"

namespace lt::trading {
namespace {

using lt::testing::GameFixture;
using testing::ExpectRows;
using testing::RowOf;

constexpr float kPrices[] = {0, 200000, 179999, 80000, 60000.5f, 16000, 9000, 4000};

void SetUpDay(GameFixture& f) {
  f.s.location = "Bathroom";
  f.s.cash = 10000;
  f.s.day = 0;
  for (int i = 1; i <= core::kItems; ++i) f.s.prices[static_cast<std::size_t>(i)] = kPrices[i];
  f.s.loopControl = 2;
  f.s.choice = 1;
}

// Rows 7.. of items first..7 as the list prints them, one row each.
std::vector<testing::ExpectedRow> ItemRows(int firstRow, int firstItem) {
  constexpr const char* kShown[] = {"",           "200,000.00", "179,999.00", " 80,000.00",
                                    " 60,000.50", " 16,000.00", "  9,000.00", "  4,000.00"};
  std::vector<testing::ExpectedRow> rows;
  for (int item = firstItem; item <= core::kItems; ++item) {
    rows.push_back(
        {firstRow++, RowOf({{14, core::ItemCatalogue::Entry(item).name}, {60, kShown[item]}})});
  }
  return rows;
}

TEST(PriceListTest, DrawsEveryRowAtItsColumnAndEndsWithTheCounterAtEight) {
  GameFixture f;
  SetUpDay(f);
  f.term.Type("ok\r");
  f.Run([&] { ShowPriceList(f.game); });
  ASSERT_FALSE(f.exhausted) << f.exhaustedScreen;
  std::vector<testing::ExpectedRow> rows = ItemRows(7, 1);
  rows.push_back({4, RowOf({{32, "Prices for Bathroom"}})});
  rows.push_back({14, RowOf({{14, "Your money"}, {55, "$     10,000.00"}})});
  rows.push_back({15, RowOf({{14, "Day =  0 "}})});
  rows.push_back({17, RowOf({{1, "Press <ENTER> to continue"}, {26, "ok"}})});
  ExpectRows(f, rows, {1, 2, 3, 5, 6, 16, 18});
  EXPECT_EQ(f.s.loopControl, 8);
  EXPECT_EQ(f.s.choice, 0);
  EXPECT_EQ(f.s.cash, 10000);
  EXPECT_EQ(f.s.prices[4], 60000.5f);
}

TEST(PriceListTest, ShowsTheMoneyAndTheDayAsTheyAreHeld) {
  struct Case {
    float cash;
    float day;
    const char* money;   // from column 55
    const char* dayRow;  // from column 14
  };
  const Case kCases[] = {
      {10000, 0, "$     10,000.00", "Day =  0 "},
      {-3500, 45, "$     -3,500.00", "Day =  45 "},
      {0.07f, 12, "$          0.07", "Day =  12 "},
      {1e9f, 600, "$%1,000,000,000.00", "Day =  600 "},
  };
  for (const Case& c : kCases) {
    GameFixture f;
    SetUpDay(f);
    f.s.cash = c.cash;
    f.s.day = c.day;
    f.term.Type("\r");
    f.Run([&] { ShowPriceList(f.game); });
    ASSERT_FALSE(f.exhausted);
    EXPECT_EQ(f.Row(14), RowOf({{14, "Your money"}, {55, c.money}})) << c.cash;
    EXPECT_EQ(f.Row(15), RowOf({{14, c.dayRow}})) << c.day;
  }
}

// The steps of the list before the name of item 4 is printed: ClearScreen, three
// empty lines, the heading, two empty lines, the counter's start and first test,
// then five per row (name, price, the test for 7, the count, the loop test).
constexpr std::uint64_t kStepOfFourthName = 1 + 3 + 1 + 2 + 2 + 3 * 5 + 1;

TEST(PriceListTest, QDuringTheListingRestartsTheRowsFromTwo) {
  GameFixture f;
  SetUpDay(f);
  f.console.DefineKey(core::kTrapQuit, std::string_view("\x00\x10", 2));
  f.console.BindTrap(core::kTrapQuit, core::Handler<core::OnQuitKey>(f.game));
  f.console.ArmTrap(core::kTrapQuit);
  const std::uint64_t before = f.term.Steps();
  f.term.AtStep(before + kStepOfFourthName, {pc::Press(pc::scan::kQ)});
  f.term.LogSteps(true);
  f.term.Type("\r");
  f.Run([&] { ShowPriceList(f.game); });
  ASSERT_FALSE(f.exhausted);
  ASSERT_EQ(f.console.HandlersRun(), 1u);
  std::vector<testing::ExpectedRow> rows = ItemRows(7, 1);
  rows.resize(3);  // items 1 to 3, then the listing goes on from item 2
  for (const auto& r : ItemRows(10, 2)) rows.push_back(r);
  rows.push_back({16, RowOf({{14, "Your money"}, {55, "$     10,000.00"}})});
  rows.push_back({17, RowOf({{14, "Day =  600 "}})});
  rows.push_back({19, RowOf({{1, "Press <ENTER> to continue"}})});
  ExpectRows(f, rows, {18});
  EXPECT_EQ(f.s.loopControl, 8);
  EXPECT_EQ(f.s.choice, 0);  // the screen's last step comes after the handler's 8
  EXPECT_EQ(f.s.day, 600);
  const auto& log = f.term.Log();
  const auto started = std::find(log.begin(), log.end(), "handler 15 start");
  ASSERT_NE(started, log.begin());
  EXPECT_EQ(*std::prev(started), "step " + std::to_string(before + kStepOfFourthName));
}

}  // namespace
}  // namespace lt::trading

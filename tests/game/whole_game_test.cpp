// Whole games on the headless backend, from the title to the game-over screen, with
// the real screens in the menu's table.
#include <gtest/gtest.h>

#include "game/core/day_loop.hpp"
#include "game/core/start_up.hpp"
#include "game/screen_table.hpp"
#include "support/game_fixture.hpp"
#include "support/game_script.hpp"

namespace lt::testing {
namespace {

std::string Trim(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

struct WholeGame : GameFixture {
  WholeGame() : GameFixture(FullScreenTable()) {}
  void Play() {
    Run([&] {
      core::StartUp(game);
      core::ShowTitle(game);
      core::DayLoop(game);
    });
  }
};

TEST(WholeGame, FortySixMovesEndWithTheGameOverScreen) {
  WholeGame f;
  PlayIdleGame(f.term);
  f.Play();
  EXPECT_FALSE(f.exhausted) << f.exhaustedScreen;
  EXPECT_FALSE(f.ended.has_value());
  EXPECT_TRUE(f.term.ScriptDone());
  EXPECT_EQ(f.s.day, 46);
  EXPECT_EQ(f.At(11, 36, 9), "Game Over");
  EXPECT_EQ(Trim(f.Row(12)), "         Your Net Total =      10,000.00");
  EXPECT_EQ(Trim(f.Row(16)), "                                5,000.00");
}

TEST(WholeGame, ABuyAndASaleOnTheFirstDays) {
  WholeGame f;
  PressShift(f.term);
  SelectFromFreshMenu(f.term, 2);  // buy 3 Spitwad Launchers at day 0's price
  f.term.Type("7\r3\r\r");
  float dayZeroPrice = 0;
  f.term.Probe([&] { dayZeroPrice = f.s.prices[7]; });
  Move(f.term);
  OpenPriceList(f.term);
  SelectFromFreshMenu(f.term, 3);  // sell 2 at day 1's price
  f.term.Type("7\r2\r\r");
  float dayOnePrice = 0;
  f.term.Probe([&] { dayOnePrice = f.s.prices[7]; });
  f.term.Press(scan::kQ);
  f.Play();
  EXPECT_FALSE(f.exhausted) << f.exhaustedScreen;
  EXPECT_EQ(f.s.held[7], 1);
  EXPECT_EQ(f.s.carried, 1);
  EXPECT_EQ(f.s.freeSpace, 99);
  EXPECT_EQ(f.s.paidPrice[7], 0);
  const double expected = (10000.0 - 3.0 * dayZeroPrice) + 2.0 * dayOnePrice;
  EXPECT_EQ(f.s.cash, static_cast<float>(expected));
  EXPECT_EQ(f.s.day, 600);
}

}  // namespace
}  // namespace lt::testing

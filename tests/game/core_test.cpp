// The game core on the headless backend: start-up and title, the main screen, the
// highlight rules, the quit key, the select handler's dispatch and nesting, the price
// lock and the loops after a move, and the game-over screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/random.hpp"
#include "game/core/day_loop.hpp"
#include "game/core/main_menu.hpp"
#include "game/core/start_up.hpp"
#include "support/game_fixture.hpp"

namespace lt::testing {
namespace {

using pc::Press;
namespace scan = pc::scan;

std::string Trim(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

TEST(MainScreen, FirstMainScreenLayout) {
  MenuGame f;
  f.term.Probe([&] {
    const pc::TextScreen& shown = f.term.Shown();
    EXPECT_EQ(Trim(shown.RowText(3)), std::string(22, ' ') + "+--------------------------------+");
    EXPECT_EQ(Trim(shown.RowText(4)), std::string(22, ' ') + "|          Lockertrade           |");
    EXPECT_EQ(Trim(shown.RowText(5)), std::string(22, ' ') + "+--------------------------------+");
    EXPECT_EQ(shown.At(3, 23).code, 218);
    EXPECT_EQ(shown.At(5, 56).code, 217);
    EXPECT_EQ(Trim(shown.RowText(7)), std::string(35, ' ') + "Day =  0");
    EXPECT_EQ(shown.At(7, 36).Foreground(), 4);
    const char* kLines[] = {
        "* 1. Price List", "  2. Buy",  "  3. Sell", "  4. Move", "  5. Lunch Lady(loan shark)",
        "  6. Penny Bank", "  7. Desk", "  8. Quit"};
    for (int line = 1; line <= 8; ++line) {
      EXPECT_EQ(Trim(shown.RowText(8 + line)), std::string(28, ' ') + kLines[line - 1]);
      EXPECT_EQ(shown.At(8 + line, 30).Background(), line == 1 ? 7 : 0) << line;
    }
    for (const int row : {1, 2, 6, 8, 17, 24}) EXPECT_EQ(Trim(shown.RowText(row)), "") << row;
    EXPECT_EQ(f.s.choice, 1);
    EXPECT_EQ(f.s.highlight, 0);
  });
  f.term.Press(scan::kQ);
  f.RunDayLoop();
  EXPECT_FALSE(f.exhausted);
}

TEST(MainScreen, HighlightTable) {
  struct Case {
    float before;
    float upChoice, upHighlight, downChoice, downHighlight;
  };
  const Case kCases[] = {{0, 1, 0, 1, 1}, {1, 1, 0, 2, 2}, {2, 2, 1, 3, 3},
                         {3, 3, 2, 4, 4}, {4, 4, 3, 5, 5}, {5, 5, 4, 6, 6},
                         {6, 6, 5, 7, 7}, {7, 7, 6, 8, 8}, {8, 8, 7, 8, 8}};
  for (const Case& c : kCases) {
    MenuGame up;
    up.s.highlight = c.before;
    core::OnUpKey(up.game);
    EXPECT_EQ(up.s.choice, c.upChoice) << c.before;
    EXPECT_EQ(up.s.highlight, c.upHighlight) << c.before;
    EXPECT_EQ(HighlightedLine(up.console.Screen()), static_cast<int>(c.upChoice)) << c.before;
    MenuGame down;
    down.s.highlight = c.before;
    core::OnDownKey(down.game);
    EXPECT_EQ(down.s.choice, c.downChoice) << c.before;
    EXPECT_EQ(down.s.highlight, c.downHighlight) << c.before;
    EXPECT_EQ(HighlightedLine(down.console.Screen()), static_cast<int>(c.downChoice)) << c.before;
  }
}

TEST(MainScreen, TheFirstPressAfterAChangeOfDirectionShowsTheSameLine) {
  struct Case {
    std::vector<std::uint8_t> keys;
    int line;
  };
  const Case kCases[] = {
      {{scan::kDown}, 1},
      {{scan::kDown, scan::kDown}, 2},
      {{scan::kUp}, 1},
      {{scan::kDown, scan::kDown, scan::kDown, scan::kUp}, 3},
      {{scan::kDown, scan::kDown, scan::kDown, scan::kUp, scan::kUp}, 2},
      {std::vector<std::uint8_t>(12, scan::kDown), 8},
  };
  for (const Case& c : kCases) {
    MenuGame f;
    for (const std::uint8_t key : c.keys) f.term.Press(key);
    int shown = -1;
    f.term.Probe([&] { shown = HighlightedLine(f.term.Shown()); });
    f.term.Press(scan::kQ);
    f.RunDayLoop();
    EXPECT_EQ(shown, c.line) << c.keys.size() << " keys";
  }
}

TEST(MainScreen, QAtTheMainMenuEndsTheProgramAtOnce) {
  MenuGame f;
  f.term.Press(scan::kQ);
  f.RunDayLoop();
  EXPECT_FALSE(f.exhausted);
  EXPECT_FALSE(f.ended.has_value());  // the loops simply end
  EXPECT_EQ(f.s.day, 600);
  EXPECT_EQ(f.s.choice, 8);
  EXPECT_EQ(f.s.loopControl, 2);
  EXPECT_EQ(Trim(f.Row(7)), std::string(35, ' ') + "Day =  0");  // the main screen stays
}

TEST(MainScreen, SpaceOnQuitEndsOnTheClearedScreen) {
  MenuGame f;
  for (int i = 0; i < 8; ++i) f.term.Press(scan::kDown);
  f.term.Press(scan::kSpace);
  f.RunDayLoop();
  ASSERT_TRUE(f.ended.has_value());
  EXPECT_EQ(*f.ended, pc::EndReason::kGameOver);
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(Trim(f.Row(row)), "") << row;
  EXPECT_EQ(f.s.day, 0);
}

// Test screens: one Enter wait, then the screen gives up the choice.
int nestedRuns = 0;
void WaitOnce(core::Game& g) {
  ++nestedRuns;
  g.con.WaitForEnter("screen", false);
  g.con.WaitForEnter("again", false);
  g.Set(g.s.choice, 0);
}

TEST(MainScreen, HandlersNestInsideASelectedScreen) {
  nestedRuns = 0;
  core::ScreenTable screens = StandInScreens();
  screens.priceList = &WaitOnce;
  MenuGame f(screens);
  f.term.LogSteps(true);
  f.term.Press(scan::kSpace);               // opens the screen
  f.term.AtNextWait({Press(scan::kDown)});  // captured during the line input
  f.term.Type("\r");                        // OnDownKey runs at the first step after it
  int lineDuringScreen = -1;
  f.term.Probe([&] { lineDuringScreen = HighlightedLine(f.term.Shown()); });
  f.term.AtNextWait({Press(scan::kSpace)});  // armed again by OnDownKey
  f.term.Type("\r");                         // the select handler runs inside the screen
  f.term.Type("\r\r\r");
  f.term.Press(scan::kQ);
  f.term.Type("\r");  // the game-over screen's wait
  f.RunDayLoop();
  EXPECT_FALSE(f.exhausted) << f.exhaustedScreen;
  EXPECT_EQ(lineDuringScreen, 1);  // the main screen drawn over the selected one
  EXPECT_EQ(nestedRuns, 2);
  int depth = 0;
  int deepest = 0;
  for (const std::string& line : f.term.Log()) {
    if (line == "handler 16 start") deepest = std::max(deepest, ++depth);
    if (line == "handler 16 end") --depth;
  }
  EXPECT_EQ(deepest, 2);
}

TEST(MainScreen, QInsideAScreenLeadsToTheGameOverScreen) {
  core::ScreenTable screens = StandInScreens();
  screens.desk = &WaitOnce;
  MenuGame f(screens);
  for (int i = 0; i < 8; ++i) f.term.Press(scan::kDown);  // line 8
  f.term.Press(scan::kUp);
  f.term.Press(scan::kUp);  // line 7, the desk
  f.term.Press(scan::kSpace);
  f.term.AtNextWait({Press(scan::kQ)});
  f.term.Type("\r\r");
  f.RunDayLoop();  // the script ends at the game-over screen's wait
  ASSERT_TRUE(f.exhausted);
  EXPECT_EQ(f.s.day, 600);
  EXPECT_EQ(f.At(11, 36, 9), "Game Over");
  EXPECT_EQ(f.CellAt(11, 36).Foreground(), 4);
  const char* kRows[] = {
      "         Your Net Total =      10,000.00", "         Money owed     =       5,000.00",
      "         Money is bank  =           0.00", "                          --------------",
      "                                5,000.00",
  };
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Trim(f.Row(12 + i)), kRows[i]) << 12 + i;
  EXPECT_EQ(Trim(f.Row(17)), "");
  EXPECT_EQ(Trim(f.Row(18)), "Hit <ENTER> to continue?");
  EXPECT_EQ(f.s.netTotal, 5000);
}

TEST(MainScreen, NetTotalIsWorkedOutInTwoStoredSteps) {
  MenuGame f;
  f.s.cash = 16777216;  // 2^24: adding 1 in single precision changes nothing
  f.s.debt = -1;
  f.s.bank = -1;
  f.s.day = 46;
  f.term.Type("\r");
  f.Run([&] { core::OnSelectKey(f.game); });
  // (16777216 + 1) stored as single is 16777216; then - 1 gives 16777215.
  EXPECT_EQ(f.s.netTotal, 16777215.0f);
}

// A move as the day loop sees it: the day advances, the prices unlock, the counter is 2.
void FakeMove(core::Game& g) {
  g.Let(g.s.day, [&] { return static_cast<double>(g.s.day) + 1; });
  g.Set(g.s.pricesLocked, 0);
  g.Set(g.s.loopControl, 2);
  g.Set(g.s.choice, 0);
}
// A price list as the day loop sees it: counts its rows in loopControl.
void FakePriceList(core::Game& g) {
  g.CountIn(g.s.loopControl, 1, 7, [] {});
  g.Set(g.s.choice, 0);
}

TEST(DayLoop, AfterAMoveThePricesChangeOnEveryPassUntilThePriceListLocksThem) {
  core::ScreenTable screens = StandInScreens();
  screens.move = &FakeMove;
  screens.priceList = &FakePriceList;
  MenuGame f(screens);
  std::vector<std::vector<float>> states;  // the day's prices at each wait
  auto record = [&] { states.emplace_back(f.s.prices.begin(), f.s.prices.end()); };
  for (int i = 0; i < 4; ++i) f.term.Press(scan::kDown);  // line 4, the move
  f.term.Press(scan::kSpace);
  f.term.Probe(record);
  f.term.Press(scan::kDown);  // any trapped press: the day loop passes again
  f.term.Probe(record);
  f.term.Press(scan::kSpace);  // choice is 1 on every pass: the price list
  f.term.Probe(record);
  f.term.Press(scan::kDown);
  f.term.Probe(record);
  f.term.Press(scan::kQ);
  f.RunDayLoop();
  EXPECT_FALSE(f.exhausted) << f.exhaustedScreen;
  ASSERT_EQ(states.size(), 4u);
  EXPECT_NE(states[0], states[1]);  // each pass after the move drew new prices
  EXPECT_EQ(states[1], states[2]);  // the space bar locked them before the next pass
  EXPECT_EQ(states[2], states[3]);  // and the menu loop waits again, with no draws
  EXPECT_EQ(f.s.pricesLocked, 1);
  EXPECT_EQ(f.s.day, 600);
}

TEST(DayLoop, TheFirstMainScreenUsesSevenRandomNumbers) {
  MenuGame f;
  f.term.Press(scan::kQ);
  f.RunDayLoop();
  console::RandomGenerator expected;
  expected.SeedRandom(43200.0);  // the headless clock starts at noon
  for (int i = 1; i <= core::kItems; ++i) {
    const double price = core::DailyPrice(static_cast<double>(expected.NextRandom()), i);
    EXPECT_EQ(f.s.prices[static_cast<std::size_t>(i)], static_cast<float>(price)) << i;
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(f.console.NextRandom(), expected.NextRandom()) << i;
}

TEST(StartUp, StartValuesAndTheTitle) {
  GameFixture f;
  EXPECT_EQ(f.s.location, "");
  EXPECT_EQ(f.s.cash, 0);
  core::StartUp(f.game);
  EXPECT_EQ(f.s.cash, 10000);
  EXPECT_EQ(f.s.debt, 5000);
  EXPECT_EQ(f.s.bank, 0);
  EXPECT_EQ(f.s.freeSpace, 100);
  EXPECT_EQ(f.s.location, "Bathroom");
  EXPECT_EQ(f.s.choice, 0);
  console::RandomGenerator expected;
  expected.SetState(0x58E500u);  // seeded from noon: 40E5 XOR 1800
  EXPECT_EQ(f.console.NextRandom(), expected.NextRandom());
  f.term.LetTimePass();
  f.Run([&] { core::ShowTitle(f.game); });
  EXPECT_EQ(f.s.loopControl, 3001);
  EXPECT_EQ(f.At(4, 29, 23), "Welcome the Lockertrade");
  EXPECT_EQ(f.At(7, 15, 56), "In this game, you are a SCHOOL TEACHER, and you sell/buy");
  EXPECT_EQ(f.At(12, 15, 50), "office for higher prices, but your chance of being");
  EXPECT_EQ(Trim(f.Row(13)), std::string(14, ' ') + "is greater.  Take Caution, and Sell Well");
  EXPECT_EQ(Trim(f.Row(11)),
            std::string(14, ' ') + "might get caught.  Also, you may sell inside the");
  for (const int row : {1, 2, 3, 5, 6, 14, 15}) EXPECT_EQ(Trim(f.Row(row)), "") << row;
  EXPECT_EQ(f.console.Screen().CursorRow(), 15);
  // Forty paced frames over about two seconds (the last at 1950 ms, tick 35), then
  // the wait of 273 ticks: it ends at tick 308.
  EXPECT_EQ(f.term.MonotonicMs(), 16918);
}

TEST(StartUp, AKeyEndsTheTitleWaitAndStaysQueued) {
  GameFixture f;
  core::StartUp(f.game);
  f.term.AtTime(5000, pc::EventsForCharacter('\r'));
  f.Run([&] { core::ShowTitle(f.game); });
  EXPECT_EQ(f.term.MonotonicMs(), 5000);
  EXPECT_EQ(f.console.TypeAheadSize(), 1u);
}

}  // namespace
}  // namespace lt::testing

// The move on the headless screen: the instruction screen and the map as drawn, the
// wall rules of the four handlers, a walk by key presses to the Bathroom and its
// arrival screen, the quit key during a move, the other location codes, the map's keys
// still working after the move, at the main menu of the real day loop, and what the
// arrows' traps run at each point of a move.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/random.hpp"
#include "game/core/day_loop.hpp"
#include "game/core/main_menu.hpp"
#include "game/map/arrival.hpp"
#include "game/map/map_walk.hpp"
#include "game/trading/price_list.hpp"
#include "support/game_fixture.hpp"

namespace lt::map {
namespace {

using lt::testing::GameFixture;
namespace scan = pc::scan;

constexpr const char* kLine = "\xC4";
constexpr const char* kWall = "\xB3";

// The whole screen as expected: 25 rows of 80 characters, blank where nothing stands.
class Picture {
 public:
  Picture() : rows_(25, std::string(80, ' ')) {}
  Picture& Put(int row, int column, std::string_view text) {
    rows_[static_cast<std::size_t>(row - 1)].replace(static_cast<std::size_t>(column - 1),
                                                     text.size(), text);
    return *this;
  }
  const std::string& Row(int row) const { return rows_[static_cast<std::size_t>(row - 1)]; }

 private:
  std::vector<std::string> rows_;
};

// A row as its code page 437 codes, so that each box character is told apart.
std::string Codes(const GameFixture& f, int row) {
  std::string codes;
  for (int c = 1; c <= 80; ++c) codes += static_cast<char>(f.CellAt(row, c).code);
  return codes;
}

void ExpectScreen(const GameFixture& f, const Picture& expected) {
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(Codes(f, row), expected.Row(row)) << "row " << row;
}

// The map as the layout table gives it, with the Col/Row text and the marker.
Picture MapPicture(std::string_view position, int markerRow, int markerColumn) {
  Picture p;
  for (int c = 1; c <= 78; ++c) p.Put(2, c, kLine).Put(23, c, kLine);
  for (int r = 3; r <= 22; ++r) p.Put(r, 1, kWall).Put(r, 78, kWall);
  for (int r = 3; r <= 6; ++r) p.Put(r, 15, kWall);
  p.Put(5, 4, "Bathroom");
  for (int c = 2; c <= 11; ++c) p.Put(7, c, kLine);
  p.Put(7, 15, "\xD9");
  p.Put(21, 2, position);
  p.Put(markerRow, markerColumn, "*");
  return p;
}

// Nothing but the place's name on row 13.
Picture NamePicture(std::string_view name, int column) { return Picture().Put(13, column, name); }

// Key presses from the start cell (11, 40) through the doorway onto the word:
// up to row 8, left to column 13, up through the doorway to row 5, left onto column 11.
void ScriptWalkToBathroom(terminal::HeadlessTerminal& term) {
  for (int i = 0; i < 3; ++i) term.Press(scan::kUp);
  for (int i = 0; i < 27; ++i) term.Press(scan::kLeft);
  for (int i = 0; i < 3; ++i) term.Press(scan::kUp);
  for (int i = 0; i < 2; ++i) term.Press(scan::kLeft);
}

// Q defined, bound and armed as the main menu leaves it.
void SetUpQuitKey(GameFixture& f) {
  f.console.DefineKey(core::kTrapQuit, std::string_view("\x00\x10", 2));
  f.console.BindTrap(core::kTrapQuit, core::Handler<core::OnQuitKey>(f.game));
}

TEST(MoveScreen, CentresTheInstructionsThenDrawsTheMapFromTheStartCell) {
  GameFixture f;
  // The generator moved on by three draws, so that the reseeding shows.
  console::RandomGenerator reseeded;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(f.console.NextRandom(), reseeded.NextRandom());
  reseeded.SeedRandom(43200.0);  // the headless clock stands at noon
  f.term.Probe([&] {
    ExpectScreen(
        f, Picture().Put(11, 30, "USE THE NUMPAD ARROWS").Put(12, 28, "HIT <ENTER> TO CONTINUE? "));
  });
  f.term.Type("\r");
  f.Run([&] { ShowMoveScreen(f.game); });

  ASSERT_TRUE(f.exhausted);  // the map loop waits for a key
  ExpectScreen(f, MapPicture("Col =  40  Row =  11 ", 11, 40));
  EXPECT_EQ(f.CellAt(5, 4).Foreground(), 4);
  EXPECT_EQ(f.CellAt(5, 11).Foreground(), 4);
  EXPECT_EQ(f.CellAt(5, 15).Foreground(), 7);
  EXPECT_EQ(f.CellAt(11, 40).Foreground(), 7);
  EXPECT_EQ(f.s.mapRow, 11);
  EXPECT_EQ(f.s.mapColumn, 40);
  EXPECT_EQ(f.s.mapDone, "no");
  EXPECT_EQ(f.s.loopControl, 2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(f.console.NextRandom(), reseeded.NextRandom()) << i;
  // The four cursor keys are armed with their handlers: each press runs one.
  for (const std::uint8_t key : {scan::kUp, scan::kLeft, scan::kRight, scan::kDown}) {
    const std::uint64_t before = f.console.HandlersRun();
    f.term.Press(key);
    f.Run([&] {
      f.console.IdleWait();
      f.console.Step();
    });
    EXPECT_EQ(f.console.HandlersRun(), before + 1) << int{key};
  }
  // The quit key is armed: defined and bound, its press runs the handler.
  SetUpQuitKey(f);
  const std::uint64_t before = f.console.HandlersRun();
  f.term.Press(scan::kQ);
  f.Run([&] {
    f.console.IdleWait();
    f.console.Step();
  });
  EXPECT_EQ(f.console.HandlersRun(), before + 1);
  EXPECT_EQ(f.s.choice, 8);
}

TEST(DrawMap, ColRowTextUsesTheFreeFormatSpacing) {
  struct Case {
    float row, column;
    std::string_view position;
  };
  const Case kCases[] = {
      {11, 40, "Col =  40  Row =  11 "},
      {9, 8, "Col =  8  Row =  9 "},
      {22, 77, "Col =  77  Row =  22 "},
      {21, 3, "Col =  3  Row =  21 "},  // the marker covers the "o"
  };
  for (const Case& c : kCases) {
    GameFixture f;
    f.s.mapRow = c.row;
    f.s.mapColumn = c.column;
    f.Run([&] { DrawMap(f.game); });
    const int markerRow = static_cast<int>(c.row);
    const int markerColumn = static_cast<int>(c.column);
    EXPECT_EQ(Codes(f, 21), MapPicture(c.position, markerRow, markerColumn).Row(21)) << c.position;
    EXPECT_EQ(f.console.Screen().CursorRow(), 24);
    EXPECT_EQ(f.console.Screen().CursorColumn(), 1);
  }
}

TEST(MapHandlers, StepClampAndWallRules) {
  using HandlerFn = void (*)(core::Game&);
  struct Case {
    const char* name;
    float row, column;
    HandlerFn key;
    float endRow, endColumn;
    bool arrives;
  };
  const Case kCases[] = {
      {"up in the hall", 11, 40, OnMapUp, 10, 40, false},
      {"up to the top row", 4, 40, OnMapUp, 3, 40, false},
      {"up at the top row", 3, 40, OnMapUp, 3, 40, false},
      {"up under the bottom wall", 8, 10, OnMapUp, 8, 10, false},
      {"up under the wall's end", 8, 11, OnMapUp, 8, 11, false},
      {"up into the doorway", 8, 13, OnMapUp, 7, 13, false},
      {"up into the doorway's first column", 8, 12, OnMapUp, 7, 12, false},
      {"up under the corner", 8, 15, OnMapUp, 8, 15, false},
      {"up towards the corner", 9, 15, OnMapUp, 8, 15, false},
      {"up right of the corner", 8, 16, OnMapUp, 7, 16, false},
      {"down in the hall", 11, 40, OnMapDown, 12, 40, false},
      {"down at the bottom row", 22, 40, OnMapDown, 22, 40, false},
      {"down onto the bottom wall", 6, 5, OnMapDown, 6, 5, false},
      {"down at the wall's end", 6, 11, OnMapDown, 6, 11, false},
      {"down into the doorway", 6, 13, OnMapDown, 7, 13, false},
      {"down out of the doorway", 7, 13, OnMapDown, 8, 13, false},
      {"left at the doorway's wall", 7, 12, OnMapLeft, 7, 12, false},
      {"left along the doorway", 7, 13, OnMapLeft, 7, 12, false},
      {"left onto the room's wall", 5, 16, OnMapLeft, 5, 16, false},
      {"left at the corner row", 7, 16, OnMapLeft, 7, 16, false},
      {"left under the corner", 8, 16, OnMapLeft, 8, 15, false},
      {"left at column 2", 11, 2, OnMapLeft, 11, 2, false},
      {"left inside the room", 3, 12, OnMapLeft, 3, 11, false},
      {"right onto the room's wall", 5, 14, OnMapRight, 5, 14, false},
      {"right out of the doorway", 7, 14, OnMapRight, 7, 14, false},
      {"right inside the room", 5, 13, OnMapRight, 5, 14, false},
      {"right under the corner", 8, 14, OnMapRight, 8, 15, false},
      {"right at column 77", 11, 77, OnMapRight, 11, 77, false},
      {"up onto the word's end", 6, 11, OnMapUp, 5, 11, true},
      {"up onto the word's start", 6, 4, OnMapUp, 5, 4, true},
      {"down onto the word", 4, 5, OnMapDown, 5, 5, true},
      {"left onto the word", 5, 12, OnMapLeft, 5, 11, true},
      {"right onto the word", 5, 3, OnMapRight, 5, 4, true},
      {"up left of the word", 6, 3, OnMapUp, 5, 3, false},
      {"up right of the word", 6, 12, OnMapUp, 5, 12, false},
      {"up by the wall", 6, 14, OnMapUp, 5, 14, false},
  };
  for (const Case& c : kCases) {
    GameFixture f;
    f.s.mapRow = c.row;
    f.s.mapColumn = c.column;
    f.s.day = 7;
    f.term.LetTimePass();
    f.Run([&] { c.key(f.game); });
    ASSERT_FALSE(f.exhausted) << c.name;
    EXPECT_EQ(f.s.mapRow, c.endRow) << c.name;
    EXPECT_EQ(f.s.mapColumn, c.endColumn) << c.name;
    EXPECT_EQ(f.s.loopControl, 2) << c.name;
    EXPECT_EQ(f.s.day, c.arrives ? 8 : 7) << c.name;
    if (c.arrives) {
      EXPECT_EQ(Codes(f, 13), NamePicture("Bathroom", 37).Row(13)) << c.name;
    } else {
      EXPECT_EQ(f.CellAt(static_cast<int>(c.endRow), static_cast<int>(c.endColumn)).code, '*')
          << c.name;
      EXPECT_EQ(f.Row(5).substr(3, 8), "Bathroom") << c.name;
    }
  }
}

TEST(MapWalk, KeyPressesWalkToTheBathroomAndTheArrivalEndsTheMove) {
  struct Case {
    const char* name;
    bool keyEndsTheWait;
    std::int64_t clockAfter;  // the headless clock moves only in waits that time out
  };
  const Case kCases[] = {{"five seconds pass", false, 4998}, {"a key ends the wait", true, 0}};
  for (const Case& c : kCases) {
    GameFixture f;
    f.s.day = 3;
    f.s.pricesLocked = 1;
    f.s.choice = 4;
    f.s.location = "nowhere";
    f.term.Type("\r");
    ScriptWalkToBathroom(f.term);
    f.term.Probe([&] {
      ExpectScreen(f, NamePicture("Bathroom", 37));
      EXPECT_EQ(f.s.day, 4) << "advanced before the wait";
    });
    if (c.keyEndsTheWait) {
      f.term.Type("x");
    } else {
      f.term.LetTimePass();
    }
    f.Run([&] { ShowMoveScreen(f.game); });

    ASSERT_FALSE(f.exhausted) << c.name << "\n" << f.exhaustedScreen;
    ExpectScreen(f, NamePicture("Bathroom", 37));
    EXPECT_EQ(f.s.location, "Bathroom") << c.name;
    EXPECT_EQ(f.s.day, 4) << c.name;
    EXPECT_EQ(f.s.pricesLocked, 0) << c.name;
    EXPECT_EQ(f.s.mapDone, "yes") << c.name;
    EXPECT_EQ(f.s.choice, 0) << c.name;
    EXPECT_EQ(f.s.mapRow, 5) << c.name;
    EXPECT_EQ(f.s.mapColumn, 11) << c.name;
    EXPECT_NEAR(static_cast<double>(f.console.Millis()), static_cast<double>(c.clockAfter), 2)
        << c.name;
    EXPECT_EQ(f.console.TypeAheadSize(), c.keyEndsTheWait ? 1U : 0U) << c.name;
  }
}

TEST(MapWalk, QuitKeyDuringAMoveLetsTheMoveGoOnToTheBathroom) {
  GameFixture f;
  SetUpQuitKey(f);
  f.s.day = 12;
  f.term.Type("\r");
  f.term.Press(scan::kUp);
  f.term.Press(scan::kQ);
  f.term.Probe([&] {
    EXPECT_EQ(f.s.day, 600);
    EXPECT_EQ(f.s.choice, 8);
    EXPECT_EQ(f.s.mapDone, "no");
  });
  f.term.Press(scan::kDown);  // back to the start cell: the walk below begins there
  ScriptWalkToBathroom(f.term);
  f.term.LetTimePass();
  f.Run([&] { ShowMoveScreen(f.game); });

  ASSERT_FALSE(f.exhausted) << f.exhaustedScreen;
  EXPECT_EQ(f.s.day, 601);
  EXPECT_EQ(f.s.choice, 0);
  EXPECT_EQ(f.s.loopControl, 2);
  EXPECT_EQ(f.s.mapDone, "yes");
  ExpectScreen(f, NamePicture("Bathroom", 37));
}

TEST(ArriveAt, OtherCodesShowTheirNameAndStartTheWalkAfresh) {
  struct Case {
    float code;
    const char* name;
    int column;
  };
  const Case kCases[] = {{2, "Office", 37},
                         {3, "C Hall", 37},
                         {4, "D Hall", 37},
                         {5, "E Hall", 37},
                         {6, "Playground", 35}};
  for (const Case& c : kCases) {
    GameFixture f;
    f.s.choice = c.code;
    f.s.day = 9;
    f.s.pricesLocked = 1;
    f.s.mapRow = 5;
    f.s.mapColumn = 8;
    f.s.mapDone = "no";
    f.term.Probe([&] { ExpectScreen(f, NamePicture(c.name, c.column)); });
    f.term.LetTimePass();
    f.Run([&] { ArriveAt(f.game); });

    ASSERT_TRUE(f.exhausted) << c.name;  // the fresh walk waits for a key
    EXPECT_EQ(f.s.location, c.name);
    EXPECT_EQ(f.s.day, 10) << c.name;
    EXPECT_EQ(f.s.pricesLocked, 0) << c.name;
    EXPECT_EQ(f.s.mapDone, "no") << c.name;
    EXPECT_EQ(f.s.mapRow, 11) << c.name;
    EXPECT_EQ(f.s.mapColumn, 40) << c.name;
    EXPECT_EQ(f.CellAt(11, 40).code, '*') << c.name;
  }
}

// After a move, the left and right keys keep the map's handlers: a press at a later
// step moves the stored marker along the word and arrives again while it stays on it.
TEST(MapHandlers, LeftAndRightAfterAMoveRunTheMapOutsideIt) {
  using console::TrapState;
  struct Case {
    float column;  // the marker's column when the key is pressed
    std::uint8_t key;
    float endColumn;
    bool arrives;
  };
  const Case kCases[] = {
      {11, scan::kLeft, 10, true},   {5, scan::kLeft, 4, true},  {4, scan::kLeft, 3, false},
      {11, scan::kRight, 12, false}, {3, scan::kRight, 4, true},
  };
  for (const Case& c : kCases) {
    GameFixture f;
    f.term.Type("\r");
    ScriptWalkToBathroom(f.term);
    f.term.LetTimePass();
    f.Run([&] { ShowMoveScreen(f.game); });
    ASSERT_FALSE(f.exhausted) << f.exhaustedScreen;
    ASSERT_EQ(f.s.day, 1);

    f.s.mapColumn = c.column;
    f.term.Press(c.key);
    f.term.LetTimePass();
    f.Run([&] {
      f.console.IdleWait();  // as at the main menu: wait, then the next step
      f.console.Step();
    });
    ASSERT_FALSE(f.exhausted) << c.column;
    EXPECT_EQ(f.s.mapRow, 5) << c.column;
    EXPECT_EQ(f.s.mapColumn, c.endColumn) << c.column;
    EXPECT_EQ(f.s.day, c.arrives ? 2 : 1) << c.column;
    if (c.arrives) {
      EXPECT_EQ(Codes(f, 13), NamePicture("Bathroom", 37).Row(13)) << c.column;
    } else {
      EXPECT_EQ(f.CellAt(5, static_cast<int>(c.endColumn)).code, '*') << c.column;
    }
    // That the map's keys stay armed after the move is played in the next test.
  }
}

// The move chosen at the main menu of the real day loop: day 1 and new prices, the
// loop passing again after each trapped press, a left press at the main menu
// arriving again (day 2), and the quit key ending the loops.
TEST(MoveFromTheMainMenu, TheDayAdvancesAndTheMapKeysOutliveTheMove) {
  core::ScreenTable screens = testing::StandInScreens();
  screens.move = ShowMoveScreen;
  GameFixture f(screens);
  f.s.loopControl = 3001;
  std::vector<float> firstPrices;
  for (int i = 0; i < 4; ++i) f.term.Press(scan::kDown);  // to "* 4. Move"
  f.term.Probe([&] { firstPrices.assign(f.s.prices.begin(), f.s.prices.end()); });
  f.term.Press(scan::kSpace);
  f.term.Type("\r");
  ScriptWalkToBathroom(f.term);
  f.term.LetTimePass();
  f.term.Probe([&] {
    EXPECT_EQ(f.s.day, 1);
    EXPECT_EQ(f.s.loopControl, 2);
    EXPECT_EQ(f.Row(7).substr(35, 10), "Day =  1  ");
    EXPECT_NE(std::vector<float>(f.s.prices.begin(), f.s.prices.end()), firstPrices);
  });
  f.term.Press(scan::kLeft);  // at the main menu: the marker moves to column 10
  f.term.LetTimePass();
  f.term.Probe([&] {
    EXPECT_EQ(f.s.day, 2);
    EXPECT_EQ(f.s.mapColumn, 10);
    EXPECT_EQ(f.Row(7).substr(35, 10), "Day =  2  ");
  });
  f.term.Press(scan::kQ);
  f.Run([&] { core::DayLoop(f.game); });

  ASSERT_FALSE(f.exhausted) << f.exhaustedScreen;
  EXPECT_EQ(f.s.day, 600);
}

// What each arrow's trap runs, as the web page asks the console for its key labels:
// the menu's handlers at the main menu, the map's on the map, still the map's for all
// four after the walk (at the main menu and inside the price list that Space opens),
// then the menu's for up and down again and the map's for left and right.
TEST(MoveFromTheMainMenu, TheArrowsTrapsTellWhatTheyRunNow) {
  core::ScreenTable screens = testing::StandInScreens();
  screens.move = ShowMoveScreen;
  screens.priceList = trading::ShowPriceList;
  GameFixture f(screens);
  f.s.loopControl = 3001;
  struct Seen {
    std::string what;
    std::vector<std::string> labels;  // up, down, left, right: "" for a trap that is off
  };
  std::vector<Seen> seen;
  const auto look = [&](std::string what) {
    f.term.Probe([&f, &seen, what] {
      std::vector<std::string> labels;
      for (const int trap : {core::kTrapUp, core::kTrapDown, core::kTrapLeft, core::kTrapRight}) {
        const console::KeyTrap& t = f.console.Trap(trap);
        labels.emplace_back(t.state == console::TrapState::kOff ? "" : t.handler.label);
      }
      seen.push_back({what, labels});
    });
  };
  look("menu");
  for (int i = 0; i < 4; ++i) f.term.Press(scan::kDown);  // to "* 4. Move"
  f.term.Press(scan::kSpace);
  f.term.Type("\r");
  look("map");
  ScriptWalkToBathroom(f.term);
  f.term.LetTimePass();
  look("menu after the walk");
  f.term.Press(scan::kSpace);  // "* 1. Price List"
  look("price list after the walk");
  f.term.Type("\r");
  look("menu after Space");
  f.term.Press(scan::kQ);
  f.Run([&] { core::DayLoop(f.game); });
  ASSERT_FALSE(f.exhausted) << f.exhaustedScreen;

  const std::vector<std::string> menu = {"menu up", "menu down", "", ""};
  const std::vector<std::string> map = {"map up", "map down", "map left", "map right"};
  const std::vector<Seen> expected = {
      {"menu", menu},
      {"map", map},
      {"menu after the walk", map},
      {"price list after the walk", map},
      {"menu after Space", {"menu up", "menu down", "map left", "map right"}},
  };
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(seen[i].what, expected[i].what);
    EXPECT_EQ(seen[i].labels, expected[i].labels) << expected[i].what;
  }
}

TEST(MoveFromTheMainMenu, TheMoveOntoDay46EndsWithTheGameOverScreen) {
  core::ScreenTable screens = testing::StandInScreens();
  screens.move = ShowMoveScreen;
  GameFixture f(screens);
  f.s.loopControl = 3001;
  f.s.day = 45;
  for (int i = 0; i < 4; ++i) f.term.Press(scan::kDown);
  f.term.Press(scan::kSpace);
  f.term.Type("\r");
  ScriptWalkToBathroom(f.term);
  f.term.LetTimePass();
  f.term.Probe([&] { EXPECT_EQ(f.Row(11).find("Game Over"), 35U); });
  f.term.Type("\r");
  f.Run([&] { core::DayLoop(f.game); });

  ASSERT_FALSE(f.exhausted) << f.exhaustedScreen;
  EXPECT_EQ(f.s.day, 46);
  EXPECT_EQ(f.s.choice, 0);
}

}  // namespace
}  // namespace lt::map

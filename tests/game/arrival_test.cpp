// Keys that arrive together in the whole game on the headless backend: each burst is
// one arrival, and it does what the same keys do typed one at a time. Cursor presses at
// the main menu and on the map, the space bar behind a cursor key (into the Lunch
// Lady's screen), typed answers behind the space bar, a whole move.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/screen_table.hpp"
#include "support/game_fixture.hpp"

namespace lt::testing {
namespace {

namespace scan = pc::scan;
using Events = std::vector<pc::KeyEvent>;

// A key as a player strikes it: a press and a release, or a typed character.
struct Stroke {
  Events events;
};
Stroke K(std::uint8_t scanCode) { return {{pc::Press(scanCode), pc::Release(scanCode)}}; }
Stroke C(char c) { return {pc::EventsForCharacter(c)}; }
std::vector<Stroke> Times(int n, std::uint8_t scanCode) {
  return std::vector<Stroke>(static_cast<std::size_t>(n), K(scanCode));
}
std::vector<Stroke> Typed(std::string_view text) {
  std::vector<Stroke> strokes;
  for (const char c : text) strokes.push_back(C(c));
  return strokes;
}
std::vector<Stroke> Seq(std::initializer_list<std::vector<Stroke>> parts) {
  std::vector<Stroke> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Every stroke at a wait of its own, or all of them as one arrival.
void ScriptOneByOne(terminal::HeadlessTerminal& t, const std::vector<Stroke>& strokes) {
  for (const Stroke& s : strokes) t.AtNextWait(s.events);
}
void ScriptTogether(terminal::HeadlessTerminal& t, const std::vector<Stroke>& strokes) {
  Events all;
  for (const Stroke& s : strokes) all.insert(all.end(), s.events.begin(), s.events.end());
  t.AtNextWait(all);
}

TEST(Burst, FourDownsInOneArrivalHighlightLineFour) {
  MenuGame f(FullScreenTable());
  f.term.PressTogether({scan::kDown, scan::kDown, scan::kDown, scan::kDown});
  int shown = -1;
  f.term.Probe([&] { shown = HighlightedLine(f.term.Shown()); });
  f.term.Press(scan::kQ);
  f.RunDayLoop();
  EXPECT_FALSE(f.exhausted) << f.exhaustedScreen;
  EXPECT_EQ(shown, 4);  // the first press shows line 1 again
}

TEST(Burst, DownThenSpaceFromLineFourOpenTheLunchLady) {
  MenuGame f(FullScreenTable());
  ScriptOneByOne(f.term, Times(4, scan::kDown));  // line 4
  int before = -1;
  f.term.Probe([&] { before = HighlightedLine(f.term.Shown()); });
  f.term.PressTogether({scan::kDown, scan::kSpace});
  f.RunDayLoop();  // the script ends at the Lunch Lady's question
  ASSERT_TRUE(f.exhausted);
  EXPECT_EQ(before, 4);
  EXPECT_EQ(f.At(4, 23, 34), "|          Loan Shark            |");
  EXPECT_EQ(f.At(12, 8, 21), "What is your choice? ");
}

TEST(Burst, TenLeftsInOneArrivalMoveTheMarkerTenColumns) {
  MenuGame f(FullScreenTable());
  ScriptOneByOne(f.term, Seq({Times(4, scan::kDown), {K(scan::kSpace), C('\r')}}));
  f.term.PressTogether(std::vector<std::uint8_t>(10, scan::kLeft));
  f.RunDayLoop();  // the script ends on the map
  ASSERT_TRUE(f.exhausted);
  EXPECT_EQ(f.s.mapColumn, 30);
  EXPECT_EQ(f.s.mapRow, 11);
  EXPECT_EQ(f.CellAt(11, 30).code, '*');
  EXPECT_EQ(f.At(21, 2, 20), "Col =  30  Row =  11");
}

// The same keys, one at a time and all in one arrival: the same game.
TEST(Burst, AnArrivalDoesWhatItsKeysDoTypedOneAtATime) {
  struct Case {
    const char* name;
    std::vector<Stroke> strokes;
    bool timePasses;                             // the arrival's wait runs out after the keys
    std::function<void(const MenuGame&)> check;  // what the keys did
  };
  const Case kCases[] = {
      {"four downs, space, enter, ten lefts",
       Seq({Times(4, scan::kDown), {K(scan::kSpace), C('\r')}, Times(10, scan::kLeft)}), false,
       [](const MenuGame& g) {
         EXPECT_EQ(g.s.mapColumn, 30);
         EXPECT_EQ(g.CellAt(11, 30).code, '*');
       }},
      {"a purchase typed behind the space bar",
       Seq({Times(2, scan::kDown), {K(scan::kSpace)}, Typed("7\r2\r\r")}), false,
       [](const MenuGame& g) {
         EXPECT_EQ(g.s.held[7], 2);
         EXPECT_EQ(g.Row(9).substr(28, 15), "* 1. Price List");
       }},
      {"a sale refused, then the lunch lady",
       Seq({Times(3, scan::kDown),
            {K(scan::kSpace)},
            Typed("7\r\r"),
            Times(5, scan::kDown),
            {K(scan::kSpace)},
            Typed("1\r100\r\r")}),
       false,
       [](const MenuGame& g) {
         EXPECT_EQ(g.s.debt, 5100);
         EXPECT_EQ(g.s.cash, 10100);
       }},
      {"a whole move",
       Seq({Times(4, scan::kDown),
            {K(scan::kSpace), C('\r')},
            Times(27, scan::kLeft),
            Times(5, scan::kUp),
            Times(2, scan::kLeft),
            {K(scan::kUp)}}),
       true, [](const MenuGame& g) { EXPECT_EQ(g.s.day, 1); }},
      {"a move, then the price list and a quit",
       Seq({Times(4, scan::kDown),
            {K(scan::kSpace), C('\r')},
            Times(27, scan::kLeft),
            Times(5, scan::kUp),
            Times(2, scan::kLeft),
            {K(scan::kUp), C('x')},
            {K(scan::kSpace)},
            Typed("\r"),
            {K(scan::kQ)}}),
       false,
       [](const MenuGame& g) {
         EXPECT_EQ(g.s.pricesLocked, 1);  // the price list was open
         EXPECT_EQ(g.s.day, 600);         // Q at the main menu
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MenuGame apart(FullScreenTable());
    MenuGame together(FullScreenTable());
    ScriptOneByOne(apart.term, c.strokes);
    ScriptTogether(together.term, c.strokes);
    if (c.timePasses) {
      apart.term.LetTimePass();
      together.term.LetTimePass();
    }
    apart.RunDayLoop();
    together.RunDayLoop();
    EXPECT_TRUE(apart.term.ScriptDone());
    EXPECT_TRUE(together.term.ScriptDone());
    EXPECT_EQ(together.exhausted, apart.exhausted);
    EXPECT_EQ(together.ended, apart.ended);
    EXPECT_EQ(together.Dump(), apart.Dump());
    EXPECT_EQ(together.console.TypeAheadSize(), apart.console.TypeAheadSize());
    const core::GameState& a = apart.s;
    const core::GameState& b = together.s;
    EXPECT_EQ(b.day, a.day);
    EXPECT_EQ(b.cash, a.cash);
    EXPECT_EQ(b.debt, a.debt);
    EXPECT_EQ(b.held, a.held);
    EXPECT_EQ(b.choice, a.choice);
    EXPECT_EQ(b.highlight, a.highlight);
    EXPECT_EQ(b.mapRow, a.mapRow);
    EXPECT_EQ(b.mapColumn, a.mapColumn);
    c.check(together);
  }
}

}  // namespace
}  // namespace lt::testing

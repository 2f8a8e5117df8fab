// The move and the school map. The map loop only re-binds the cursor keys; all
// movement happens in the handlers, which run between its steps, and every handler
// redraws the whole map, whose last step can start the arrival.
#include "game/map/map_walk.hpp"

#include <cstdint>

#include "console/single.hpp"
#include "console/text_value.hpp"
#include "game/core/main_menu.hpp"
#include "game/map/arrival.hpp"

namespace lt::map {
namespace {

using console::Number;
using console::Tab;
using console::Text;

constexpr const char* kUseArrows = "USE THE NUMPAD ARROWS";
constexpr const char* kHitEnter = "HIT <ENTER> TO CONTINUE";
constexpr const char* kBathroom = "Bathroom";
constexpr const char* kLine = "\xC4";    // ─
constexpr const char* kWall = "\xB3";    // │
constexpr const char* kCorner = "\xD9";  // ┘
constexpr const char* kMarker = "*";
constexpr int kRightWall = 78;
constexpr int kRoomWall = 15;

// The row `rows` below the top line, as a single.
float BelowTop(float topRow, int rows) {
  return console::ToSingle(static_cast<double>(topRow) + static_cast<double>(rows));
}

// The column that centres a text on the 80 columns, as a single (Locate makes it whole).
float CentredColumn(const char* text) {
  return console::ToSingle((80.0 - static_cast<double>(console::TextLength(text))) / 2.0);
}

// The top line: "─" in columns 1 to 78 of row `loopControl`.
void DrawTopLine(core::Game& g) {
  for (int i = 1; i <= kRightWall; ++i) {
    g.con.Locate(g.s.loopControl, i);
    g.con.PrintLine({Text(kLine)});
  }
}

// The bottom line, 21 rows below the top line; the cursor ends on row 24, column 1.
void DrawBottomLine(core::Game& g) {
  for (int i = 1; i <= kRightWall; ++i) {
    g.con.Locate(BelowTop(g.s.loopControl, 21), i);
    g.con.PrintLine({Text(kLine)});
  }
}

void DrawRoomRow(core::Game& g) {
  g.con.PrintLine({Text(kWall), Tab(kRoomWall), Text(kWall), Tab(kRightWall), Text(kWall)});
}

void DrawHallRow(core::Game& g) { g.con.PrintLine({Text(kWall), Tab(kRightWall), Text(kWall)}); }

// Row 5: the word in red between the walls.
void DrawBathroomRow(core::Game& g) {
  g.con.Print({Text(kWall), Tab(4)});
  g.con.SetColor(4, 0);
  g.con.Print({Text(kBathroom)});
  g.con.SetColor(7, 0);
  g.con.PrintLine({Tab(kRoomWall), Text(kWall), Tab(kRightWall), Text(kWall)});
}

// Row 7: the Bathroom's bottom wall, the doorway in columns 12 to 14, the corner.
void DrawDoorwayRow(core::Game& g) {
  g.con.Print({Text(kWall)});
  for (int k = 2; k <= 11; ++k) g.con.Print({Tab(k), Text(kLine)});
  g.con.PrintLine({Tab(kRoomWall), Text(kCorner), Tab(kRightWall), Text(kWall)});
}

void DrawPositionRow(core::Game& g) {
  g.con.PrintLine({Text(kWall), Text("Col = "), Number(g.s.mapColumn), Text(" Row = "),
                   Number(g.s.mapRow), Tab(kRightWall), Text(kWall)});
}

// Rows 3 to 22, one print statement each.
void DrawRows(core::Game& g) {
  DrawRoomRow(g);
  DrawRoomRow(g);
  DrawBathroomRow(g);
  DrawRoomRow(g);
  DrawDoorwayRow(g);
  for (int row = 8; row <= 20; ++row) DrawHallRow(g);
  DrawPositionRow(g);
  DrawHallRow(g);
}

}  // namespace

void ShowMoveScreen(core::Game& g) {
  g.con.ClearScreen();
  g.con.Locate(11, CentredColumn(kUseArrows));
  g.con.PrintLine({Text(kUseArrows)});
  g.con.Locate(12, CentredColumn(kHitEnter));
  g.con.Print({Text("")});
  g.con.WaitForEnter(kHitEnter, true);
  MapWalk(g);
}

void MapWalk(core::Game& g) {
  core::GameState& s = g.s;
  g.con.ClearScreen();
  g.con.SeedRandom(static_cast<double>(g.con.ClockSeconds()));
  g.Set(s.mapRow, 11);
  g.Set(s.mapColumn, 40);
  g.Set(s.mapDone, "no");
  g.con.ArmTrap(core::kTrapQuit);
  g.con.ArmTrap(core::kTrapUp);
  g.con.ArmTrap(core::kTrapLeft);
  g.con.ArmTrap(core::kTrapRight);
  g.con.ArmTrap(core::kTrapDown);
  DrawMap(g);
  while (g.Test([&] { return s.mapDone != "yes"; })) {
    const std::uint64_t handlersBefore = g.con.HandlersRun();
    g.con.ClearKeyboardStates();
    g.con.BindTrap(core::kTrapUp, core::Handler<OnMapUp>(g, kMapUpLabel));
    g.con.BindTrap(core::kTrapLeft, core::Handler<OnMapLeft>(g, kMapLeftLabel));
    g.con.BindTrap(core::kTrapRight, core::Handler<OnMapRight>(g, kMapRightLabel));
    g.con.BindTrap(core::kTrapDown, core::Handler<OnMapDown>(g, kMapDownLabel));
    if (g.con.HandlersRun() == handlersBefore) g.con.IdleWait();
  }
}

void DrawMap(core::Game& g) {
  core::GameState& s = g.s;
  g.con.ClearScreen();
  g.Set(s.loopControl, 2);
  g.con.ClearScreen();
  DrawTopLine(g);
  DrawRows(g);
  g.con.Locate(s.mapRow, s.mapColumn);
  g.con.PrintLine({Text(kMarker)});
  DrawBottomLine(g);
  if (g.Test([&] { return s.mapColumn <= 11 && s.mapColumn >= 4 && s.mapRow == 5; })) {
    g.Set(s.choice, 1);
    ArriveAt(g);
  }
}

void OnMapUp(core::Game& g) {
  core::GameState& s = g.s;
  g.Let(s.mapRow, [&] { return static_cast<double>(s.mapRow) - 1.0; });
  if (g.Test([&] { return s.mapRow < 4; })) g.Set(s.mapRow, 3);
  if (g.Test([&] { return s.mapRow <= 8 && s.mapRow > 6 && s.mapColumn <= 11; })) {
    g.Set(s.mapRow, 8);
  }
  if (g.Test([&] { return s.mapColumn == 15 && s.mapRow <= 8 && s.mapRow > 6; })) {
    g.Set(s.mapRow, 8);
  }
  DrawMap(g);
}

void OnMapDown(core::Game& g) {
  core::GameState& s = g.s;
  g.Let(s.mapRow, [&] { return static_cast<double>(s.mapRow) + 1.0; });
  if (g.Test([&] { return s.mapRow > 22; })) g.Set(s.mapRow, 22);
  if (g.Test([&] { return s.mapRow >= 6 && s.mapRow < 8 && s.mapColumn <= 11; })) {
    g.Set(s.mapRow, 6);
  }
  DrawMap(g);
}

void OnMapLeft(core::Game& g) {
  core::GameState& s = g.s;
  g.Let(s.mapColumn, [&] { return static_cast<double>(s.mapColumn) - 1.0; });
  if (g.Test([&] { return s.mapColumn < 2; })) g.Set(s.mapColumn, 2);
  if (g.Test([&] { return s.mapColumn <= 16 && s.mapColumn > 14 && s.mapRow <= 7; })) {
    g.Set(s.mapColumn, 16);
  }
  if (g.Test([&] { return s.mapColumn <= 12 && s.mapRow == 7; })) g.Set(s.mapColumn, 12);
  DrawMap(g);
}

void OnMapRight(core::Game& g) {
  core::GameState& s = g.s;
  g.Let(s.mapColumn, [&] { return static_cast<double>(s.mapColumn) + 1.0; });
  if (g.Test([&] { return s.mapColumn > 77; })) g.Set(s.mapColumn, 77);
  if (g.Test([&] { return s.mapRow <= 7 && s.mapColumn >= 14 && s.mapColumn < 16; })) {
    g.Set(s.mapColumn, 14);
  }
  DrawMap(g);
}

}  // namespace lt::map

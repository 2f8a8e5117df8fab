// The arrival, built for six location codes. The map leads only to code 1, the
// Bathroom, which ends the move; the other places start the walk afresh from the
// start cell, still inside the handler that moved the marker.
#include "game/map/arrival.hpp"

#include "game/map/map_walk.hpp"

namespace lt::map {
namespace {

using console::Text;

struct Place {
  const char* name;
  int column;  // where the name is shown on row 13
};

// By location code 1 to 6.
constexpr Place kPlaces[] = {{"Bathroom", 37}, {"Office", 37}, {"C Hall", 37},
                             {"D Hall", 37},   {"E Hall", 37}, {"Playground", 35}};
constexpr int kPlaceCount = 6;
constexpr int kNameRow = 13;
constexpr int kNameSeconds = 5;

// The place's name alone on the screen, until a key or five seconds have passed.
void ShowPlaceName(core::Game& g, const Place& place) {
  g.con.ClearScreen();
  g.con.Locate(kNameRow, place.column);
  g.con.PrintLine({Text(g.s.location)});
  g.con.TimedWait(kNameSeconds);
}

void ArriveAtBathroom(core::Game& g) {
  core::GameState& s = g.s;
  g.Set(s.location, kPlaces[0].name);
  g.Let(s.day, [&] { return static_cast<double>(s.day) + 1.0; });
  g.Set(s.pricesLocked, 0);
  g.Set(s.mapDone, "yes");
  ShowPlaceName(g, kPlaces[0]);
  g.Set(s.choice, 0);
}

// A place that does not end the move: `mapDone` stays as it is, the walk begins again.
void ArriveElsewhere(core::Game& g, const Place& place) {
  core::GameState& s = g.s;
  g.Set(s.location, place.name);
  g.Let(s.day, [&] { return static_cast<double>(s.day) + 1.0; });
  g.Set(s.pricesLocked, 0);
  ShowPlaceName(g, place);
  MapWalk(g);
}

}  // namespace

void ArriveAt(core::Game& g) {
  if (g.Test([&] { return g.s.choice == 1; })) ArriveAtBathroom(g);
  for (int code = 2; code <= kPlaceCount; ++code) {
    if (g.Test([&] { return g.s.choice == static_cast<float>(code); })) {
      ArriveElsewhere(g, kPlaces[code - 1]);
    }
  }
}

}  // namespace lt::map

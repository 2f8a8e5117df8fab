// The move: the instruction screen, the walk of the "*" marker over the school map
// with the keypad's cursor keys, the drawing of the map and the four key handlers
// that step the marker, keep it out of the walls and redraw.
#pragma once

#include "game/core/game.hpp"

namespace lt::map {

void ShowMoveScreen(core::Game& g);
void MapWalk(core::Game& g);
void DrawMap(core::Game& g);

void OnMapUp(core::Game& g);
void OnMapDown(core::Game& g);
void OnMapLeft(core::Game& g);
void OnMapRight(core::Game& g);

}  // namespace lt::map

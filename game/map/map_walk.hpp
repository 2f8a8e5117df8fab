// The move: the instruction screen, the walk of the "*" marker over the school map with
// the keypad's cursor keys, the drawing of the map and the four key handlers, with
// their labels, that step the marker, keep it out of the walls and redraw.
#pragma once

#include <string_view>

#include "game/core/game.hpp"

namespace lt::map {

void ShowMoveScreen(core::Game& g);
void MapWalk(core::Game& g);
void DrawMap(core::Game& g);

void OnMapUp(core::Game& g);
void OnMapDown(core::Game& g);
void OnMapLeft(core::Game& g);
void OnMapRight(core::Game& g);

// The labels of the four handlers (see core::kMenuUpLabel).
inline constexpr std::string_view kMapUpLabel = "map up";
inline constexpr std::string_view kMapDownLabel = "map down";
inline constexpr std::string_view kMapLeftLabel = "map left";
inline constexpr std::string_view kMapRightLabel = "map right";

}  // namespace lt::map

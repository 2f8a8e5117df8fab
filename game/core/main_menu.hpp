// The four handlers of the main menu, their trap numbers and labels: cursor up and down
// move the highlight, Q quits, the space bar runs the selected screen (inside the
// handler, so handlers nest).
#pragma once

#include <string_view>

#include "game/core/game.hpp"

namespace lt::core {

void OnUpKey(Game& g);
void OnDownKey(Game& g);
void OnQuitKey(Game& g);
void OnSelectKey(Game& g);

// Trap numbers of the game's keys.
inline constexpr int kTrapUp = 11;
inline constexpr int kTrapLeft = 12;
inline constexpr int kTrapRight = 13;
inline constexpr int kTrapDown = 14;
inline constexpr int kTrapQuit = 15;
inline constexpr int kTrapSelect = 16;

// The labels of the handlers (console::TrapHandler::label): a place ("menu": the main
// menu's highlight; "map": the move's marker, also once the map has gone), then what
// the key does there. The map's are in map_walk.hpp.
inline constexpr std::string_view kMenuUpLabel = "menu up";
inline constexpr std::string_view kMenuDownLabel = "menu down";
inline constexpr std::string_view kQuitLabel = "quit";
inline constexpr std::string_view kSelectLabel = "select";

}  // namespace lt::core

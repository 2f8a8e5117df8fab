// The four handlers of the main menu: cursor up and down move the highlight, Q quits,
// the space bar runs the selected screen (inside the handler, so handlers nest).
#pragma once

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

}  // namespace lt::core

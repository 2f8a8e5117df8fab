// The desk behind main-menu choice 7: the units held and the recorded price of each
// item, then the money in hand and a wait for Enter.
#pragma once

#include "game/core/game.hpp"

namespace lt::trading {

// Counts its rows in loopControl (1 to 7, left at 8) and sets choice to 0 last.
void ShowDesk(core::Game& g);

}  // namespace lt::trading

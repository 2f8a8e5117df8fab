// The price list behind main-menu choice 1: where the player is, today's price of
// each item, the money and the day, then a wait for Enter.
#pragma once

#include "game/core/game.hpp"

namespace lt::trading {

// Counts its rows in loopControl (1 to 7, left at 8) and sets choice to 0 last.
void ShowPriceList(core::Game& g);

}  // namespace lt::trading

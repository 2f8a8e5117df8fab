// The sell screen behind main-menu choice 3: which item and, if at least one unit
// is held, how many; one attempt per visit.
#pragma once

#include "game/core/game.hpp"

namespace lt::trading {

// Repeats the item menu only while the answer's value is 0 or less, or above 8;
// sets choice to 0 last.
void SellGoods(core::Game& g);

}  // namespace lt::trading

// The buy screen behind main-menu choice 2: which item and how many, the space and
// money tests, and at most one purchase per visit.
#pragma once

#include "game/core/game.hpp"

namespace lt::trading {

// Repeats the item menu until one purchase goes through or the answer is "8";
// sets choice to 0 last.
void BuyGoods(core::Game& g);

}  // namespace lt::trading

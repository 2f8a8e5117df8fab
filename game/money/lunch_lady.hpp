// The Lunch Lady, the game's loan shark: one action per visit, a loan (while the
// debt is below the limit) or a repayment, each changing cash and debt alike.
#pragma once

#include "game/core/game.hpp"

namespace lt::money {

void ShowLunchLady(core::Game& g);

}  // namespace lt::money

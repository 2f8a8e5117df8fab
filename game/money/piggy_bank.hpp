// The piggy bank: savings apart from the cash in hand, deposited and removed as often
// as the player likes; the menu comes back after every action until "3. Main Menu".
#pragma once

#include "game/core/game.hpp"

namespace lt::money {

void ShowPiggyBank(core::Game& g);

}  // namespace lt::money

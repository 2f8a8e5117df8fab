// The end of the game: cash, debt and savings, and the net total below a rule.
#pragma once

#include "game/core/game.hpp"

namespace lt::core {

void ShowGameOver(Game& g);

}  // namespace lt::core

// From the start of the program to the first main screen: the start values of the
// game state and the title sequence (the flickering banner, the introduction, the wait).
#pragma once

#include "game/core/game.hpp"

namespace lt::core {

void StartUp(Game& g);
void ShowTitle(Game& g);

}  // namespace lt::core

// The end of a move: the place named by the location code in `choice` becomes the
// location, the day advances, the prices are unlocked and the name is shown alone.
#pragma once

#include "game/core/game.hpp"

namespace lt::map {

void ArriveAt(core::Game& g);

}  // namespace lt::map

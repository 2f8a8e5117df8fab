// The spine of the game: each pass draws the day's prices unless they are locked,
// draws the main screen, sets up the key traps and runs the menu loop, which only
// re-binds the keys and redraws; everything the player does happens in handlers.
#pragma once

#include "game/core/game.hpp"

namespace lt::core {

void DayLoop(Game& g);
void MenuLoop(Game& g);
void DrawPrices(Game& g);
void DrawMainHeader(Game& g);
void DrawMainMenu(Game& g, int highlighted);

// One price by the daily rule: Floor(r * range) + base.
double DailyPrice(double random, int item);

}  // namespace lt::core

// The eight-line item menu shared by the buy and sell screens, and the turning of
// an accepted answer "1" to "7" into the internal code of its item.
#pragma once

#include <string>

#include "game/core/game.hpp"

namespace lt::trading {

// Clears the screen and draws "(1) Rolex" .. "(8) Return to Main Menu" at column 29
// on rows 7 to 14; the cursor ends at row 17, column 1.
void DrawItemMenu(core::Game& g);

// Tests the answer against "1" to "7" in turn; the first that holds replaces the
// answer by its item's code. False when none holds.
bool TakeItemCode(core::Game& g, std::string& answer);

}  // namespace lt::trading

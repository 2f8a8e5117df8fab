// What the game tells apart among terminals beyond the environment's conventions:
// whether the line feed is the keypad's Enter, as in alacritty, whose keypad Enter sends
// it in every keypad mode and whatever Num Lock says. Known from TERM and from the
// terminal's answer to the secondary device attributes request, which comes back
// through ssh too, where the environment is lost.
#pragma once

#include <string_view>

#include "terminal/ansi/keyboard_protocol.hpp"

namespace lt::terminal {

// The secondary device attributes request, sent ahead of the keyboard protocol's query.
inline constexpr std::string_view kAskSecondaryAttributes = "\x1b[>c";

// TERM names alacritty (alacritty, alacritty-direct).
bool LineFeedIsEnter(std::string_view term);
// The answer is alacritty's: terminal type 0 and 1 as its last field (CSI > 0 ; v ; 1 c).
bool LineFeedIsEnter(const TerminalAnswer& answer);

}  // namespace lt::terminal

// The decisions from TERM and from the secondary device attributes, as measured:
// alacritty 0.11 answers CSI > 0 ; 1700 ; 1 c; xterm 41, urxvt 85, mlterm 24, VTE 65,
// kitty 1 (with 26 last), konsole 1, zutty 64, tmux 84 and GNU screen 83 as the type.
#include "terminal/ansi/terminal_kind.hpp"

namespace lt::terminal {

bool LineFeedIsEnter(std::string_view term) { return term.starts_with("alacritty"); }

bool LineFeedIsEnter(const TerminalAnswer& answer) {
  return answer.kind == TerminalAnswer::Kind::kSecondaryAttributes && answer.attributes[0] == 0 &&
         answer.attributes[2] == 1;
}

}  // namespace lt::terminal

// What the terminal edition takes from the environment it was started in: the
// character set of the locale, NO_COLOR, and whether TERM names a terminal that can
// place its cursor. The game itself reads none of it; none of it changes a rule.
#pragma once

#include <functional>

#include "terminal/ansi/character_set.hpp"

namespace lt::terminal {

struct Conventions {
  CharacterSet characters = CharacterSet::kUtf8;  // of the output and of typed bytes
  bool colour = true;                             // false: NO_COLOR set and not empty
  bool cursorAddressing = true;                   // false: TERM=dumb
  // An erase fills with the colours selected; ErasesInCurrentBackground (in
  // background_erase.hpp) decides it, from files as well as the environment.
  bool backgroundErase = true;
  // The line feed is the keypad's Enter: TERM names alacritty (its answer to the
  // secondary device attributes says so too, where TERM does not).
  bool lineFeedIsEnter = false;
};

// The value of an environment variable, or null when it is not set.
using EnvironmentVariable = std::function<const char*(const char* name)>;

// The locale is named by the first non-empty of LC_ALL, LC_CTYPE and LANG, read by
// its name alone: whether the machine has that locale installed does not matter. An
// unset TERM is taken for a terminal that places its cursor.
Conventions ConventionsOf(const EnvironmentVariable& variable);

}  // namespace lt::terminal

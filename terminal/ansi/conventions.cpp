// The environment read for the terminal edition's conventions, in the order the C
// library reads the locale's variables.
#include "terminal/ansi/conventions.hpp"

#include <string_view>

#include "terminal/ansi/terminal_kind.hpp"

namespace lt::terminal {
namespace {

std::string_view Value(const EnvironmentVariable& variable, const char* name) {
  const char* value = variable(name);
  return value == nullptr ? std::string_view{} : std::string_view{value};
}

}  // namespace

Conventions ConventionsOf(const EnvironmentVariable& variable) {
  Conventions conventions;
  std::string_view locale;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    locale = Value(variable, name);
    if (!locale.empty()) break;
  }
  conventions.characters = CharacterSetOfLocale(locale);
  conventions.colour = Value(variable, "NO_COLOR").empty();
  conventions.cursorAddressing = Value(variable, "TERM") != "dumb";
  conventions.lineFeedIsEnter = LineFeedIsEnter(Value(variable, "TERM"));
  return conventions;
}

}  // namespace lt::terminal

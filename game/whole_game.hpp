// One whole run of the game on a console: the start values, the title and the day loop
// until the program ends, the last screen presented. Each edition's main calls it and
// turns the end (its reason, and what happened) into its own exit status; in a build
// without exceptions an end inside the game does not come back.
#pragma once

#include "console/console.hpp"
#include "game/core/day_loop.hpp"
#include "game/core/start_up.hpp"
#include "game/screen_table.hpp"
#include "pc/program_end.hpp"

namespace lt {

// Without exceptions (see pc::EndRun) an end inside the game never returns here.
inline pc::ProgramEnd PlayWholeGame(console::Console& console) {
  core::Game game(console, FullScreenTable());
#if defined(__cpp_exceptions)
  try {
#endif
    core::StartUp(game);
    core::ShowTitle(game);
    core::DayLoop(game);
    console.Present();
#if defined(__cpp_exceptions)
  } catch (const pc::ProgramEnd& end) {
    return end;
  }
#endif
  return pc::ProgramEnd{};
}

}  // namespace lt

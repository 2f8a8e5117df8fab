// Ending the program from anywhere, however deeply handlers are nested: one exception
// type, caught in main, so that every destructor (the terminal's restore among
// them) runs on the way out.
#pragma once

#include <string>

namespace lt::pc {

enum class EndReason {
  kGameOver,    // the loops ended: the quit key, the last day, "8. Quit"
  kBreak,       // Ctrl+C or Ctrl+Break: "*Break*"
  kInputEnded,  // the terminal closed, hung up or failed
  kSignal,      // SIGTERM and the like, sent from outside, or the program's own fault
};

struct ProgramEnd {
  EndReason reason = EndReason::kGameOver;
  std::string detail;   // what happened, in words, for the ends that are not the game's own
  int systemError = 0;  // kInputEnded: the errno of the failure (0: none); kSignal: the signal
};

}  // namespace lt::pc

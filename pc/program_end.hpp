// Ending the program from anywhere, however deeply handlers are nested: one exception
// type with the reason of the end, thrown by EndRun and caught in main, so that every
// destructor (the terminal's restore among them) runs on the way out. A build without
// exceptions (the web edition, whose page drops the whole program at its end and has
// nothing to restore) hands the end to the platform where it happens.
#pragma once

#include <string>

namespace lt::pc {

enum class EndReason {
  kGameOver,       // the loops ended: the quit key, the last day, "8. Quit"
  kBreak,          // Ctrl+C or Ctrl+Break: "*Break*"
  kInputEnded,     // the terminal closed, hung up or failed
  kSignal,         // SIGTERM and the like, sent from outside, or the program's own fault
  kReplayStopped,  // a journal replayed went another way than the game it recorded
};

// The ends the game itself gives (its loops ended, or a Break): a game that ended so is
// over; after any other end it can go on where it stopped.
constexpr bool EndedByTheGame(EndReason reason) {
  return reason == EndReason::kGameOver || reason == EndReason::kBreak;
}

struct ProgramEnd {
  EndReason reason = EndReason::kGameOver;
  std::string detail;   // what happened, in words, for the ends that are not the game's own
  int systemError = 0;  // kInputEnded: the errno of the failure (0: none); kSignal: the signal
};

// Provided by a platform built without exceptions: makes the end known as main would
// and never returns.
[[noreturn]] void EndWithoutUnwinding(const ProgramEnd& end);

// Ends the program: throws the end to main, or without exceptions ends it here.
[[noreturn]] inline void EndRun(ProgramEnd end) {
#if defined(__cpp_exceptions)
  throw end;
#else
  EndWithoutUnwinding(end);
#endif
}

}  // namespace lt::pc

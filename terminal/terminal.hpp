// The machine under the console: PC key events in through one call, an arrival at a
// time, the text screen out, a monotonic clock, the time of day and a beep, and nothing
// only tests use. The real terminal, the browser and the tests' headless backend
// implement it; bytes exist only inside the real terminal.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/key_event.hpp"
#include "pc/text_screen.hpp"

namespace lt::terminal {

struct TimeOfDay {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;
};

inline constexpr std::int64_t kNoDeadline = -1;

class Terminal {
 public:
  virtual ~Terminal() = default;

  // The one input call. Hands over, without waiting, the events of the next
  // arrival: what came in together (one read of the input, one group of a script).
  // The console acts on the events of one arrival one after another: those behind a
  // captured press wait until its handler has run. False, with `events` empty, when
  // nothing has arrived.
  virtual bool TakeArrival(std::vector<pc::KeyEvent>& events) = 0;

  // Blocks until a key event can be taken or the monotonic clock reaches the
  // deadline (kNoDeadline: no limit). Throws ProgramEnd when the input
  // has ended or the program is told to end from outside.
  virtual void Wait(std::int64_t deadlineMs) = 0;

  // A pause of the program's own (the pacing of an animation), not a wait for the
  // player: blocks like Wait. The headless backend only moves its clock.
  virtual void Pause(std::int64_t untilMs) { Wait(untilMs); }

  // Makes the terminal show the screen model as it stands now.
  virtual void Present(const pc::TextScreen& screen) = 0;

  virtual std::int64_t MonotonicMs() = 0;
  virtual TimeOfDay LocalTime() = 0;
  virtual void Beep() = 0;
};

}  // namespace lt::terminal

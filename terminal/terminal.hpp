// The machine under the console: PC key events in, the text screen out, a monotonic
// clock, the time of day and a beep. The real terminal and the headless backend of
// the tests are its two implementations; bytes exist only inside the real one.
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

  // Hands over the next key event that has arrived, without waiting; false when
  // none has. The console takes events through TakeArrival, at every operation
  // and inside every wait.
  virtual bool TakeEvent(pc::KeyEvent& event) = 0;

  // Hands over, without waiting, the events of the next arrival: what came in
  // together (one read of the input, one group of a script). The console acts on
  // the events of one arrival one after another: those behind a captured press wait
  // until its handler has run. False, with `events` empty, when nothing has arrived.
  // By default everything TakeEvent has ready counts as one arrival.
  virtual bool TakeArrival(std::vector<pc::KeyEvent>& events) {
    events.clear();
    pc::KeyEvent event;
    while (TakeEvent(event)) events.push_back(event);
    return !events.empty();
  }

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

  // Test support: a backend that wants to hear of every step point of the game
  // says so once; the console then calls OnStep before each step and OnHandler
  // around each handler. The real terminal does not, so the step stays one flag test.
  virtual bool WantsSteps() const { return false; }
  virtual void OnStep(std::uint64_t /*stepNumber*/) {}
  virtual void OnHandler(int /*trap*/, bool /*started*/) {}
};

}  // namespace lt::terminal

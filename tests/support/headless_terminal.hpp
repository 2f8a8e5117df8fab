// The backend every game test runs on, and the console's step observer: key events
// scripted to arrive at the game's next wait, at its N-th step point or at a moment of
// a fake clock (which may start at any moment and time of day) that jumps to the next
// deadline (so no test sleeps), and read access to what was presented, the beeps and a
// log of step points and handlers. Every scripted group of events is one arrival: the
// events came in together, as what one read of a real terminal brings.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/step_observer.hpp"
#include "terminal/terminal.hpp"

namespace lt::terminal {

// Thrown when the game waits for a key and the script has nothing more to give.
struct ScriptExhausted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Also the console's step observer: pass it to the Console as well, so that steps are
// counted and logged and AtStep can deliver.
class HeadlessTerminal final : public Terminal, public console::StepObserver {
 public:
  using Events = std::vector<pc::KeyEvent>;

  // ---- The script. Each group of events arrives whole, as one arrival, at one wait
  // of the game.
  HeadlessTerminal& AtNextWait(Events group);
  // Each character typed at a wait of its own (Shift around capitals), e.g. "12\r".
  HeadlessTerminal& Type(std::string_view text);
  // The whole text as one arrival at the next wait (a paste, a batching link).
  HeadlessTerminal& TypeTogether(std::string_view text);
  // One press of a key (and its release) at the next wait.
  HeadlessTerminal& Press(std::uint8_t scanCode, bool extended = false);
  // A press and release of each key, in order, as one arrival at the next wait.
  HeadlessTerminal& PressTogether(const std::vector<std::uint8_t>& scanCodes);
  // The next wait with a deadline runs to it (a timed wait that nobody cuts short).
  HeadlessTerminal& LetTimePass();
  // Runs a check at the next wait, before anything arrives there.
  HeadlessTerminal& Probe(std::function<void()> probe);
  // Events at the N-th step point (1-based, counted over the whole run); groups for
  // the same step join into one arrival.
  HeadlessTerminal& AtStep(std::uint64_t step, Events group);
  // Events when the fake clock reaches the moment, one arrival per group.
  HeadlessTerminal& AtTime(std::int64_t ms, Events group);
  // The fake clock starts at this moment instead of 0 (a machine that has run a while,
  // or one that goes on where another stopped).
  HeadlessTerminal& StartClockAt(std::int64_t ms) {
    now_ = ms;
    return *this;
  }
  // The time of day at the clock's 0 (12:00 unless set); it goes on with the clock.
  HeadlessTerminal& StartTimeOfDay(TimeOfDay time) {
    timeOfDay_ = time;
    return *this;
  }

  // ---- Terminal.
  bool TakeArrival(Events& events) override;
  void Wait(std::int64_t deadlineMs) override;
  void Pause(std::int64_t untilMs) override;
  void Present(const pc::TextScreen& screen) override;
  std::int64_t MonotonicMs() override { return now_; }
  TimeOfDay LocalTime() override;
  void Beep() override { ++beeps_; }

  // ---- StepObserver.
  void OnStep(std::uint64_t stepNumber) override;
  void OnHandler(int trap, bool started) override;

  // ---- What the game did.
  const pc::TextScreen& Shown() const { return shown_; }
  int Beeps() const { return beeps_; }
  int Waits() const { return waits_; }
  std::uint64_t Steps() const { return steps_; }
  bool ScriptDone() const { return script_.empty() && atStep_.empty() && atTime_.empty(); }
  // "step N", "handler T start", "handler T end" lines, when logging is on.
  void LogSteps(bool on) { logging_ = on; }
  const std::vector<std::string>& Log() const { return log_; }

 private:
  struct Entry {
    enum class Kind { kEvents, kLetTimePass, kProbe } kind = Kind::kEvents;
    Events events;
    std::function<void()> probe;
  };

  void Deliver(const Events& group);

  std::deque<Entry> script_;
  std::map<std::uint64_t, Events> atStep_;
  std::multimap<std::int64_t, Events> atTime_;
  std::deque<Events> inbox_;  // arrivals delivered and not yet taken, none empty
  pc::TextScreen shown_;
  TimeOfDay timeOfDay_{12, 0, 0, 0};
  std::int64_t now_ = 0;
  std::uint64_t steps_ = 0;
  int beeps_ = 0;
  int waits_ = 0;
  bool logging_ = false;
  std::vector<std::string> log_;
};

}  // namespace lt::terminal

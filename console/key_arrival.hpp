// Key arrival: the machine that takes each arrival of key events (what came in
// together) and decides, event by event, what it is: a press a trap captures, a key
// for the type-ahead queue, a break, or one that must wait. The events behind a press
// that starts a handler wait until that handler has returned, or until the game is
// about to wait for the player (the idle wait, a line input, a timed wait), which then
// takes them one at a time, as far as it needs them; what it leaves waits for the
// game's next wait. A press of a held trap, or of one with no handler, holds nothing.
// A Ctrl+C or Ctrl+Break acts only once the line editor has taken the keys of its
// arrival queued before it.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <variant>
#include <vector>

#include "console/key_traps.hpp"
#include "pc/key_event.hpp"

namespace lt::console {

class KeyArrival {
 public:
  static constexpr std::size_t kTypeAheadLimit = 65536;

  // What the machine makes happen outside itself.
  class Effects {
   public:
    virtual void Beep() = 0;                // a press refused, or the queue full
    [[noreturn]] virtual void Break() = 0;  // Ctrl+C or Ctrl+Break acts: never returns
   protected:
    ~Effects() = default;
  };

  // What the events at the front of the waiting list wait for.
  struct Open {};      // nothing: the next one can be classified
  struct HandlerRun {  // the return of the handler run that a press starts
    int trap = 0;
    bool started = false;  // the run has started, at `depth`
    int depth = 0;
  };
  struct NextWait {};  // the game's next wait for the player (a wait came first, inside the run)
  struct TypeAheadTaken {    // the line editor's taking of the keys before a break
    std::uint64_t pops = 0;  // pops at which those keys are taken
  };
  using Gate = std::variant<Open, HandlerRun, NextWait, TypeAheadTaken>;

  KeyArrival(KeyTraps& traps, Effects& effects) : traps_(traps), effects_(effects) {}

  // One arrival: classified at once, or behind what still waits.
  void Admit(const std::vector<pc::KeyEvent>& events);
  // Waiting events whose gate has opened (their handler has returned, the keys before
  // a break are taken, their run was called off) act now.
  void Release();
  // The game would wait for the player now: the first waiting event acts, whatever it
  // waits for. False when none waits.
  bool ReleaseOneForWait();
  // The handler runs of the traps, as the console starts and finishes them.
  void HandlerStarted(int trap);
  void HandlerReturned(int trap, int depth);

  // The type-ahead queue, in the order the keys were typed.
  std::optional<pc::TypedKey> TakeTyped();
  std::size_t TypedCount() const { return typeAhead_.size(); }

  std::uint64_t Presses() const { return presses_; }  // every press counts: it ends a timed wait
  std::uint8_t StatusByte() const { return status_; }
  void ClearStatus() { status_ = 0; }
  std::size_t WaitingCount() const { return waiting_.size(); }
  const Gate& CurrentGate() const { return gate_; }

 private:
  // What the classification of one event means for the events behind it.
  enum class Outcome : std::uint8_t {
    kTaken,      // done: the next event can be classified
    kHoldsRest,  // a press that starts a handler: the rest wait for its run
    kHeldBack,   // a break behind keys of its arrival: it waits itself, and the rest
  };
  struct WaitingEvent {
    pc::KeyEvent event;
    std::uint64_t arrival;
    bool isBreak = false;  // held back as a break: it stays one, whatever the states then
  };

  Outcome Classify(WaitingEvent& next, bool forWait);
  [[noreturn]] void Break();  // the queue emptied, then the break acts
  bool IsBreak(const pc::KeyEvent& event) const;
  bool KeysOfArrivalQueued() const;
  bool GateOpen();
  void Enqueue(pc::TypedKey key);

  KeyTraps& traps_;
  Effects& effects_;
  std::deque<WaitingEvent> waiting_;
  Gate gate_;
  std::uint64_t arrivals_ = 0;
  std::uint64_t classifying_ = 0;       // the arrival of the event classified last
  std::uint64_t arrivalFirstPush_ = 0;  // pushes_ when that arrival's first event came
  std::deque<pc::TypedKey> typeAhead_;
  std::uint64_t pushes_ = 0;  // keys ever put into the type-ahead queue
  std::uint64_t pops_ = 0;    // keys ever taken out
  std::uint8_t status_ = 0;
  std::uint64_t presses_ = 0;
};

}  // namespace lt::console

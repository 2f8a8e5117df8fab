// The arrival machine's work: each event against the trap states of its moment, the
// gate in front of the events that wait (its opening, and the release of what waits
// behind it), and the type-ahead queue.
#include "console/key_arrival.hpp"

#include <exception>

namespace lt::console {

void KeyArrival::Admit(const std::vector<pc::KeyEvent>& events) {
  const std::uint64_t arrival = ++arrivals_;
  std::size_t i = 0;
  if (waiting_.empty()) {
    for (; i < events.size(); ++i) {
      WaitingEvent next{events[i], arrival};
      const Outcome outcome = Classify(next, false);
      if (outcome == Outcome::kTaken) continue;
      if (outcome == Outcome::kHeldBack) waiting_.push_back(next);
      ++i;
      break;
    }
  }
  for (; i < events.size(); ++i) waiting_.push_back(WaitingEvent{events[i], arrival});
}

// Each event, in arrival order, against the trap states of this moment. `forWait`:
// the game is about to wait for the player, so a break acts whatever is queued.
KeyArrival::Outcome KeyArrival::Classify(WaitingEvent& next, bool forWait) {
  const pc::KeyEvent& event = next.event;
  if (next.arrival != classifying_) {
    classifying_ = next.arrival;
    arrivalFirstPush_ = pushes_;
  }
  if (next.isBreak) Break();  // held back until the keys before it were taken
  const int caught = traps_.Capture(event, status_);
  if (caught != 0) {
    ++presses_;
    if (caught == KeyTraps::kRefused) {
      effects_.Beep();
      return Outcome::kTaken;
    }
    // A press that will start a handler holds the rest; one of a held trap, or of a
    // trap with no handler, is only remembered.
    const KeyTrap& trap = traps_.Trap(caught);
    if (trap.state != TrapState::kOn || !trap.handler) return Outcome::kTaken;
    gate_ = HandlerRun{caught};
    return Outcome::kHoldsRest;
  }
  if (IsBreak(event)) {
    if (!forWait && KeysOfArrivalQueued()) {
      next.isBreak = true;
      gate_ = TypeAheadTaken{pushes_};
      return Outcome::kHeldBack;
    }
    Break();
  }
  if (event.press) ++presses_;
  status_ = pc::ApplyToStatus(status_, event);
  const auto typed = pc::Translate(event, status_);
  if (typed) Enqueue(*typed);
  return Outcome::kTaken;
}

// Ctrl+C or Ctrl+Break, by the status byte before the press.
bool KeyArrival::IsBreak(const pc::KeyEvent& event) const {
  if (!event.press || (status_ & pc::status::kCtrl) == 0) return false;
  if (event.scan == pc::scan::kScrollLock) return true;
  const auto typed = pc::Translate(event, pc::ApplyToStatus(status_, event));
  return typed && typed->character == pc::kCtrlC;
}

// Keys of the arrival being classified that the line editor has not taken yet.
bool KeyArrival::KeysOfArrivalQueued() const {
  return pushes_ > (arrivalFirstPush_ > pops_ ? arrivalFirstPush_ : pops_);
}

bool KeyArrival::GateOpen() {
  if (auto* run = std::get_if<HandlerRun>(&gate_)) {
    // A press whose run was called off (its trap disarmed) starts nothing.
    if (!run->started && !traps_.Trap(run->trap).pending) gate_ = Open{};
  } else if (auto* typed = std::get_if<TypeAheadTaken>(&gate_)) {
    if (pops_ >= typed->pops) gate_ = Open{};
  }
  return std::holds_alternative<Open>(gate_);
}

void KeyArrival::Release() {
  if (waiting_.empty()) return;
  while (!waiting_.empty() && GateOpen()) {
    WaitingEvent next = waiting_.front();
    waiting_.pop_front();
    if (Classify(next, false) == Outcome::kHeldBack) waiting_.push_front(next);
  }
  if (waiting_.empty()) gate_ = Open{};
}

// The first waiting event is classified whatever it waits for, so a wait takes only as
// many as it needs. The ones behind it wait behind it if it starts a handler,
// otherwise for the game's next wait: once the game has waited for the player inside
// a handler run, the run's return is no longer the moment the player's next key would
// come (a screen's loop goes on).
bool KeyArrival::ReleaseOneForWait() {
  if (waiting_.empty()) return false;
  WaitingEvent next = waiting_.front();
  waiting_.pop_front();
  if (Classify(next, true) == Outcome::kTaken) gate_ = NextWait{};
  if (waiting_.empty()) gate_ = Open{};
  return true;
}

void KeyArrival::HandlerStarted(int trap) {
  auto* run = std::get_if<HandlerRun>(&gate_);
  if (run == nullptr || run->trap != trap || run->started) return;
  run->started = true;
  run->depth = traps_.Depth();
}

// The run that the events wait for has returned: they act now.
void KeyArrival::HandlerReturned(int trap, int depth) {
  const auto* run = std::get_if<HandlerRun>(&gate_);
  if (run == nullptr || run->trap != trap || !run->started || run->depth != depth) return;
  gate_ = Open{};
  Release();
}

void KeyArrival::Break() {
  typeAhead_.clear();
  effects_.Break();
  std::terminate();  // Effects::Break throws; the compiler cannot see it through the call
}

void KeyArrival::Enqueue(pc::TypedKey key) {
  if (typeAhead_.size() >= kTypeAheadLimit) {
    effects_.Beep();  // the queue is full: the key is refused
    return;
  }
  typeAhead_.push_back(key);
  ++pushes_;
}

std::optional<pc::TypedKey> KeyArrival::TakeTyped() {
  if (typeAhead_.empty()) return std::nullopt;
  const pc::TypedKey key = typeAhead_.front();
  typeAhead_.pop_front();
  ++pops_;
  return key;
}

}  // namespace lt::console

// The built-in traps' keys, the capture of presses and the state changes of the traps;
// a trap number outside the table changes nothing.
#include "console/key_traps.hpp"

namespace lt::console {
namespace {

// The keys of traps 1..14: F1..F10, then the keypad's cursor keys.
constexpr int kBuiltIn = KeyTraps::kBuiltIn;
constexpr int kFunctionKeys = 10;
constexpr std::uint8_t kCursorScans[kBuiltIn - kFunctionKeys] = {pc::scan::kUp, pc::scan::kLeft,
                                                                 pc::scan::kRight, pc::scan::kDown};

std::uint8_t BuiltInScan(int trap) {
  // Relies on the scan codes of F1 to F10 being consecutive: trap 10 gives kF1 + 9. Trap 11 takes
  // entry 0 of the table, kUp.
  if (trap <= kFunctionKeys) return static_cast<std::uint8_t>(pc::scan::kF1 + trap - 1);
  return kCursorScans[trap - kFunctionKeys - 1];
}

constexpr std::uint8_t kExtendedFlag = 0x80;  // the flag byte's mark of an extended key

// The flag byte of a press: the shift and lock states that take part, and the
// extended-key mark.
std::uint8_t PressFlags(const pc::KeyEvent& event, std::uint8_t st) {
  std::uint8_t flags = 0;
  // Either Shift bit sets the whole mask, the same form Define stores, because Capture compares
  // the flag bytes for equality.
  if ((st & pc::status::kShift) != 0) flags |= pc::status::kShift;
  flags |= static_cast<std::uint8_t>(
      st & (pc::status::kCtrl | pc::status::kAlt | pc::status::kNumLock | pc::status::kCapsLock));
  if (event.extended) flags |= kExtendedFlag;
  return flags;
}

}  // namespace

KeyTraps::KeyTraps() {
  for (int n = 1; n <= kBuiltIn; ++n) {
    KeyTrap& trap = traps_[Index(n)];
    trap.defined = true;
    trap.scan = BuiltInScan(n);
  }
}

// Marks change through here so that pendingCount_ stays equal to the number of pending traps; a
// second press of a trap already pending counts once.
void KeyTraps::SetPending(KeyTrap& trap, bool pending) {
  if (trap.pending == pending) return;
  trap.pending = pending;
  pendingCount_ += pending ? 1 : -1;
}

const KeyTrap& KeyTraps::Trap(int trap) const {
  static const KeyTrap kNone;
  return Exists(trap) ? traps_[Index(trap)] : kNone;
}

void KeyTraps::Define(int trap, std::uint8_t flags, std::uint8_t scanCode) {
  if (!Exists(trap)) return;
  KeyTrap& t = traps_[Index(trap)];
  if ((flags & pc::status::kShift) != 0)
    flags |= pc::status::kShift;  // either Shift stands for both
  t.defined = true;
  t.flags = flags;
  t.scan = scanCode;
}

void KeyTraps::Arm(int trap) {
  if (Exists(trap)) traps_[Index(trap)].state = TrapState::kOn;
}

void KeyTraps::Disarm(int trap) {
  if (!Exists(trap)) return;
  KeyTrap& t = traps_[Index(trap)];
  // Turning a trap off while its handler runs lasts, since Finish turns on only a held trap. The
  // cleared mark also tells KeyArrival::GateOpen that a run not yet started is called off.
  t.state = TrapState::kOff;
  SetPending(t, false);
}

void KeyTraps::Bind(int trap, TrapHandler handler) {
  if (Exists(trap)) traps_[Index(trap)].handler = handler;
}

int KeyTraps::Capture(const pc::KeyEvent& event, std::uint8_t statusByte) {
  if (!event.press || event.scan == 0) return 0;
  int caught = 0;
  // Built-in traps ignore the shift and lock states and come first; when one is off, a defined
  // trap with the same scan code can still catch the key.
  if (!event.extended) {
    for (int n = 1; n <= kBuiltIn && caught == 0; ++n) {
      const KeyTrap& t = traps_[Index(n)];
      if (t.scan == event.scan && t.state != TrapState::kOff) caught = n;
    }
  }
  if (caught == 0) {
    const std::uint8_t flags = PressFlags(event, statusByte);
    for (int n = kBuiltIn + 1; n <= kCount && caught == 0; ++n) {
      const KeyTrap& t = traps_[Index(n)];
      if (t.defined && t.state != TrapState::kOff && t.flags == flags && t.scan == event.scan) {
        caught = n;
      }
    }
  }
  if (caught == 0) return 0;
  // Tested before the mark is set, so a refused press leaves nothing pending: at depth 199 a press
  // is still marked, at 200 it is not.
  if (depth_ >= kMaxDepth) return kRefused;  // caught, but no room to nest another handler
  SetPending(traps_[Index(caught)], true);
  return caught;
}

int KeyTraps::Runnable() const {
  if (pendingCount_ == 0 || depth_ >= kMaxDepth) return 0;
  for (int n = 1; n <= kCount; ++n) {
    const KeyTrap& t = traps_[Index(n)];
    // The lowest number wins, not the earliest press. A held trap keeps its mark but is passed
    // over until it is on again.
    if (t.state == TrapState::kOn && t.pending && t.handler) return n;
  }
  return 0;
}

// The trap must be in 1..kCount, as there is no Exists check here; a 0 from Runnable must not be
// passed on.
TrapHandler KeyTraps::Start(int trap) {
  KeyTrap& t = traps_[Index(trap)];
  // Cleared before the handler runs, so a press during the run leaves a fresh mark for another
  // run.
  SetPending(t, false);
  t.state = TrapState::kHeld;
  ++depth_;
  ++handlersRun_;
  return t.handler;
}

void KeyTraps::Finish(int trap) {
  KeyTrap& t = traps_[Index(trap)];
  --depth_;
  // An Arm or Disarm made during the run has already replaced kHeld, and that choice stands.
  if (t.state == TrapState::kHeld) t.state = TrapState::kOn;
}

}  // namespace lt::console

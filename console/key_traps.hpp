// The KeyTrap table: 25 traps (1..10 the function keys, 11..14 the keypad's cursor
// keys, 15..25 keys the program defines), their states, pending marks and handlers
// (each with the game's label of what it does), the rules by which a press is captured
// and a handler is started, and the one list of the places where handlers can run
// (below).
//
// Where handlers can run: only inside Console::PollTraps, which the game reaches
//   - at the start of every Console operation (a whole print statement is one), and
//   - at every game step: each assignment to a GameState field and each test, which
//     go through core::Steps::Let and core::Steps::Test.
// Never inside an operation, so never in the middle of a line input or a timed wait.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "pc/key_event.hpp"

namespace lt::console {

struct TrapHandler {
  TrapHandler() = default;
  constexpr TrapHandler(void (*runWith)(void*), void* runOn, std::string_view what = {})
      : run(runWith), context(runOn), label(what) {}

  void (*run)(void* context) = nullptr;
  void* context = nullptr;
  // What the handler does, in the game's words ("menu up", "map left"): for an
  // edition's page that tells the player what a key does now. Never read by the traps.
  std::string_view label;

  bool operator==(const TrapHandler&) const = default;
  explicit operator bool() const { return run != nullptr; }
};

enum class TrapState : std::uint8_t { kOff, kOn, kHeld };

struct KeyTrap {
  TrapState state = TrapState::kOff;
  bool pending = false;
  TrapHandler handler;
  bool defined = false;  // 1..14 are built in; 15..25 need DefineKey
  std::uint8_t flags = 0;
  std::uint8_t scan = 0;
  bool extended = false;  // built-in traps never catch extended keys
};

class KeyTraps {
 public:
  static constexpr int kCount = 25;
  static constexpr int kBuiltIn = 14;  // 1..14 have their keys; 15..25 need DefineKey
  // How deep handlers may nest. A press that would start a handler deeper is
  // refused with a beep, so no key sequence can exhaust the stack.
  static constexpr int kMaxDepth = 200;

  KeyTraps();

  // A trap number outside 1..kCount changes nothing.
  static bool Exists(int trap) { return trap >= 1 && trap <= kCount; }
  void Define(int trap, std::uint8_t flags, std::uint8_t scanCode);
  void Arm(int trap);
  void Disarm(int trap);
  void Bind(int trap, TrapHandler handler);

  static constexpr int kRefused = -1;

  // The capture side: the trap that catches this press under the status byte
  // (0 when none does). A caught press is marked pending; at the depth limit it is
  // thrown away and kRefused returned.
  int Capture(const pc::KeyEvent& event, std::uint8_t statusByte);

  bool AnyPending() const { return pendingCount_ > 0; }
  // The lowest trap that is on, pending and bound, with room to nest; 0 when none.
  int Runnable() const;
  // A handler starts: pending cleared, the trap held.
  TrapHandler Start(int trap);
  // Its handler returned: a held trap is on again (and runs again if pressed meanwhile).
  void Finish(int trap);

  // The trap of that number; one that is off, with no handler, outside 1..kCount.
  const KeyTrap& Trap(int trap) const;
  int Depth() const { return depth_; }
  std::uint64_t HandlersRun() const { return handlersRun_; }

 private:
  static std::size_t Index(int trap) { return static_cast<std::size_t>(trap - 1); }  // 1..kCount
  void SetPending(KeyTrap& trap, bool pending);

  std::array<KeyTrap, kCount> traps_{};
  int pendingCount_ = 0;
  int depth_ = 0;
  std::uint64_t handlersRun_ = 0;
};

}  // namespace lt::console

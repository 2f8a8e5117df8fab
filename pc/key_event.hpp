// Key events of the PC keyboard as the game's machine sees them: scan codes, the mark
// of the extended keys, presses and releases. The keyboard status byte and the
// keyboard's own translation of a press into a typed key (the character code and key
// code that go into the type-ahead queue) live here too, as pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace lt::pc {

// Scan codes that the console and the game name.
namespace scan {
inline constexpr std::uint8_t kEsc = 1;
inline constexpr std::uint8_t kBackspace = 14;
inline constexpr std::uint8_t kTab = 15;
inline constexpr std::uint8_t kQ = 16;  // the top letter row: Q..P are 16..25
inline constexpr std::uint8_t kP = 25;
inline constexpr std::uint8_t kEnter = 28;
inline constexpr std::uint8_t kCtrl = 29;
inline constexpr std::uint8_t kA = 30;  // the middle letter row: A..L are 30..38
inline constexpr std::uint8_t kL = 38;
inline constexpr std::uint8_t kLeftShift = 42;
inline constexpr std::uint8_t kZ = 44;  // the bottom letter row: Z..M are 44..50
inline constexpr std::uint8_t kM = 50;
inline constexpr std::uint8_t kSlash = 53;  // extended: the keypad's /
inline constexpr std::uint8_t kRightShift = 54;
inline constexpr std::uint8_t kKeypadStar = 55;
inline constexpr std::uint8_t kAlt = 56;
inline constexpr std::uint8_t kSpace = 57;
inline constexpr std::uint8_t kCapsLock = 58;
inline constexpr std::uint8_t kF1 = 59;  // F1..F10 are 59..68
inline constexpr std::uint8_t kF10 = 68;
inline constexpr std::uint8_t kNumLock = 69;
inline constexpr std::uint8_t kScrollLock = 70;  // with Ctrl: Break
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPageUp = 73;
inline constexpr std::uint8_t kKeypadMinus = 74;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kCentre = 76;  // the keypad's 5
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kKeypadPlus = 78;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPageDown = 81;
inline constexpr std::uint8_t kInsert = 82;
inline constexpr std::uint8_t kDelete = 83;
inline constexpr std::uint8_t kF11 = 87;
inline constexpr std::uint8_t kF12 = 88;
}  // namespace scan

// Bits of the keyboard status byte.
namespace status {
inline constexpr std::uint8_t kRightShift = 1;
inline constexpr std::uint8_t kLeftShift = 2;
inline constexpr std::uint8_t kShift = 3;
inline constexpr std::uint8_t kCtrl = 4;
inline constexpr std::uint8_t kAlt = 8;
inline constexpr std::uint8_t kScrollLock = 16;
inline constexpr std::uint8_t kNumLock = 32;
inline constexpr std::uint8_t kCapsLock = 64;
inline constexpr std::uint8_t kInsert = 128;
}  // namespace status

// One press or release. A character with no key of its own on the PC keyboard (a
// code page 437 letter typed on a modern keyboard) comes as scan 0 with its code.
struct KeyEvent {
  std::uint8_t scan = 0;
  bool extended = false;  // sent with the prefix byte 224: the separate cursor block and others
  bool press = true;      // false: a release
  std::uint8_t character = 0;  // only for scan 0

  bool operator==(const KeyEvent&) const = default;
};

// What a press puts into the type-ahead queue: the character code (0, or 224 for
// keys of the cursor block, when the key has none) and the key code, which for
// most keys is the scan code and for Ctrl, Alt and Shift combinations of the
// function and cursor keys is the keyboard's own code for the combination.
struct TypedKey {
  std::uint8_t character = 0;
  std::uint8_t code = 0;

  bool operator==(const TypedKey&) const = default;
};

// The character code that Ctrl with @, A..Z, [, \, ], ^ or _ types: 0..31.
constexpr std::uint8_t ControlCode(char c) { return static_cast<std::uint8_t>(c - '@'); }
inline constexpr std::uint8_t kCtrlC = ControlCode('C');

// Key codes of typed keys beyond the scan codes.
namespace keycode {
inline constexpr std::uint8_t kCtrlLeft = 115;
inline constexpr std::uint8_t kCtrlRight = 116;
inline constexpr std::uint8_t kCtrlEnd = 117;
inline constexpr std::uint8_t kCtrlPageDown = 118;
inline constexpr std::uint8_t kCtrlHome = 119;
inline constexpr std::uint8_t kF11 = 133;
inline constexpr std::uint8_t kF12 = 134;
inline constexpr std::uint8_t kCtrlUp = 141;
inline constexpr std::uint8_t kCtrlDown = 145;
}  // namespace keycode

// True for Shift, Ctrl, Alt and the lock keys, which change the status byte and put
// nothing into the queue.
bool IsStateKey(std::uint8_t scanCode);

// Applies a press or release of a state key to the status byte. A lock key marked
// extended toggles nothing: the PC's Break key (Ctrl+Pause) comes as the Scroll Lock
// code marked extended, and a terminal that keeps the lock states itself reports its
// lock keys that way, as presses that change no state.
std::uint8_t ApplyToStatus(std::uint8_t statusByte, const KeyEvent& event);

// Translates a press into the typed key it produces under the status byte, or
// nothing for releases, state keys and combinations the keyboard ignores.
std::optional<TypedKey> Translate(const KeyEvent& event, std::uint8_t statusByte);

// The key of the US layout that types an ASCII character 32..126, and whether
// Shift must be down for it. Nothing for other characters.
struct LayoutKey {
  std::uint8_t scan;
  bool shifted;
};
std::optional<LayoutKey> KeyForCharacter(char c);

// Builders for tests and the terminal backend: the events that type a character as
// a person would (with Shift pressed around it when needed), or press a key.
std::vector<KeyEvent> EventsForCharacter(char c);
std::vector<KeyEvent> EventsForText(std::string_view text);
KeyEvent Press(std::uint8_t scanCode, bool extended = false);
KeyEvent Release(std::uint8_t scanCode, bool extended = false);
// A key pressed while a state key is held: state key down, key down, key up, state key up.
std::vector<KeyEvent> Chord(std::uint8_t stateScan, std::uint8_t scanCode, bool extended = false);

}  // namespace lt::pc

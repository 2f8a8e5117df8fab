// The browser's keyboard as the PC's: each keydown or keyup, by the fields of the
// browser's key event, becomes the PC key events of that press or release, in the
// default or the exact keyboard mode; one character of a typed text becomes the PC
// events that type it. Pure: the fields come in, events go out; the only state is which
// keys the PC side holds down, and (for a resumed game) the PC's lock states that the
// first event syncs from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/key_event.hpp"

namespace lt::web {

// The fields of one browser key event that the mapping reads.
struct BrowserKey {
  bool down = true;       // keydown; false: keyup
  std::string_view key;   // what it types ("q", "Q", "é") or names ("ArrowUp", "Shift")
  std::string_view code;  // the physical key ("KeyQ", "Numpad8", "ShiftLeft")
  int location = 0;       // 3: the numeric keypad
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool altGraph = false;  // AltGr held: the character is typed, Ctrl and Alt are not
  bool capsLock = false;  // the browser's own lock states, read only at the first event
  bool numLock = false;
};

enum class KeyboardMode {
  kDefault,  // the cursor block counts as the keypad's keys, as in the terminal edition
  kExact,    // the cursor block is the extended block of the 101-key keyboard
};

class KeyboardMap {
 public:
  // The PC events of one browser event, in order. Shift, Ctrl and Alt are pressed or
  // released first where the event's flags differ from what the PC side holds.
  std::vector<pc::KeyEvent> Map(const BrowserKey& key, KeyboardMode mode);
  // The same, appended to `out`.
  void MapInto(const BrowserKey& key, KeyboardMode mode, std::vector<pc::KeyEvent>& out);
  // One character of a text typed into the page's field, appended to `out` as the PC
  // events of the browser events that type it there: its press and release with no
  // physical key, a capital under a Shift pressed around it, a line break as Enter.
  void Type(char32_t c, bool capital, KeyboardMode mode, std::vector<pc::KeyEvent>& out);

  // A game that was played on before this map saw a key (a resumed one): the PC side
  // holds no key, and its Caps Lock and Num Lock stand as given; at the next event the
  // browser's lock states count as at the first, from these.
  void Resume(bool capsLock, bool numLock);

 private:
  struct Held {
    std::uint8_t scan;
    bool extended;
  };

  void SyncModifiers(const BrowserKey& key, bool typed, std::vector<pc::KeyEvent>& out);
  void SyncLocks(const BrowserKey& key, std::vector<pc::KeyEvent>& out);
  void Set(std::uint8_t scan, bool extended, bool down, std::vector<pc::KeyEvent>& out);
  void TypeCharacter(const BrowserKey& key, char32_t c, std::vector<pc::KeyEvent>& out);
  void Hold(std::string_view code, Held held);
  std::optional<Held> LetGo(std::string_view code);

  bool first_ = true;
  bool capsLock_ = false;  // the PC side's lock states that the first event syncs from
  bool numLock_ = false;
  bool shift_ = false;  // left or right Shift held on the PC side
  bool rightShift_ = false;
  bool ctrl_ = false;
  bool rightCtrl_ = false;
  bool alt_ = false;
  bool rightAlt_ = false;
  // By physical key: what its release lets go; a handful at most, in the order pressed.
  std::vector<std::pair<std::string, Held>> down_;
};

}  // namespace lt::web

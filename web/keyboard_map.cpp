// The mapping of browser key events to PC key events: typed characters by what they
// type, on the US layout's keys as the terminal edition types them; keys that type
// nothing by the physical key, with the scan codes and extended mark of a 101-key
// keyboard; and a typed text's characters as the key events that type them in the
// field, the common ones at once.
#include "web/keyboard_map.hpp"

#include <algorithm>

#include "pc/code_page_437.hpp"

namespace lt::web {
namespace {

struct CodeKey {
  std::string_view code;
  std::uint8_t scan;
  bool extended;
  bool cursorBlock;  // the separate cursor block: the keypad's keys unless exact
};

// Keys that type nothing, or type a control character, by `code`.
constexpr CodeKey kCodeKeys[] = {
    {"Escape", 1, false, false},
    {"Backspace", 14, false, false},
    {"Tab", 15, false, false},
    {"Enter", 28, false, false},
    {"ControlLeft", 29, false, false},
    {"ControlRight", 29, true, false},
    {"ShiftLeft", 42, false, false},
    {"ShiftRight", 54, false, false},
    {"AltLeft", 56, false, false},
    {"AltRight", 56, true, false},
    {"CapsLock", 58, false, false},
    {"F1", 59, false, false},
    {"F2", 60, false, false},
    {"F3", 61, false, false},
    {"F4", 62, false, false},
    {"F5", 63, false, false},
    {"F6", 64, false, false},
    {"F7", 65, false, false},
    {"F8", 66, false, false},
    {"F9", 67, false, false},
    {"F10", 68, false, false},
    {"NumLock", 69, false, false},
    {"ScrollLock", 70, false, false},
    {"F11", 87, false, false},
    {"F12", 88, false, false},
    {"Home", 71, true, true},
    {"ArrowUp", 72, true, true},
    {"PageUp", 73, true, true},
    {"ArrowLeft", 75, true, true},
    {"ArrowRight", 77, true, true},
    {"End", 79, true, true},
    {"ArrowDown", 80, true, true},
    {"PageDown", 81, true, true},
    {"Insert", 82, true, true},
    {"Delete", 83, true, true},
    {"Numpad7", 71, false, false},
    {"Numpad8", 72, false, false},
    {"Numpad9", 73, false, false},
    {"NumpadSubtract", 74, false, false},
    {"Numpad4", 75, false, false},
    {"Numpad5", 76, false, false},
    {"Numpad6", 77, false, false},
    {"NumpadAdd", 78, false, false},
    {"Numpad1", 79, false, false},
    {"Numpad2", 80, false, false},
    {"Numpad3", 81, false, false},
    {"Numpad0", 82, false, false},
    {"NumpadDecimal", 83, false, false},
    {"NumpadMultiply", 55, false, false},
    {"NumpadDivide", 53, true, false},
    {"NumpadEnter", 28, true, false},
};

const CodeKey* FindCode(std::string_view code) {
  for (const CodeKey& k : kCodeKeys) {
    if (k.code == code) return &k;
  }
  return nullptr;
}

bool IsModifierCode(std::string_view code) {
  return code == "ShiftLeft" || code == "ShiftRight" || code == "ControlLeft" ||
         code == "ControlRight" || code == "AltLeft" || code == "AltRight";
}

// The one character a key value types, as a Unicode code point; nothing for names
// ("Enter", "Dead") and for texts of more than one character.
std::optional<char32_t> SingleCharacter(std::string_view key) {
  if (key.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(key[0]);
  std::size_t length = 1;
  char32_t c = lead;
  if (lead >= 0xF0) {
    length = 4;
    c = lead & 0x07u;
  } else if (lead >= 0xE0) {
    length = 3;
    c = lead & 0x0Fu;
  } else if (lead >= 0xC0) {
    length = 2;
    c = lead & 0x1Fu;
  } else if (lead >= 0x80) {
    return std::nullopt;
  }
  if (key.size() != length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    c = (c << 6) | (static_cast<unsigned char>(key[i]) & 0x3Fu);
  }
  return c;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A code point as UTF-8, as the page's glue writes a key value; returns its length.
std::size_t EncodeUtf8(char32_t c, char (&out)[4]) {
  const auto byte = [](char32_t bits) {
    return static_cast<char>(static_cast<unsigned char>(bits));
  };
  if (c < 0x80) {
    out[0] = byte(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = byte(0xC0 | (c >> 6));
    out[1] = byte(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = byte(0xE0 | (c >> 12));
    out[1] = byte(0x80 | ((c >> 6) & 0x3F));
    out[2] = byte(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = byte(0xF0 | ((c >> 18) & 0x07));
  out[1] = byte(0x80 | ((c >> 12) & 0x3F));
  out[2] = byte(0x80 | ((c >> 6) & 0x3F));
  out[3] = byte(0x80 | (c & 0x3F));
  return 4;
}

}  // namespace

void KeyboardMap::Hold(std::string_view code, Held held) {
  const auto at =
      std::find_if(down_.begin(), down_.end(), [&](const auto& d) { return d.first == code; });
  if (at != down_.end()) {
    at->second = held;
  } else {
    down_.emplace_back(std::string(code), held);
  }
}

std::optional<KeyboardMap::Held> KeyboardMap::LetGo(std::string_view code) {
  const auto at =
      std::find_if(down_.begin(), down_.end(), [&](const auto& d) { return d.first == code; });
  if (at == down_.end()) return std::nullopt;
  const Held held = at->second;
  down_.erase(at);
  return held;
}

void KeyboardMap::Set(std::uint8_t scan, bool extended, bool down, std::vector<pc::KeyEvent>& out) {
  out.push_back(down ? pc::Press(scan, extended) : pc::Release(scan, extended));
}

// Brings the PC side's Shift, Ctrl and Alt in line with the event's flags. AltGr
// types a character with neither Ctrl nor Alt counted as down.
void KeyboardMap::SyncModifiers(const BrowserKey& key, bool typed, std::vector<pc::KeyEvent>& out) {
  const bool altGraph = typed && key.altGraph;
  auto sync = [&](bool wanted, bool& left, bool& right, std::uint8_t leftScan,
                  std::uint8_t rightScan, bool rightExtended) {
    if (!wanted) {
      if (left) Set(leftScan, false, false, out);
      if (right) Set(rightScan, rightExtended, false, out);
      left = right = false;
    } else if (!left && !right) {
      Set(leftScan, false, true, out);
      left = true;
    }
  };
  sync(key.shift, shift_, rightShift_, pc::scan::kLeftShift, pc::scan::kRightShift, false);
  sync(key.ctrl && !altGraph, ctrl_, rightCtrl_, pc::scan::kCtrl, pc::scan::kCtrl, true);
  sync(key.alt && !altGraph, alt_, rightAlt_, pc::scan::kAlt, pc::scan::kAlt, true);
}

// The browser's Caps Lock and Num Lock count once, at the first event (the PC's are
// off at the start, or as Resume gave them); from then on only presses of the lock
// keys toggle the PC's states.
void KeyboardMap::SyncLocks(const BrowserKey& key, std::vector<pc::KeyEvent>& out) {
  if (!first_) return;
  first_ = false;
  if (key.capsLock != capsLock_ && key.code != "CapsLock") {
    Set(pc::scan::kCapsLock, false, true, out);
    Set(pc::scan::kCapsLock, false, false, out);
  }
  if (key.numLock != numLock_ && key.code != "NumLock") {
    Set(pc::scan::kNumLock, false, true, out);
    Set(pc::scan::kNumLock, false, false, out);
  }
}

// A typed character: a letter or the space bar under the event's own Shift; other
// characters on the US key that types them, with Shift pressed or let go around the
// key as that key needs; characters of code page 437 without a key as themselves.
void KeyboardMap::TypeCharacter(const BrowserKey& key, char32_t c, std::vector<pc::KeyEvent>& out) {
  SyncModifiers(key, true, out);
  if (c < 128) {
    const auto ascii = static_cast<char>(c);
    const auto layout = pc::KeyForCharacter(ascii);
    if (!layout) return;
    const bool shiftDown = shift_ || rightShift_;
    if (IsLetter(ascii) || ascii == ' ' || layout->shifted == shiftDown) {
      Set(layout->scan, false, true, out);
      Hold(key.code, Held{layout->scan, false});
      return;
    }
    // The key needs the other Shift state: the whole press happens now.
    if (layout->shifted) {
      out.push_back(pc::Press(pc::scan::kLeftShift));
      Set(layout->scan, false, true, out);
      Set(layout->scan, false, false, out);
      out.push_back(pc::Release(pc::scan::kLeftShift));
      return;
    }
    if (shift_) out.push_back(pc::Release(pc::scan::kLeftShift));
    if (rightShift_) out.push_back(pc::Release(pc::scan::kRightShift));
    Set(layout->scan, false, true, out);
    Set(layout->scan, false, false, out);
    if (shift_) out.push_back(pc::Press(pc::scan::kLeftShift));
    if (rightShift_) out.push_back(pc::Press(pc::scan::kRightShift));
    return;
  }
  const int code = pc::UnicodeToCp437(c);
  if (code < 128) return;  // nothing on the PC types it
  out.push_back(pc::KeyEvent{0, false, true, static_cast<std::uint8_t>(code)});
}

void KeyboardMap::Resume(bool capsLock, bool numLock) {
  first_ = true;
  capsLock_ = capsLock;
  numLock_ = numLock;
  shift_ = rightShift_ = ctrl_ = rightCtrl_ = alt_ = rightAlt_ = false;
  down_.clear();
}

std::vector<pc::KeyEvent> KeyboardMap::Map(const BrowserKey& key, KeyboardMode mode) {
  std::vector<pc::KeyEvent> out;
  MapInto(key, mode, out);
  return out;
}

void KeyboardMap::MapInto(const BrowserKey& key, KeyboardMode mode,
                          std::vector<pc::KeyEvent>& out) {
  SyncLocks(key, out);
  if (!key.down) {
    const auto held = LetGo(key.code);
    if (!held) return;
    const Held h = *held;
    if (h.scan == pc::scan::kLeftShift) shift_ = false;
    if (h.scan == pc::scan::kRightShift) rightShift_ = false;
    if (h.scan == pc::scan::kCtrl) (h.extended ? rightCtrl_ : ctrl_) = false;
    if (h.scan == pc::scan::kAlt) (h.extended ? rightAlt_ : alt_) = false;
    Set(h.scan, h.extended, false, out);
    return;
  }
  const auto typed = SingleCharacter(key.key);
  const bool keypad = key.location == 3;  // by its key, whatever Num Lock makes it type
  if (!keypad && typed && *typed >= 32 && *typed != 127) {
    TypeCharacter(key, *typed, out);
    return;
  }
  if (key.code == "Pause") {
    if (!key.ctrl) return;  // the Pause key alone holds the PC; nothing here
    SyncModifiers(key, false, out);
    Set(pc::scan::kScrollLock, true, true, out);  // Ctrl+Break
    Hold(key.code, Held{pc::scan::kScrollLock, true});
    return;
  }
  const CodeKey* k = FindCode(key.code);
  if (k == nullptr) return;
  const bool extended = k->extended && (!k->cursorBlock || mode == KeyboardMode::kExact);
  if (IsModifierCode(key.code)) {
    if (k->scan == pc::scan::kLeftShift) shift_ = true;
    if (k->scan == pc::scan::kRightShift) rightShift_ = true;
    if (k->scan == pc::scan::kCtrl) (k->extended ? rightCtrl_ : ctrl_) = true;
    if (k->scan == pc::scan::kAlt) (k->extended ? rightAlt_ : alt_) = true;
  } else {
    SyncModifiers(key, false, out);
  }
  Set(k->scan, extended, true, out);
  Hold(key.code, Held{k->scan, extended});
}

void KeyboardMap::Type(char32_t c, bool capital, KeyboardMode mode,
                       std::vector<pc::KeyEvent>& out) {
  // Most of a long text at once: a character of the US keyboard that its key types
  // without Shift (or a letter, or the space bar), with no key held, is that key's press
  // and release, as the browser events below would make them.
  const bool nothingHeld = !first_ && down_.empty() && !shift_ && !rightShift_ && !ctrl_ &&
                           !rightCtrl_ && !alt_ && !rightAlt_;
  if (nothingHeld && !capital && c >= U' ' && c < 127) {
    const auto ascii = static_cast<char>(c);
    const auto layout = pc::KeyForCharacter(ascii);
    if (layout && (!layout->shifted || IsLetter(ascii) || ascii == ' ')) {
      out.push_back(pc::Press(layout->scan));
      out.push_back(pc::Release(layout->scan));
      return;
    }
  }
  BrowserKey key;
  if (c == U'\n' || c == U'\r') {
    key.key = key.code = "Enter";
    MapInto(key, mode, out);
    key.down = false;
    MapInto(key, mode, out);
    return;
  }
  char text[4];
  key.key = std::string_view(text, EncodeUtf8(c, text));
  key.code = "";
  key.shift = capital;
  BrowserKey shift;
  shift.key = "Shift";
  shift.code = "ShiftLeft";
  shift.location = 1;
  shift.shift = true;
  if (capital) MapInto(shift, mode, out);
  MapInto(key, mode, out);
  key.down = false;
  MapInto(key, mode, out);
  if (!capital) return;
  shift.down = false;
  shift.shift = false;
  MapInto(shift, mode, out);
}

}  // namespace lt::web

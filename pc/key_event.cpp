// The keyboard's translation of presses into typed keys, for the US layout, and the key
// events that type a given character.
#include "pc/key_event.hpp"

#include <array>

namespace lt::pc {
namespace {

// Unshifted and shifted characters of the typewriter keys, by scan code (0: none).
struct Legend {
  char plain;
  char shifted;
};

// The index is the scan code. The rows start at 2, 16, 30 and 44, and indexes nothing fills, such
// as 0, 1, 14 and 42, stay {0, 0}, which both lookups below must treat as no key.
constexpr std::array<Legend, 58> kLegends = [] {
  std::array<Legend, 58> t{};
  const char* row1 = "1234567890-=";
  const char* row1s = "!@#$%^&*()_+";
  // With i = 0 this sets t[2] to '1' and '!', with i = 11 it sets t[13] to '=' and '+'. The two
  // strings must stay equally long and in step.
  for (int i = 0; i < 12; ++i) t[static_cast<std::size_t>(i) + 2] = {row1[i], row1s[i]};
  const char* row2 = "qwertyuiop[]";
  const char* row2s = "QWERTYUIOP{}";
  for (int i = 0; i < 12; ++i) t[static_cast<std::size_t>(i) + 16] = {row2[i], row2s[i]};
  const char* row3 = "asdfghjkl;'`";
  const char* row3s = "ASDFGHJKL:\"~";
  for (int i = 0; i < 12; ++i) t[static_cast<std::size_t>(i) + 30] = {row3[i], row3s[i]};
  t[43] = {'\\', '|'};
  const char* row4 = "zxcvbnm,./";
  const char* row4s = "ZXCVBNM<>?";
  for (int i = 0; i < 10; ++i) t[static_cast<std::size_t>(i) + 44] = {row4[i], row4s[i]};
  t[55] = {'*', '*'};
  t[57] = {' ', ' '};
  return t;
}();

// Lower case is enough because the callers test the plain legend, never the shifted one.
constexpr bool IsLetter(char c) { return c >= 'a' && c <= 'z'; }

// Characters of the numeric keypad with Num Lock on, scan codes 71..83.
constexpr std::string_view kKeypadDigits = "789-456+1230.";

// Ctrl and Alt codes of the cursor and function keys.
std::optional<TypedKey> FunctionKey(std::uint8_t scanCode, std::uint8_t st, std::uint8_t lead) {
  const bool ctrl = (st & status::kCtrl) != 0;
  const bool alt = (st & status::kAlt) != 0;
  const bool shift = (st & status::kShift) != 0;
  // The lead takes the place of the character and the code that of the scan code. Translate passes
  // 224 for extended keypad keys and 0 otherwise.
  auto code = [&](int c) { return TypedKey{lead, static_cast<std::uint8_t>(c)}; };
  if (scanCode >= scan::kF1 && scanCode <= scan::kF10) {
    const int i = scanCode - scan::kF1;
    // Alt is tested before Ctrl and Ctrl before Shift, so with several held the first in that
    // order decides. Alt with the third function key gives 104 + 2 = 106.
    if (alt) return code(104 + i);
    if (ctrl) return code(94 + i);
    if (shift) return code(84 + i);
    return code(scanCode);
  }
  if (scanCode == scan::kF11 || scanCode == scan::kF12) {
    const int i = scanCode - scan::kF11;
    if (alt) return code(139 + i);
    if (ctrl) return code(137 + i);
    if (shift) return code(135 + i);
    return code(keycode::kF11 + i);
  }
  // From here on only Ctrl matters: without it a cursor key keeps its own scan code, whether or
  // not Shift or Alt is held.
  if (!ctrl) return code(scanCode);
  switch (scanCode) {
    case scan::kLeft:
      return code(keycode::kCtrlLeft);
    case scan::kRight:
      return code(keycode::kCtrlRight);
    case scan::kEnd:
      return code(keycode::kCtrlEnd);
    case scan::kPageDown:
      return code(keycode::kCtrlPageDown);
    case scan::kHome:
      return code(keycode::kCtrlHome);
    case scan::kPageUp:
      return code(132);
    case scan::kUp:
      return code(keycode::kCtrlUp);
    case scan::kDown:
      return code(keycode::kCtrlDown);
    case scan::kInsert:
      return code(146);
    case scan::kDelete:
      return code(147);
    default:
      return std::nullopt;
  }
}

// The table is read without a bounds check, so scanCode must be below 58; Translate tests that
// before calling.
std::optional<TypedKey> TypewriterKey(std::uint8_t scanCode, std::uint8_t st) {
  const Legend legend = kLegends[scanCode];
  if (legend.plain == 0) return std::nullopt;
  auto typed = [&](int c) { return TypedKey{static_cast<std::uint8_t>(c), scanCode}; };
  // Alt overrides Ctrl and Shift: the character is 0 and only the scan code tells the keys apart.
  if ((st & status::kAlt) != 0) return TypedKey{0, scanCode};
  if ((st & status::kCtrl) != 0) {
    // Letters give 1 to 26 in alphabetical order: 'c' is 99 - 97 + 1 = 3.
    if (IsLetter(legend.plain)) return typed(legend.plain - 'a' + 1);
    switch (legend.plain) {
      case '[':
        return typed(27);
      case '\\':
        return typed(28);
      case ']':
        return typed(29);
      case '6':
        return typed(30);
      case '-':
        return typed(31);
      case '2':
        // Character 0 is still a typed key here, unlike the empty result of the default case.
        return typed(0);
      case ' ':
        return typed(' ');
      default:
        return std::nullopt;
    }
  }
  bool shift = (st & status::kShift) != 0;
  // Caps Lock inverts Shift for letters only, so both together give lower case, while digits and
  // signs follow Shift alone.
  if (IsLetter(legend.plain) && (st & status::kCapsLock) != 0) shift = !shift;
  return typed(shift ? legend.shifted : legend.plain);
}

}  // namespace

// Insert is not among these although ApplyToStatus toggles a bit for it, so its press also goes on
// to be translated as a key.
bool IsStateKey(std::uint8_t scanCode) {
  switch (scanCode) {
    case scan::kCtrl:
    case scan::kLeftShift:
    case scan::kRightShift:
    case scan::kAlt:
    case scan::kCapsLock:
    case scan::kNumLock:
    case scan::kScrollLock:
      return true;
    default:
      return false;
  }
}

std::uint8_t ApplyToStatus(std::uint8_t statusByte, const KeyEvent& event) {
  auto hold = [&](std::uint8_t bit) {
    return static_cast<std::uint8_t>(event.press ? (statusByte | bit) : (statusByte & ~bit));
  };
  // Only a press flips the bit and a release leaves it alone, so each further press event flips it
  // again, even with no release between.
  auto toggle = [&](std::uint8_t bit) {
    return static_cast<std::uint8_t>(event.press ? (statusByte ^ bit) : statusByte);
  };
  // An extended lock key toggles nothing (see the header).
  auto lock = [&](std::uint8_t bit) { return event.extended ? statusByte : toggle(bit); };
  switch (event.scan) {
    case scan::kCtrl:
      return hold(status::kCtrl);
    case scan::kLeftShift:
      return hold(status::kLeftShift);
    case scan::kRightShift:
      return hold(status::kRightShift);
    case scan::kAlt:
      return hold(status::kAlt);
    case scan::kCapsLock:
      return lock(status::kCapsLock);
    case scan::kNumLock:
      return lock(status::kNumLock);
    case scan::kScrollLock:
      return lock(status::kScrollLock);
    case scan::kInsert:
      return toggle(status::kInsert);
    default:
      return statusByte;
  }
}

// Modifiers are taken from st alone, which this function does not update. The order of the tests
// matters: the special keys and the keypad are settled before the legend table is consulted.
std::optional<TypedKey> Translate(const KeyEvent& event, std::uint8_t st) {
  if (!event.press || IsStateKey(event.scan)) return std::nullopt;
  // Scan code 0 marks an event that carries its character ready made, as EventsForCharacter builds
  // for characters outside the layout.
  if (event.scan == 0) return TypedKey{event.character, 0};
  const bool ctrl = (st & status::kCtrl) != 0;
  const bool alt = (st & status::kAlt) != 0;
  switch (event.scan) {
    case scan::kEsc:
      return TypedKey{27, scan::kEsc};
    case scan::kBackspace:
      return TypedKey{static_cast<std::uint8_t>(ctrl ? 127 : 8), event.scan};
    case scan::kTab:
      return alt || ctrl ? std::nullopt : std::optional<TypedKey>{{9, scan::kTab}};
    case scan::kEnter:
      return TypedKey{static_cast<std::uint8_t>(ctrl ? 10 : 13), scan::kEnter};
    default:
      break;
  }
  const bool keypad = event.scan >= scan::kHome && event.scan <= scan::kDelete;
  // This comes before the digit logic, so Num Lock has no effect on extended keys.
  if (keypad && event.extended) return FunctionKey(event.scan, st, 224);
  if (keypad) {
    const char c = kKeypadDigits[static_cast<std::size_t>(event.scan - scan::kHome)];
    // Digits need exactly one of Num Lock and Shift: Shift gives digits while Num Lock is off and
    // cursor keys while it is on.
    const bool digits = ((st & status::kNumLock) != 0) != ((st & status::kShift) != 0);
    if (c == '-' || c == '+') return TypedKey{static_cast<std::uint8_t>(c), event.scan};
    if (digits && !ctrl && !alt) return TypedKey{static_cast<std::uint8_t>(c), event.scan};
    return FunctionKey(event.scan, st, 0);
  }
  if ((event.scan >= scan::kF1 && event.scan <= scan::kF10) || event.scan == scan::kF11 ||
      event.scan == scan::kF12) {
    return FunctionKey(event.scan, st, 0);
  }
  if (event.scan < kLegends.size()) return TypewriterKey(event.scan, st);
  return std::nullopt;
}

std::optional<LayoutKey> KeyForCharacter(char c) {
  // The plain pass runs first, so '*' yields scan code 55 without Shift rather than the shifted
  // '8'. The test for 0 keeps a zero character from matching an empty entry.
  for (std::size_t s = 0; s < kLegends.size(); ++s) {
    if (kLegends[s].plain == c && c != 0) return LayoutKey{static_cast<std::uint8_t>(s), false};
  }
  for (std::size_t s = 0; s < kLegends.size(); ++s) {
    if (kLegends[s].shifted == c && c != 0) return LayoutKey{static_cast<std::uint8_t>(s), true};
  }
  return std::nullopt;
}

KeyEvent Press(std::uint8_t scanCode, bool extended) {
  return KeyEvent{scanCode, extended, true, 0};
}

KeyEvent Release(std::uint8_t scanCode, bool extended) {
  return KeyEvent{scanCode, extended, false, 0};
}

// The state key goes down first and up last, so its status bit is set when the inner press is
// translated.
std::vector<KeyEvent> Chord(std::uint8_t stateScan, std::uint8_t scanCode, bool extended) {
  return {Press(stateScan), Press(scanCode, extended), Release(scanCode, extended),
          Release(stateScan)};
}

// The keys have the intended effect only from a neutral status: with Caps Lock on, for example,
// letters come out in the other case. The control characters need their own cases because the
// legend table has no entry for them.
std::vector<KeyEvent> EventsForCharacter(char c) {
  switch (c) {
    case '\r':
      return {Press(scan::kEnter), Release(scan::kEnter)};
    case '\t':
      return {Press(scan::kTab), Release(scan::kTab)};
    case '\x1b':
      return {Press(scan::kEsc), Release(scan::kEsc)};
    case '\b':
      return {Press(scan::kBackspace), Release(scan::kBackspace)};
    default:
      break;
  }
  const auto key = KeyForCharacter(c);
  if (!key) {
    // One press with no release. The cast keeps codes above 127 positive, so '\xC4' travels as
    // 196.
    return {KeyEvent{0, false, true, static_cast<std::uint8_t>(c)}};
  }
  if (key->shifted) return Chord(scan::kLeftShift, key->scan);
  return {Press(key->scan), Release(key->scan)};
}

// Each character releases what it pressed before the next begins: "Ab" gives four events for the
// shifted letter and two for the plain one. Empty text gives no events.
std::vector<KeyEvent> EventsForText(std::string_view text) {
  std::vector<KeyEvent> events;
  for (const char c : text) {
    const auto one = EventsForCharacter(c);
    events.insert(events.end(), one.begin(), one.end());
  }
  return events;
}

}  // namespace lt::pc

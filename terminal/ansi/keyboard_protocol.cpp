// The protocol's key reports mapped to the PC keyboard: keypad keys are the keypad's
// whatever Num Lock, typed text keys as on a legacy terminal, lone modifier and lock
// keys tapped at once; and the detection's waiting for the answer before the fence.
#include "terminal/ansi/keyboard_protocol.hpp"

#include "pc/code_page_437.hpp"

namespace lt::terminal {
namespace {

using pc::KeyEvent;
using Events = std::vector<pc::KeyEvent>;

constexpr int kMaxNumber = 0x10FFFF;

namespace mod {
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;
constexpr int kCapsLock = 64;
}  // namespace mod

// Numbers of the functional keys.
namespace code {
constexpr int kEscape = 27;
constexpr int kEnter = 13;
constexpr int kTab = 9;
constexpr int kBackspace = 127;
constexpr int kCapsLock = 57358;
constexpr int kScrollLock = 57359;
constexpr int kNumLock = 57360;
constexpr int kPause = 57362;
constexpr int kKeypadFirst = 57399;  // KP_0
constexpr int kKeypadLast = 57427;   // KP_BEGIN
constexpr int kLeftShift = 57441;
constexpr int kLeftControl = 57442;
constexpr int kLeftAlt = 57443;
constexpr int kRightShift = 57447;
constexpr int kRightControl = 57448;
constexpr int kRightAlt = 57449;
constexpr int kLevel3Shift = 57453;  // AltGr: the PC's right Alt
constexpr int kPrivateFirst = 57344;
constexpr int kPrivateLast = 63743;
}  // namespace code

struct PcKey {
  std::uint8_t scan;
  bool extended;
};

// KP_0 .. KP_BEGIN in the protocol's order; scan 0 for the two keys the PC lacks
// (KP_EQUAL, KP_SEPARATOR).
namespace scan = pc::scan;
constexpr PcKey kKeypad[] = {
    {scan::kInsert, false},       // KP_0
    {scan::kEnd, false},          // KP_1
    {scan::kDown, false},         // KP_2
    {scan::kPageDown, false},     // KP_3
    {scan::kLeft, false},         // KP_4
    {scan::kCentre, false},       // KP_5
    {scan::kRight, false},        // KP_6
    {scan::kHome, false},         // KP_7
    {scan::kUp, false},           // KP_8
    {scan::kPageUp, false},       // KP_9
    {scan::kDelete, false},       // KP_DECIMAL
    {scan::kSlash, true},         // KP_DIVIDE
    {scan::kKeypadStar, false},   // KP_MULTIPLY
    {scan::kKeypadMinus, false},  // KP_SUBTRACT
    {scan::kKeypadPlus, false},   // KP_ADD
    {scan::kEnter, true},         // KP_ENTER
    {0, false},                   // KP_EQUAL
    {0, false},                   // KP_SEPARATOR
    {scan::kLeft, false},         // KP_LEFT
    {scan::kRight, false},        // KP_RIGHT
    {scan::kUp, false},           // KP_UP
    {scan::kDown, false},         // KP_DOWN
    {scan::kPageUp, false},       // KP_PAGE_UP
    {scan::kPageDown, false},     // KP_PAGE_DOWN
    {scan::kHome, false},         // KP_HOME
    {scan::kEnd, false},          // KP_END
    {scan::kInsert, false},       // KP_INSERT
    {scan::kDelete, false},       // KP_DELETE
    {scan::kCentre, false},       // KP_BEGIN
};
static_assert(sizeof kKeypad / sizeof kKeypad[0] == code::kKeypadLast - code::kKeypadFirst + 1);

Events Tap(PcKey key) {
  return {pc::Press(key.scan, key.extended), pc::Release(key.scan, key.extended)};
}

// The key's events with Shift, Ctrl and Alt of the modifier bits held around them.
Events Held(int modifiers, const Events& key) {
  std::vector<std::uint8_t> stateKeys;
  if ((modifiers & mod::kShift) != 0) stateKeys.push_back(pc::scan::kLeftShift);
  if ((modifiers & mod::kCtrl) != 0) stateKeys.push_back(pc::scan::kCtrl);
  if ((modifiers & mod::kAlt) != 0) stateKeys.push_back(pc::scan::kAlt);
  Events out;
  for (const std::uint8_t s : stateKeys) out.push_back(pc::Press(s));
  out.insert(out.end(), key.begin(), key.end());
  for (std::size_t i = stateKeys.size(); i > 0; --i) out.push_back(pc::Release(stateKeys[i - 1]));
  return out;
}

// One typed character as a legacy terminal's bytes would give it: ASCII by its US-layout
// key, others by their code page 437 code; controls are dropped.
void AppendCharacter(char32_t c, Events& out, int& refusals) {
  if (c >= 0x20 && c < 0x7F) {
    const Events key = pc::EventsForCharacter(static_cast<char>(c));
    out.insert(out.end(), key.begin(), key.end());
    return;
  }
  if (c < 0x80) return;
  const int cp437 = pc::UnicodeToCp437(c);
  if (cp437 < 128) {
    ++refusals;
    return;
  }
  out.push_back(KeyEvent{0, false, true, static_cast<std::uint8_t>(cp437)});
}

Events TypedText(const KeyReport& report, int& refusals) {
  Events out;
  for (std::size_t i = 0; i < report.textLength; ++i)
    AppendCharacter(report.text[i], out, refusals);
  return out;
}

// The character the PC types for the key under the status byte, or 0.
std::uint8_t TypedBy(PcKey key, std::uint8_t statusByte) {
  const auto typed = pc::Translate(pc::Press(key.scan, key.extended), statusByte);
  return typed ? typed->character : 0;
}

// A keypad key. With text (Num Lock on) it types the text, as the PC keypad key if
// that key types it (the digits with Shift, since the model's Num Lock stays off);
// without text it is the editing key, with the report's modifiers.
Events KeypadKey(const KeyReport& report, int& refusals) {
  const PcKey key = kKeypad[report.code - code::kKeypadFirst];
  if (report.textLength == 0) {
    if (key.scan == 0) return {};
    // Shift would make the PC's keypad type its digit again (the model's Num Lock is off).
    const bool digitKey = key.scan >= pc::scan::kHome && key.scan <= pc::scan::kDelete;
    return Held(digitKey ? report.modifiers & ~mod::kShift : report.modifiers, Tap(key));
  }
  const char32_t text = report.text[0];
  if (key.scan != 0 && report.textLength == 1) {
    if (TypedBy(key, 0) == text) return Tap(key);
    if (TypedBy(key, pc::status::kLeftShift) == text) return Held(mod::kShift, Tap(key));
  }
  return TypedText(report, refusals);
}

// Shift, Ctrl, Alt and the lock keys pressed alone: a press and its release at once.
// Lock keys come marked extended, which toggles nothing: the terminal keeps the lock
// states, and the model's status byte is the game's.
std::optional<Events> LoneStateKey(int number) {
  switch (number) {
    case code::kLeftShift:
      return Tap({pc::scan::kLeftShift, false});
    case code::kRightShift:
      return Tap({pc::scan::kRightShift, false});
    case code::kLeftControl:
      return Tap({pc::scan::kCtrl, false});
    case code::kRightControl:
      return Tap({pc::scan::kCtrl, true});
    case code::kLeftAlt:
      return Tap({pc::scan::kAlt, false});
    case code::kRightAlt:
    case code::kLevel3Shift:
      return Tap({pc::scan::kAlt, true});
    case code::kCapsLock:
      return Tap({pc::scan::kCapsLock, true});
    case code::kNumLock:
      return Tap({pc::scan::kNumLock, true});
    case code::kScrollLock:
      return Tap({pc::scan::kScrollLock, true});
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<KeyReport> ParseKeyReport(std::string_view body) {
  KeyReport report;
  report.fields = 1;
  int sub = 0;
  bool present = false;  // digits seen in the current sub-field
  long value = 0;
  auto store = [&]() -> bool {
    const int v = static_cast<int>(value);
    switch (report.fields) {
      case 1:
        if (sub == 0) report.code = present ? v : 0;
        return sub <= 2;  // shifted and base-layout keys are not used
      case 2:
        if (sub == 0 && present) report.modifiers = v > 0 ? v - 1 : 0;
        if (sub == 1 && present) report.eventType = v;
        return sub <= 1;
      default:
        if (!present) return true;
        if (report.textLength == KeyReport::kMaxText) return false;
        report.text[report.textLength++] = static_cast<char32_t>(v);
        return true;
    }
  };
  for (const char c : body) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      if (value > kMaxNumber) return std::nullopt;
      present = true;
      continue;
    }
    if (c != ':' && c != ';') return std::nullopt;
    if (!store()) return std::nullopt;
    value = 0;
    present = false;
    if (c == ':') {
      ++sub;
    } else {
      if (++report.fields > 3) return std::nullopt;
      sub = 0;
    }
  }
  if (!store()) return std::nullopt;
  return report;
}

std::vector<pc::KeyEvent> KeyReportEvents(const KeyReport& report, int& refusals) {
  if (report.eventType == 3) return {};
  const int number = report.code;
  if (const auto lone = LoneStateKey(number)) return *lone;
  if (number >= code::kKeypadFirst && number <= code::kKeypadLast) {
    return KeypadKey(report, refusals);
  }
  if (report.textLength > 0) return TypedText(report, refusals);
  const int m = report.modifiers;
  switch (number) {
    case code::kEscape:
      return Held(m, Tap({pc::scan::kEsc, false}));
    case code::kEnter:
      return Held(m, Tap({pc::scan::kEnter, false}));
    case code::kTab:
      return Held(m, Tap({pc::scan::kTab, false}));
    case code::kBackspace:
      return Held(m, Tap({pc::scan::kBackspace, false}));
    case code::kPause:  // Ctrl+Pause is the PC's Break key
      if ((m & mod::kCtrl) != 0) return Held(mod::kCtrl, Tap({pc::scan::kScrollLock, true}));
      return {};
    default:
      break;
  }
  if (number >= 0x20 && number < 0x7F) {
    auto c = static_cast<char>(number);
    int held = m;
    // Without associated text, Caps Lock still makes a letter a capital, as Shift does.
    if ((m & mod::kCapsLock) != 0 && (m & (mod::kCtrl | mod::kAlt)) == 0 && c >= 'a' && c <= 'z') {
      held ^= mod::kShift;
    }
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const auto key = pc::KeyForCharacter(c);
    if (!key) return {};
    Events typed = pc::EventsForCharacter(c);
    return Held(held, typed);
  }
  // A key of another layout reported without text: its character, unless Ctrl or Alt
  // was held (the keyboard types nothing then).
  const bool functional = number >= code::kPrivateFirst && number <= code::kPrivateLast;
  if (number >= 0x80 && !functional && (m & (mod::kCtrl | mod::kAlt)) == 0) {
    Events out;
    AppendCharacter(static_cast<char32_t>(number), out, refusals);
    return out;
  }
  return {};
}

void ProtocolDetection::Asked(std::int64_t nowMs) {
  state_ = State::kAsking;
  askedMs_ = nowMs;
}

bool ProtocolDetection::Answered(const TerminalAnswer& answer, std::int64_t nowMs) {
  Tick(nowMs);
  if (state_ != State::kAsking) return false;
  if (answer.kind == TerminalAnswer::Kind::kDeviceAttributes) {
    state_ = State::kOff;
    return false;
  }
  if (answer.kind != TerminalAnswer::Kind::kKeyboardFlags) return false;
  state_ = State::kOn;
  return true;
}

void ProtocolDetection::Tick(std::int64_t nowMs) {
  if (state_ == State::kAsking && nowMs - askedMs_ > kAnswerBoundMs) state_ = State::kOff;
}

}  // namespace lt::terminal

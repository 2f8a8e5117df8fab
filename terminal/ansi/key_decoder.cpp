// The byte-level grammar of what a terminal sends for key presses: plain and control
// characters, ESC-prefixed Alt keys, CSI and SS3 sequences with their modifiers, the
// keypad's application-mode forms as the PC keypad's keys, the keyboard protocol's
// reports and the terminal's answers, the lone Esc after its time limit, UTF-8 (or
// single-byte) characters mapped to code page 437, and the control strings (OSC, DCS,
// APC, PM, SOS) read to their end and dropped however long, or given back as keys when a
// pause or a stray ESC shows they were none; 8-bit introducers only where no typed
// character holds their bytes.
#include "terminal/ansi/key_decoder.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "pc/code_page_437.hpp"

namespace lt::terminal {
namespace {

using pc::KeyEvent;
using Events = std::vector<pc::KeyEvent>;

constexpr std::uint8_t kEscByte = 0x1B;
constexpr std::uint8_t kBel = 0x07;
constexpr std::uint8_t kLineFeed = 0x0A;
// The 8-bit forms of the introducers and of the string terminator (C1 controls).
constexpr std::uint8_t kC1Dcs = 0x90;
constexpr std::uint8_t kC1Sos = 0x98;
constexpr std::uint8_t kC1Csi = 0x9B;
constexpr std::uint8_t kC1St = 0x9C;
constexpr std::uint8_t kC1Osc = 0x9D;
constexpr std::uint8_t kC1Pm = 0x9E;
constexpr std::uint8_t kC1Apc = 0x9F;
constexpr std::uint8_t kC1Ss3 = 0x8F;
constexpr std::uint8_t kKeypadCentre = 76;  // the keypad's 5, sent as CSI E

Events Tap(std::uint8_t scanCode) { return {pc::Press(scanCode), pc::Release(scanCode)}; }

// The scan code of the US-layout key that types an ASCII character.
std::uint8_t ScanOf(char c) {
  const auto key = pc::KeyForCharacter(c);
  return key ? key->scan : 0;  // every caller names a character of the layout
}

// The key's events with the given state keys pressed before it and released after it.
Events Held(const std::vector<std::uint8_t>& stateKeys, const Events& key) {
  Events out;
  for (const std::uint8_t s : stateKeys) out.push_back(pc::Press(s));
  out.insert(out.end(), key.begin(), key.end());
  for (std::size_t i = stateKeys.size(); i > 0; --i) out.push_back(pc::Release(stateKeys[i - 1]));
  return out;
}

// The xterm modifier parameter: 1 + bits (1 Shift, 2 Alt, 4 Ctrl; Meta is ignored).
Events WithModifier(const Events& key, int modifier) {
  const int bits = modifier > 1 ? modifier - 1 : 0;
  std::vector<std::uint8_t> stateKeys;
  if ((bits & 1) != 0) stateKeys.push_back(pc::scan::kLeftShift);
  if ((bits & 4) != 0) stateKeys.push_back(pc::scan::kCtrl);
  if ((bits & 2) != 0) stateKeys.push_back(pc::scan::kAlt);
  return Held(stateKeys, key);
}

Events CtrlChord(std::uint8_t scanCode) { return pc::Chord(pc::scan::kCtrl, scanCode); }

// A C0 control byte (not ESC) or DEL: the key or Ctrl chord that sends it.
Events ControlKey(std::uint8_t byte) {
  switch (byte) {
    case 0x0D:
      return Tap(pc::scan::kEnter);
    case 0x0A:
      return CtrlChord(pc::scan::kEnter);
    case 0x08:
    case 0x7F:
      return Tap(pc::scan::kBackspace);
    case 0x09:
      return Tap(pc::scan::kTab);
    case 0x00:
      return CtrlChord(ScanOf('2'));
    case 0x1C:
      return CtrlChord(ScanOf('\\'));
    case 0x1D:
      return CtrlChord(ScanOf(']'));
    case 0x1E:
      return CtrlChord(ScanOf('6'));
    case 0x1F:
      return CtrlChord(ScanOf('-'));
    default:
      return CtrlChord(ScanOf(static_cast<char>('a' + byte - 1)));
  }
}

// The events of one byte below 128 other than ESC.
Events KeyOfByte(std::uint8_t byte) {
  if (byte < 0x20 || byte == 0x7F) return ControlKey(byte);
  return pc::EventsForCharacter(static_cast<char>(byte));
}

// A byte that cannot be part of an escape sequence.
bool IsForeign(std::uint8_t byte) { return byte < 0x20 || byte >= 0x7F; }

bool IsFinal(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

// The byte after ESC that opens a control string: OSC, DCS, APC, PM or SOS.
bool OpensString(std::uint8_t byte) {
  return byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X';
}

bool IsC1StringIntroducer(std::uint8_t byte) {
  return byte == kC1Dcs || byte == kC1Sos || byte == kC1Osc || byte == kC1Pm || byte == kC1Apc;
}

// Numeric parameters of a sequence; a missing one is 0. Nothing for private
// markers, sub-parameters, intermediates or more than four parameters.
struct Params {
  std::array<int, 4> values{};
  int count = 0;
};

std::optional<Params> ParseParams(std::string_view text) {
  Params p;
  if (text.empty()) return p;
  p.count = 1;
  for (const char c : text) {
    auto& value = p.values[static_cast<std::size_t>(p.count - 1)];
    if (c >= '0' && c <= '9') {
      value = std::min(value * 10 + (c - '0'), 1000000);
    } else if (c == ';' && p.count < static_cast<int>(p.values.size())) {
      ++p.count;
    } else {
      return std::nullopt;
    }
  }
  return p;
}

// Keys named by the final letter of CSI and SS3 sequences.
std::optional<std::uint8_t> LetterKey(char final) {
  namespace scan = pc::scan;
  switch (final) {
    case 'A':
      return pc::scan::kUp;
    case 'B':
      return pc::scan::kDown;
    case 'C':
      return pc::scan::kRight;
    case 'D':
      return pc::scan::kLeft;
    case 'E':
      return kKeypadCentre;
    case 'H':
      return pc::scan::kHome;
    case 'F':
      return pc::scan::kEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return static_cast<std::uint8_t>(pc::scan::kF1 + (final - 'P'));
    default:
      return std::nullopt;
  }
}

// The numeric keypad in application keypad mode: ESC O and a letter per key. The PC
// keypad's key for each, or a character for the two keys the PC lacks. The bytes say
// nothing of Num Lock, so the digits are the keypad's keys as such: the game's Num Lock
// decides what they type in a line input, as on the PC. (Terminals send these forms
// with their Num Lock off, or whatever it is: with it on most send the digits.)
struct KeypadForm {
  char final;
  std::uint8_t scan;  // 0: the key types `character`
  bool extended;
  char character;
};
constexpr KeypadForm kKeypadForms[] = {
    {'p', 82, false, 0},  {'q', 79, false, 0},  {'r', 80, false, 0}, {'s', 81, false, 0},
    {'t', 75, false, 0},  {'u', 76, false, 0},  {'v', 77, false, 0}, {'w', 71, false, 0},
    {'x', 72, false, 0},  {'y', 73, false, 0},  {'n', 83, false, 0},  // 0-9 and the point
    {'j', 55, false, 0},  {'k', 78, false, 0},  {'m', 74, false, 0},  // * + -
    {'o', 53, true, 0},   {'M', 28, true, 0},                         // / Enter
    {'l', 0, false, ','}, {'X', 0, false, '='},                       // separator, =
};

// A keypad key of application mode, with the modifier of the sequence.
std::optional<Events> KeypadFormKey(char final, int modifier) {
  for (const KeypadForm& form : kKeypadForms) {
    if (form.final != final) continue;
    if (form.scan == 0) return WithModifier(pc::EventsForCharacter(form.character), modifier);
    return WithModifier(
        {pc::Press(form.scan, form.extended), pc::Release(form.scan, form.extended)}, modifier);
  }
  return std::nullopt;
}

// Keys of the CSI n ~ sequences.
std::optional<std::uint8_t> TildeKey(int number) {
  namespace scan = pc::scan;
  switch (number) {
    case 1:
    case 7:
      return pc::scan::kHome;
    case 2:
      return pc::scan::kInsert;
    case 3:
      return pc::scan::kDelete;
    case 4:
    case 8:
      return pc::scan::kEnd;
    case 5:
      return pc::scan::kPageUp;
    case 6:
      return pc::scan::kPageDown;
    case 23:
      return pc::scan::kF11;
    case 24:
      return pc::scan::kF12;
    case 57427:  // the keyboard protocol's KP_BEGIN: the keypad's 5 with Num Lock off
      return kKeypadCentre;
    default:
      break;
  }
  if (number >= 11 && number <= 15) return static_cast<std::uint8_t>(pc::scan::kF1 + number - 11);
  if (number >= 17 && number <= 21)
    return static_cast<std::uint8_t>(pc::scan::kF1 + 5 + number - 17);
  return std::nullopt;
}

// The modifier of a letter-final sequence: none, "1", "1;m" (or ";m"), or for SS3 a
// lone "m". Nothing when the parameters fit no key form.
std::optional<int> LetterModifier(const Params& p, bool ss3) {
  if (p.count == 0) return 1;
  if (p.count == 1) {
    if (ss3) return p.values[0];
    if (p.values[0] <= 1) return 1;
    return std::nullopt;
  }
  if (p.count == 2 && p.values[0] <= 1) return p.values[1];
  return std::nullopt;
}

// Z pressed while Ctrl is held, whatever else is.
bool IsSuspendKey(const Events& events) {
  bool ctrl = false;
  for (const KeyEvent& e : events) {
    if (e.scan == pc::scan::kCtrl) ctrl = e.press;
    if (e.press && e.scan == pc::scan::kZ && !e.extended && ctrl) return true;
  }
  return false;
}

// The numeric parameters of a legacy form whose fields carry the protocol's
// sub-fields (CSI 1;5:2A); nothing for a release, which has no events of its own.
std::optional<Params> ReportParams(std::string_view text) {
  const auto report = ParseKeyReport(text);
  if (!report || report->eventType == 3 || report->fields > 2) return std::nullopt;
  Params p;
  p.count = report->fields;
  p.values[0] = report->code;
  p.values[1] = report->modifiers + 1;
  return p;
}

// Bytes a UTF-8 character has after its lead byte; -1 for a byte that cannot lead.
int ContinuationCount(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return -1;
}

// The second byte's range excludes overlong forms, surrogates and values past U+10FFFF.
bool FitsSecond(std::uint8_t lead, std::uint8_t second) {
  switch (lead) {
    case 0xE0:
      return second >= 0xA0 && second <= 0xBF;
    case 0xED:
      return second >= 0x80 && second <= 0x9F;
    case 0xF0:
      return second >= 0x90 && second <= 0xBF;
    case 0xF4:
      return second >= 0x80 && second <= 0x8F;
    default:
      return (second & 0xC0) == 0x80;
  }
}

char32_t DecodeUtf8(std::string_view bytes) {
  const auto lead = static_cast<std::uint8_t>(bytes[0]);
  char32_t cp = lead & (bytes.size() == 2 ? 0x1Fu : bytes.size() == 3 ? 0x0Fu : 0x07u);
  for (std::size_t i = 1; i < bytes.size(); ++i) {
    cp = (cp << 6) | (static_cast<std::uint8_t>(bytes[i]) & 0x3Fu);
  }
  return cp;
}

}  // namespace

void KeyDecoder::Feed(std::uint8_t byte) {
  heldMs_ = 0;
  if (inString_) {
    ContinueString(byte);
    return;
  }
  if (skipping_) {
    if (!IsForeign(byte)) {
      skipping_ = !IsFinal(byte);
      return;
    }
    skipping_ = false;
  }
  if (held_.empty()) {
    Start(byte);
  } else if (static_cast<std::uint8_t>(held_[0]) == kEscByte) {
    ContinueEscape(byte);
  } else {
    ContinueUtf8(byte);
  }
}

void KeyDecoder::Elapse(int milliseconds) {
  if (!Holding() || milliseconds <= 0) return;
  if (milliseconds < kEscapeTimeoutMs - heldMs_) {
    heldMs_ += milliseconds;
    return;
  }
  heldMs_ = 0;
  // The pause follows every byte held, also those a string gives back: each ends.
  while (Holding()) TimeOut();
}

void KeyDecoder::TimeOut() {
  if (inString_) {
    const bool escape = stringEscape_;
    CutString();
    if (escape) Feed(kEscByte);  // the last byte: a lone ESC, the Esc key on the next pass
  } else if (skipping_) {
    skipping_ = false;
  } else if (static_cast<std::uint8_t>(held_[0]) == kEscByte) {
    FinishEscape();
  } else {
    held_.clear();
    brokenUtf8_ = false;
    Refuse();
  }
}

bool KeyDecoder::Holding() const { return inString_ || skipping_ || !held_.empty(); }

std::vector<pc::KeyEvent> KeyDecoder::TakeEvents() {
  std::vector<pc::KeyEvent> out;
  out.swap(events_);
  return out;
}

int KeyDecoder::TakeRefusals() { return std::exchange(refusals_, 0); }

std::vector<TerminalAnswer> KeyDecoder::TakeAnswers() {
  std::vector<TerminalAnswer> out;
  out.swap(answers_);
  return out;
}

bool KeyDecoder::TakeSuspend() { return std::exchange(suspend_, false); }

// The events of one key; Ctrl+Z is taken out as the request to suspend.
void KeyDecoder::Emit(const std::vector<pc::KeyEvent>& events) {
  if (IsSuspendKey(events)) {
    suspend_ = true;
    return;
  }
  events_.insert(events_.end(), events.begin(), events.end());
}

void KeyDecoder::Refuse() { ++refusals_; }

// C1 controls in their 8-bit form are unambiguous only where no typed character uses
// the bytes 0x80-0x9F: in Latin-1 and Latin-9, whose C1 range holds no character, and
// in UTF-8 where no character is under way (inside one they are continuation bytes).
// Not in code page 437, whose letters they are, nor in ASCII, the set of a C or POSIX
// locale, which many run on a UTF-8 terminal: there D0 9D is a Cyrillic letter.
bool KeyDecoder::C1Controls() const {
  return typed_ == CharacterSet::kUtf8 || typed_ == CharacterSet::kLatin1 ||
         typed_ == CharacterSet::kLatin9;
}

// An 8-bit introducer (a raw byte, or its UTF-8 form) begins its sequence or string;
// false for any other C1 control. Among the bytes a string gives back, a string
// introducer is no more than a byte without a character: that string, inside one with
// no end, had none either.
bool KeyDecoder::StartC1(std::uint8_t control) {
  if (control == kC1Csi || control == kC1Ss3) {
    held_ = control == kC1Csi ? "\x1b[" : "\x1bO";  // decoded as the 7-bit form
    eightBit_ = true;
    return true;
  }
  if (!IsC1StringIntroducer(control)) return false;
  if (givingBack_) {
    Refuse();
  } else {
    BeginString(0);
  }
  return true;
}

void KeyDecoder::Start(std::uint8_t byte) {
  eightBit_ = false;
  if (byte == kEscByte) {
    held_.assign(1, static_cast<char>(byte));
  } else if (C1Controls() && StartC1(byte)) {
    return;
  } else if (byte >= 0x80 && typed_ != CharacterSet::kUtf8) {
    const int code = TypedByteToCp437(typed_, byte);
    if (code < 0) {
      Refuse();
    } else {
      Emit({pc::KeyEvent{0, false, true, static_cast<std::uint8_t>(code)}});
    }
  } else if (byte >= 0x80) {
    if (ContinuationCount(byte) < 0) {
      Refuse();
      return;
    }
    held_.assign(1, static_cast<char>(byte));
  } else if (byte == kLineFeed && lineFeedIsEnter_) {
    Emit({pc::Press(pc::scan::kEnter, true), pc::Release(pc::scan::kEnter, true)});
  } else {
    Emit(KeyOfByte(byte));
  }
}

// One more byte of a held escape sequence.
void KeyDecoder::ContinueEscape(std::uint8_t byte) {
  if (held_.size() == 1) {
    AfterEscape(byte);
  } else if (held_.size() == 2 && OpensString(static_cast<std::uint8_t>(held_[1]))) {
    const char introducer = held_[1];
    held_.clear();  // a string: its first byte, which may end it already
    BeginString(introducer);
    ContinueString(byte);
  } else if (!ContinuePastFinal(byte)) {
    ContinueSequence(byte);
  }
}

// The byte right after ESC: the introducer of a sequence, or a key with Alt held.
void KeyDecoder::AfterEscape(std::uint8_t byte) {
  if (byte == '[' || byte == 'O' || OpensString(byte)) {
    held_.push_back(static_cast<char>(byte));
  } else if (byte == kEscByte || byte >= 0x80) {
    FinishEscape();
    Start(byte);
  } else {
    held_.clear();
    Emit(Held({pc::scan::kAlt}, KeyOfByte(byte)));
  }
}

// The two forms that run past a final byte: the X10 mouse report (CSI M and three
// raw bytes, dropped) and the Linux console's function keys (CSI [ A..E).
bool KeyDecoder::ContinuePastFinal(std::uint8_t byte) {
  if (held_.rfind("\x1b[M", 0) == 0) {
    held_.push_back(static_cast<char>(byte));
    if (held_.size() == 6) held_.clear();
    return true;
  }
  if (held_ != "\x1b[[") return false;
  held_.clear();
  if (byte >= 'A' && byte <= 'E') {
    Emit(Tap(static_cast<std::uint8_t>(pc::scan::kF1 + (byte - 'A'))));
  } else if (IsForeign(byte)) {
    Start(byte);
  }
  return true;
}

// A parameter, intermediate or final byte of a CSI or SS3 sequence; a foreign byte
// ends the sequence early.
void KeyDecoder::ContinueSequence(std::uint8_t byte) {
  if (IsForeign(byte)) {
    FinishEscape();
    Start(byte);
    return;
  }
  held_.push_back(static_cast<char>(byte));
  if (IsFinal(byte)) {
    if (held_ == "\x1b[[" || held_ == "\x1b[M") return;
    DecodeSequence();
    held_.clear();
  } else if (held_.size() >= kMaxSequence) {
    held_.clear();
    skipping_ = true;
  }
}

// A byte after a UTF-8 lead byte. A continuation byte belongs to the character even
// where its value breaks it (an overlong form, a surrogate): the character is refused
// once whole, and none of its bytes is taken for a C1 control.
void KeyDecoder::ContinueUtf8(std::uint8_t byte) {
  const auto lead = static_cast<std::uint8_t>(held_[0]);
  const bool continuation = (byte & 0xC0) == 0x80;
  if (!continuation) {  // a byte of its own cuts the character short
    held_.clear();
    brokenUtf8_ = false;
    Refuse();
    Start(byte);
    return;
  }
  if (held_.size() == 1 && !FitsSecond(lead, byte)) brokenUtf8_ = true;
  held_.push_back(static_cast<char>(byte));
  if (static_cast<int>(held_.size()) <= ContinuationCount(lead)) return;
  if (std::exchange(brokenUtf8_, false)) {
    held_.clear();
    Refuse();
    return;
  }
  const char32_t cp = DecodeUtf8(held_);
  held_.clear();
  if (cp >= 0x80 && cp < 0xA0 && StartC1(static_cast<std::uint8_t>(cp))) return;
  const int code = pc::UnicodeToCp437(cp);
  if (code < 128) {
    Refuse();
    return;
  }
  Emit({pc::KeyEvent{0, false, true, static_cast<std::uint8_t>(code)}});
}

// A sequence cut short by time or by a foreign byte: ESC alone is the Esc key, ESC [
// and ESC O are Alt with that key, anything longer is dropped.
void KeyDecoder::FinishEscape() {
  if (held_.size() == 1) {
    Emit(Tap(pc::scan::kEsc));
  } else if (held_.size() == 2 && !eightBit_) {
    Emit(Held({pc::scan::kAlt}, KeyOfByte(static_cast<std::uint8_t>(held_[1]))));
  }
  held_.clear();
}

// A complete CSI or SS3 sequence in held_: emit its key, or nothing when unknown.
void KeyDecoder::DecodeSequence() {
  const bool ss3 = held_[1] == 'O';
  const char final = held_.back();
  const std::string_view body = std::string_view(held_).substr(2, held_.size() - 3);
  if (!ss3 && DecodeAnswer(final, body)) return;
  if (final == 'u' && !ss3) {
    const auto report = ParseKeyReport(body);
    if (report) Emit(KeyReportEvents(*report, refusals_));
    return;
  }
  const bool subFields = body.find(':') != std::string_view::npos;
  const auto params = subFields ? ReportParams(body) : ParseParams(body);
  if (!params) return;
  if (final == '~' && !ss3) {
    if (params->count == 0 || params->count > 2) return;  // CSI 200~ / 201~ (paste) too
    const auto key = TildeKey(params->values[0]);
    if (key) Emit(WithModifier(Tap(*key), params->count == 2 ? params->values[1] : 1));
    return;
  }
  if (final == 'Z' && !ss3 && params->count == 0) {
    Emit(pc::Chord(pc::scan::kLeftShift, pc::scan::kTab));
    return;
  }
  const auto modifier = LetterModifier(*params, ss3);
  if (!modifier) return;
  if (ss3) {
    if (const auto keypad = KeypadFormKey(final, *modifier)) {
      Emit(*keypad);
      return;
    }
  }
  const auto key = LetterKey(final);
  if (key) Emit(WithModifier(Tap(*key), *modifier));
}

// The terminal's answers: CSI ? flags u (the keyboard protocol's flags) and CSI ? ... c
// (the primary device attributes). True when the sequence is an answer, kept or not.
bool KeyDecoder::DecodeAnswer(char final, std::string_view body) {
  if (final == 'c' && !body.empty() && body[0] == '>') {  // secondary device attributes
    const auto params = ParseParams(body.substr(1));
    if (params && params->count == 3) {
      answers_.push_back({TerminalAnswer::Kind::kSecondaryAttributes,
                          0,
                          {params->values[0], params->values[1], params->values[2]}});
    }
    return true;
  }
  if (body.empty() || body[0] != '?') return false;
  const std::string_view rest = body.substr(1);
  if (final == 'u') {
    const auto params = ParseParams(rest);
    if (params && params->count == 1) {
      answers_.push_back({TerminalAnswer::Kind::kKeyboardFlags, params->values[0]});
    }
  } else if (final == 'c' && rest.find_first_not_of("0123456789;") == std::string_view::npos) {
    answers_.push_back({TerminalAnswer::Kind::kDeviceAttributes, 0});
  }
  return true;
}

// ---- Control strings -------------------------------------------------------------------
//
// What a terminal answers is written in one piece and always ends with BEL or ST, and
// it holds no ESC but ST's. What follows a lone introducer within the time limit is
// keys: a key's repeat, a fast next key. So a string is dropped when its end comes;
// when a pause of the time limit or an ESC that begins no ST cuts it short instead, it
// was none, and its bytes are given back: the introducer as its key (ESC ] is Alt+];
// an 8-bit one, no character, is refused) and the bytes after it decoded as the keys
// they would have been without it. A string longer than what is kept (kMaxString) is an
// answer for certain: it is dropped to its end or its pause, and nothing of it is typed.

void KeyDecoder::BeginString(char introducer) {
  inString_ = true;
  stringIntroducer_ = introducer;
  stringKept_.clear();
  stringLong_ = false;
  stringEscape_ = false;
  stringLead_ = 0;
  stringRest_ = 0;
}

void KeyDecoder::EndString() {
  inString_ = false;
  stringEscape_ = false;
  stringKept_.clear();  // the room stays for the next string
}

void KeyDecoder::CutString() {
  const bool giveBack = !stringLong_;
  inString_ = false;
  stringEscape_ = false;
  if (!giveBack) {
    EndString();
    return;
  }
  if (stringIntroducer_ != 0) {
    Emit(Held({pc::scan::kAlt}, KeyOfByte(static_cast<std::uint8_t>(stringIntroducer_))));
  } else {
    Refuse();
  }
  // No string opens among these bytes (see StartC1) and none of them is an ESC, so
  // stringKept_ stays as it is while they are decoded.
  givingBack_ = true;
  for (const std::uint8_t byte : stringKept_) Feed(byte);
  givingBack_ = false;
  stringKept_.clear();
}

// The 8-bit ST: a lone 0x9C in Latin-1 and Latin-9; in UTF-8 U+009C (C2 9C) or a 0x9C
// that is no continuation byte of a character of the string. Elsewhere 0x9C is a
// character (code page 437) or may be part of one (ASCII on a UTF-8 terminal).
bool KeyDecoder::EndsStringEightBit(std::uint8_t byte) {
  if (typed_ == CharacterSet::kLatin1 || typed_ == CharacterSet::kLatin9) return byte == kC1St;
  if (typed_ != CharacterSet::kUtf8) return false;
  if (stringRest_ > 0 && (byte & 0xC0) == 0x80) {
    --stringRest_;
    return stringLead_ == 0xC2 && byte == kC1St;
  }
  stringRest_ = std::max(ContinuationCount(byte), 0);
  stringLead_ = byte;
  return byte == kC1St;
}

// A byte inside a control string: BEL or ST (ESC backslash, or an 8-bit ST) ends it; an
// ESC followed by anything else cuts it short, and begins a new sequence with that byte.
// Any other byte is kept, up to kMaxString of them.
void KeyDecoder::ContinueString(std::uint8_t byte) {
  if (stringEscape_) {
    if (byte == '\\') {
      EndString();
      return;
    }
    CutString();
    Feed(kEscByte);
    Feed(byte);
    return;
  }
  if (byte == kBel || EndsStringEightBit(byte)) {
    EndString();
  } else if (byte == kEscByte) {
    stringEscape_ = true;
  } else if (stringLong_) {
    // an answer: nothing more is kept
  } else if (stringKept_.size() == keptMost_) {
    stringLong_ = true;
    stringKept_.clear();
  } else {
    if (stringKept_.capacity() < keptMost_) stringKept_.reserve(keptMost_);  // once
    stringKept_.push_back(byte);
  }
}

}  // namespace lt::terminal

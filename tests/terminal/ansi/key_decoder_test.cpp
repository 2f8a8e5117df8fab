// The key decoder: terminal bytes to PC key events, by tables of byte strings and the
// events they must give: the Esc time limit on both sides, UTF-8 characters and their
// refusals, the bytes of single-byte sets, unknown or broken sequences that must vanish
// whole, control strings and 8-bit introducers, Ctrl+Z, and the keyboard protocol's
// reports, answers and detection.
#include "terminal/ansi/key_decoder.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace lt::terminal {
namespace {

using pc::KeyEvent;
using Events = std::vector<pc::KeyEvent>;
namespace scan = pc::scan;

constexpr std::uint8_t kC = 46;
constexpr std::uint8_t kKeypadCentre = 76;

Events Tap(std::uint8_t s) { return {pc::Press(s), pc::Release(s)}; }
Events Ctrl(std::uint8_t s) { return pc::Chord(pc::scan::kCtrl, s); }
Events Alt(const Events& key) {
  Events out{pc::Press(pc::scan::kAlt)};
  out.insert(out.end(), key.begin(), key.end());
  out.push_back(pc::Release(pc::scan::kAlt));
  return out;
}
Events Shift(const Events& key) {
  Events out{pc::Press(pc::scan::kLeftShift)};
  out.insert(out.end(), key.begin(), key.end());
  out.push_back(pc::Release(pc::scan::kLeftShift));
  return out;
}
Events CtrlHeld(const Events& key) {
  Events out{pc::Press(pc::scan::kCtrl)};
  out.insert(out.end(), key.begin(), key.end());
  out.push_back(pc::Release(pc::scan::kCtrl));
  return out;
}
Events Typed(std::uint8_t code) { return {pc::KeyEvent{0, false, true, code}}; }
Events Join(const Events& a, const Events& b) {
  Events out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

struct Decoded {
  Events events;
  int refusals = 0;
  bool holding = false;
};

// Feeds the bytes; a negative pause means none, otherwise that long passes after them.
Decoded Decode(const std::string& bytes, int pauseMs = -1) {
  KeyDecoder decoder;
  for (const char b : bytes) decoder.Feed(static_cast<std::uint8_t>(b));
  if (pauseMs >= 0) decoder.Elapse(pauseMs);
  return {decoder.TakeEvents(), decoder.TakeRefusals(), decoder.Holding()};
}

struct Case {
  const char* name;
  std::string bytes;
  Events expected;
};

void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const Decoded d = Decode(c.bytes);
    EXPECT_EQ(d.events, c.expected) << c.name;
    EXPECT_FALSE(d.holding) << c.name;
    EXPECT_EQ(d.refusals, 0) << c.name;
  }
}

TEST(KeyDecoder, PlainAndControlBytes) {
  ExpectCases({
      {"q is the Q key alone", "q", Tap(pc::scan::kQ)},
      {"Q is Shift+Q", "Q", Shift(Tap(pc::scan::kQ))},
      {"space", " ", Tap(pc::scan::kSpace)},
      {"digit", "1", Tap(2)},
      {"shifted digit", "!", Shift(Tap(2))},
      {"tilde", "~", Shift(Tap(41))},
      {"CR is Enter", "\r", Tap(pc::scan::kEnter)},
      {"LF alone is Ctrl+Enter", "\n", Ctrl(pc::scan::kEnter)},
      {"DEL is Backspace", "\x7f", Tap(pc::scan::kBackspace)},
      {"BS is Backspace", "\b", Tap(pc::scan::kBackspace)},
      {"Tab", "\t", Tap(pc::scan::kTab)},
      {"Ctrl+C", "\x03", Ctrl(kC)},
      {"Ctrl+A", "\x01", Ctrl(30)},
      {"Ctrl+T", "\x14", Ctrl(20)},
      {"Ctrl+backslash", "\x1c", Ctrl(43)},
      {"Ctrl+]", "\x1d", Ctrl(27)},
      {"Ctrl+6", "\x1e", Ctrl(7)},
      {"Ctrl+minus", "\x1f", Ctrl(12)},
      {"NUL is Ctrl+2", std::string(1, '\0'), Ctrl(3)},
      {"several in a row", "qQ\r",
       Join(Join(Tap(pc::scan::kQ), Shift(Tap(pc::scan::kQ))), Tap(28))},
  });
}

// Every byte below 128 but ESC and Ctrl+Z, run through the keyboard's own translation, types
// that very character (DEL types Backspace's 8), so line input sees what was sent.
TEST(KeyDecoder, EveryAsciiByteTypesItself) {
  for (int b = 0; b < 128; ++b) {
    if (b == 0x1B || b == 0x1A) continue;  // Ctrl+Z suspends: see below
    const Decoded d = Decode(std::string(1, static_cast<char>(b)));
    std::uint8_t status = 0;
    std::vector<pc::TypedKey> typed;
    for (const pc::KeyEvent& e : d.events) {
      if (const auto key = pc::Translate(e, status)) typed.push_back(*key);
      status = pc::ApplyToStatus(status, e);
    }
    ASSERT_EQ(typed.size(), 1u) << "byte " << b;
    EXPECT_EQ(typed[0].character, b == 0x7F ? 8 : b) << "byte " << b;
    EXPECT_EQ(status, 0) << "byte " << b << ": a state key stays down";
  }
}

TEST(KeyDecoder, CursorAndEditingKeysAreTheKeypads) {
  ExpectCases({
      {"CSI up", "\x1b[A", Tap(pc::scan::kUp)},
      {"SS3 up", "\x1bOA", Tap(pc::scan::kUp)},
      {"CSI down", "\x1b[B", Tap(pc::scan::kDown)},
      {"SS3 down", "\x1bOB", Tap(pc::scan::kDown)},
      {"CSI right", "\x1b[C", Tap(pc::scan::kRight)},
      {"SS3 right", "\x1bOC", Tap(pc::scan::kRight)},
      {"CSI left", "\x1b[D", Tap(pc::scan::kLeft)},
      {"SS3 left", "\x1bOD", Tap(pc::scan::kLeft)},
      {"CSI Home", "\x1b[H", Tap(pc::scan::kHome)},
      {"SS3 Home", "\x1bOH", Tap(pc::scan::kHome)},
      {"CSI 1~ Home", "\x1b[1~", Tap(pc::scan::kHome)},
      {"CSI 7~ Home", "\x1b[7~", Tap(pc::scan::kHome)},
      {"CSI End", "\x1b[F", Tap(pc::scan::kEnd)},
      {"SS3 End", "\x1bOF", Tap(pc::scan::kEnd)},
      {"CSI 4~ End", "\x1b[4~", Tap(pc::scan::kEnd)},
      {"CSI 8~ End", "\x1b[8~", Tap(pc::scan::kEnd)},
      {"Ins", "\x1b[2~", Tap(pc::scan::kInsert)},
      {"Del", "\x1b[3~", Tap(pc::scan::kDelete)},
      {"PgUp", "\x1b[5~", Tap(pc::scan::kPageUp)},
      {"PgDn", "\x1b[6~", Tap(pc::scan::kPageDown)},
      {"keypad 5", "\x1b[E", Tap(kKeypadCentre)},
  });
}

Events ExtendedTap(std::uint8_t s) { return {pc::Press(s, true), pc::Release(s, true)}; }

// Application keypad mode: ESC O and a letter for each keypad key: the PC keypad's
// keys, the separator and = (no PC keys) their characters.
TEST(KeyDecoder, KeypadFormsOfApplicationModeAreThePcKeypads) {
  ExpectCases({
      {"0", "\x1bOp", Tap(scan::kInsert)},
      {"1", "\x1bOq", Tap(scan::kEnd)},
      {"2", "\x1bOr", Tap(scan::kDown)},
      {"3", "\x1bOs", Tap(scan::kPageDown)},
      {"4", "\x1bOt", Tap(scan::kLeft)},
      {"5", "\x1bOu", Tap(kKeypadCentre)},
      {"6", "\x1bOv", Tap(scan::kRight)},
      {"7", "\x1bOw", Tap(scan::kHome)},
      {"8", "\x1bOx", Tap(scan::kUp)},
      {"9", "\x1bOy", Tap(scan::kPageUp)},
      {"point", "\x1bOn", Tap(scan::kDelete)},
      {"*", "\x1bOj", Tap(55)},
      {"+", "\x1bOk", Tap(78)},
      {"-", "\x1bOm", Tap(74)},
      {"/", "\x1bOo", ExtendedTap(53)},
      {"Enter", "\x1bOM", ExtendedTap(scan::kEnter)},
      {"separator", "\x1bOl", Tap(51)},
      {"=", "\x1bOX", Tap(13)},
      {"Ctrl with 8", "\x1bO5x", CtrlHeld(Tap(scan::kUp))},
      {"Shift with Enter", "\x1bO2M", Shift(ExtendedTap(scan::kEnter))},
      {"an unknown letter", "\x1bOz", {}},
  });
}

// What the keypad forms type under the game's status byte: the digits and the point as
// the PC keypad types them (with Num Lock on; off, they are the editing keys), the
// operators and Enter their characters either way.
TEST(KeyDecoder, KeypadFormsTypeAsThePcKeypadUnderTheGamesNumLock) {
  for (const std::uint8_t numLock : {std::uint8_t{0}, pc::status::kNumLock}) {
    std::string typed;
    for (const char final : std::string("pqrstuvwxynjkmoMlX")) {
      std::uint8_t status = numLock;
      for (const pc::KeyEvent& e : Decode(std::string("\x1bO") + final).events) {
        if (const auto key = pc::Translate(e, status)) typed += static_cast<char>(key->character);
        status = pc::ApplyToStatus(status, e);
      }
    }
    if (numLock != 0) {
      EXPECT_EQ(typed, "0123456789.*+-/\r,=");
    } else {  // the editing keys: character 0 with their key codes
      EXPECT_EQ(typed, std::string(11, '\0') + "*+-/\r,=");
    }
  }
}

TEST(KeyDecoder, FunctionKeys) {
  ExpectCases({
      {"SS3 F1", "\x1bOP", Tap(59)},
      {"SS3 F2", "\x1bOQ", Tap(60)},
      {"SS3 F3", "\x1bOR", Tap(61)},
      {"SS3 F4", "\x1bOS", Tap(62)},
      {"CSI 11~", "\x1b[11~", Tap(59)},
      {"CSI 12~", "\x1b[12~", Tap(60)},
      {"CSI 13~", "\x1b[13~", Tap(61)},
      {"CSI 14~", "\x1b[14~", Tap(62)},
      {"F5", "\x1b[15~", Tap(63)},
      {"F6", "\x1b[17~", Tap(64)},
      {"F7", "\x1b[18~", Tap(65)},
      {"F8", "\x1b[19~", Tap(66)},
      {"F9", "\x1b[20~", Tap(67)},
      {"F10", "\x1b[21~", Tap(68)},
      {"F11", "\x1b[23~", Tap(87)},
      {"F12", "\x1b[24~", Tap(88)},
      {"Linux F1", "\x1b[[A", Tap(59)},
      {"Linux F5", "\x1b[[E", Tap(63)},
      {"CSI 1;2P Shift+F1", "\x1b[1;2P", Shift(Tap(59))},
  });
}

TEST(KeyDecoder, ModifiersWrapTheKeyInStateKeys) {
  const std::uint8_t alt = pc::scan::kAlt;
  ExpectCases({
      {"Ctrl+End", "\x1b[1;5F", CtrlHeld(Tap(pc::scan::kEnd))},
      {"Ctrl+Left", "\x1b[1;5D", CtrlHeld(Tap(pc::scan::kLeft))},
      {"Ctrl+Right", "\x1b[1;5C", CtrlHeld(Tap(pc::scan::kRight))},
      {"Shift+Up", "\x1b[1;2A", Shift(Tap(pc::scan::kUp))},
      {"Alt+Down", "\x1b[1;3B", Alt(Tap(pc::scan::kDown))},
      {"empty first parameter", "\x1b[;5D", CtrlHeld(Tap(pc::scan::kLeft))},
      {"SS3 with a modifier", "\x1bO5D", CtrlHeld(Tap(pc::scan::kLeft))},
      {"Ctrl+PgUp", "\x1b[5;5~", CtrlHeld(Tap(pc::scan::kPageUp))},
      {"Shift+Ctrl+Alt+Right",
       "\x1b[1;8C",
       {pc::Press(pc::scan::kLeftShift), pc::Press(pc::scan::kCtrl), pc::Press(alt),
        pc::Press(pc::scan::kRight), pc::Release(pc::scan::kRight), pc::Release(alt),
        pc::Release(pc::scan::kCtrl), pc::Release(pc::scan::kLeftShift)}},
      {"modifier 1 is none", "\x1b[1;1A", Tap(pc::scan::kUp)},
      {"Shift+Tab", "\x1b[Z", Shift(Tap(pc::scan::kTab))},
  });
}

// The keys the line editor and the traps look for arrive as the typed keys they expect.
TEST(KeyDecoder, SequencesTranslateToTheEditorsKeys) {
  struct TypedCase {
    const char* bytes;
    pc::TypedKey typed;
  };
  const TypedCase kCases[] = {
      {"\x1b[1;5F", {0, pc::keycode::kCtrlEnd}},   {"\x1b[1;5D", {0, pc::keycode::kCtrlLeft}},
      {"\x1b[1;5C", {0, pc::keycode::kCtrlRight}}, {"\x1b[3~", {0, pc::scan::kDelete}},
      {"\x1b[24~", {0, pc::keycode::kF12}},        {"\x1b[1;2P", {0, 84}},  // Shift+F1
  };
  for (const TypedCase& c : kCases) {
    std::uint8_t status = 0;
    std::optional<pc::TypedKey> typed;
    for (const pc::KeyEvent& e : Decode(c.bytes).events) {
      if (auto key = pc::Translate(e, status)) typed = key;
      status = pc::ApplyToStatus(status, e);
    }
    EXPECT_EQ(typed, c.typed) << c.bytes + 1;
  }
}

TEST(KeyDecoder, EscPrefixIsAlt) {
  ExpectCases({
      {"Alt+q", "\x1bq", Alt(Tap(pc::scan::kQ))},
      {"Alt+Q", "\x1bQ", Alt(Shift(Tap(pc::scan::kQ)))},
      {"Alt+1",
       "\x1b"
       "1",
       Alt(Tap(2))},
      {"Alt+Enter", "\x1b\r", Alt(Tap(pc::scan::kEnter))},
      {"Alt+Backspace", "\x1b\x7f", Alt(Tap(pc::scan::kBackspace))},
      {"Alt+Ctrl+C", "\x1b\x03", Alt(Ctrl(kC))},
  });
  // ESC [ and ESC O alone are Alt+[ and Alt+O once the time is up.
  EXPECT_EQ(Decode("\x1b[", 50).events, Alt(Tap(26)));
  EXPECT_EQ(Decode("\x1bO", 50).events, Alt(Shift(Tap(24))));
}

TEST(KeyDecoder, LoneEscWaitsFiftyMilliseconds) {
  KeyDecoder decoder;
  decoder.Feed(0x1B);
  decoder.Elapse(49);
  EXPECT_TRUE(decoder.TakeEvents().empty());
  EXPECT_TRUE(decoder.Holding());
  decoder.Elapse(1);
  EXPECT_EQ(decoder.TakeEvents(), Tap(pc::scan::kEsc));
  EXPECT_FALSE(decoder.Holding());

  EXPECT_EQ(Decode("\x1b", 49).events, Events{});
  EXPECT_EQ(Decode("\x1b", 50).events, Tap(pc::scan::kEsc));
  EXPECT_EQ(Decode("\x1b", 5000).events, Tap(pc::scan::kEsc));
  EXPECT_EQ(Decode("\x1b", std::numeric_limits<int>::max()).events, Tap(pc::scan::kEsc));
}

TEST(KeyDecoder, EachByteRestartsTheTimeLimit) {
  KeyDecoder decoder;
  decoder.Feed(0x1B);
  decoder.Elapse(49);
  decoder.Feed('[');
  decoder.Elapse(49);
  decoder.Feed('A');
  EXPECT_EQ(decoder.TakeEvents(), Tap(pc::scan::kUp));

  decoder.Feed(0x1B);
  decoder.Elapse(30);
  decoder.Elapse(19);
  decoder.Feed('q');
  EXPECT_EQ(decoder.TakeEvents(), Alt(Tap(pc::scan::kQ)));

  decoder.Elapse(500);  // nothing held: nothing happens
  EXPECT_TRUE(decoder.TakeEvents().empty());
}

TEST(KeyDecoder, EscEscIsEscThenANewStart) {
  const Decoded held = Decode("\x1b\x1b");
  EXPECT_EQ(held.events, Tap(pc::scan::kEsc));
  EXPECT_TRUE(held.holding);
  EXPECT_EQ(Decode("\x1b\x1b", 50).events, Join(Tap(pc::scan::kEsc), Tap(pc::scan::kEsc)));
  EXPECT_EQ(Decode("\x1b\x1b[A").events, Join(Tap(pc::scan::kEsc), Tap(pc::scan::kUp)));
}

TEST(KeyDecoder, UnfinishedSequencesEmitNothingBeforeTheirTime) {
  for (const char* bytes : {"\x1b[", "\x1b[1", "\x1b[1;5", "\x1bO", "\x1b[[", "\x1b[M!"}) {
    const Decoded d = Decode(bytes, 49);
    EXPECT_TRUE(d.events.empty()) << bytes + 1;
    EXPECT_TRUE(d.holding) << bytes + 1;
  }
  // Past the limit a longer unfinished sequence is dropped, and what follows is new.
  KeyDecoder decoder;
  for (const char b : std::string("\x1b[1;5")) decoder.Feed(static_cast<std::uint8_t>(b));
  decoder.Elapse(50);
  EXPECT_FALSE(decoder.Holding());
  decoder.Feed('A');
  EXPECT_EQ(decoder.TakeEvents(), Shift(Tap(30)));
}

TEST(KeyDecoder, UnknownAndBrokenSequencesAreDropped) {
  const Events q = Tap(pc::scan::kQ);
  ExpectCases({
      {"device attributes reply", "\x1b[?1;2cq", q},
      {"focus in and out", "\x1b[I\x1b[Oq", q},
      {"SGR mouse report", "\x1b[<0;10;5Mq", q},
      {"X10 mouse report", "\x1b[M !!q", q},
      {"X10 mouse report with high bytes", "\x1b[M\xff\xfe\xfdq", q},
      {"unknown tilde number", "\x1b[99~q", q},
      {"tilde without number", "\x1b[~q", q},
      {"unknown final", "\x1b[1;5Xq", q},
      {"too many sub-parameters", "\x1b[1;5:3:7Aq", q},
      {"letter key with a first parameter not 1", "\x1b[2;5Aq", q},
      {"too many parameters", "\x1b[27;5;13~q", q},
      {"intermediate byte", "\x1b[1 Aq", q},
      {"unknown SS3", "\x1bOzq", q},
      {"Linux prefix with another letter", "\x1b[[Zq", q},
      {"paste markers vanish, the text stays", "\x1b[200~q\x1b[201~", q},
      {"cut by a control byte", "\x1b[12\r", Tap(pc::scan::kEnter)},
      {"cut by ESC", "\x1b[12\x1b[A", Tap(pc::scan::kUp)},
  });
}

// A sequence longer than the limit is dropped and skipped up to its final byte; the
// decoder holds no more than the limit whatever comes.
TEST(KeyDecoder, OverlongSequenceIsSkippedToItsEnd) {
  KeyDecoder decoder;
  decoder.Feed(0x1B);
  decoder.Feed('[');
  for (int i = 0; i < 100000; ++i) decoder.Feed(i % 2 == 0 ? '1' : ';');
  EXPECT_TRUE(decoder.Holding());
  decoder.Feed('A');
  decoder.Feed('q');
  EXPECT_EQ(decoder.TakeEvents(), Tap(pc::scan::kQ));
  EXPECT_FALSE(decoder.Holding());

  // The skip also ends with the time limit.
  decoder.Feed(0x1B);
  decoder.Feed('[');
  for (std::size_t i = 0; i < KeyDecoder::kMaxSequence; ++i) decoder.Feed('5');
  decoder.Elapse(50);
  decoder.Feed('q');
  EXPECT_EQ(decoder.TakeEvents(), Tap(pc::scan::kQ));
}

// The events of ASCII text typed on the keyboard.
Events TypedText(std::string_view text) {
  Events out;
  for (const char c : text) {
    const Events key =
        c < 0x20 || c == 0x7F ? Decode(std::string(1, c)).events : pc::EventsForCharacter(c);
    out.insert(out.end(), key.begin(), key.end());
  }
  return out;
}

// Answers to other programs' queries on the same terminal: read to their end and
// dropped, whatever they hold and however long they are; nothing typed, nothing
// refused, no suspension.
TEST(KeyDecoder, ControlStringsVanishToTheirEnd) {
  const Events q = Tap(pc::scan::kQ);
  // An OSC 52 answer (the clipboard, in base64) of a given length, with q among it.
  const auto clipboard = [](std::size_t length) {
    std::string text = "\x1b]52;c;";
    while (text.size() < length - 1) text += "cXVpdCBxdWl0";
    text.resize(length - 1);
    return text + "\x07";
  };
  ExpectCases({
      {"OSC 11 answer ended by BEL", "\x1b]11;rgb:0000/0000/0000\x07q", q},
      {"OSC 11 answer ended by ST", "\x1b]11;rgb:ffff/ffff/dddd\x1b\\q", q},
      {"OSC 4 palette answer", "\x1b]4;1;rgb:cdcd/0000/0000\x1b\\q", q},
      {"DCS XTGETTCAP answer", "\x1bP1+r544e=787465726d\x1b\\q", q},
      {"DCS DECRQSS answer", "\x1bP1$r0;1m\x1b\\q", q},
      {"APC graphics answer", "\x1b_Gi=31;OK\x1b\\q", q},
      {"PM", "\x1b^private message\x1b\\q", q},
      {"SOS", "\x1bXstart of string\x1b\\q", q},
      {"empty OSC", "\x1b]\x07q", q},
      {"empty DCS", "\x1bP\x1b\\q", q},
      // Content bytes are nobody's keys: controls, Ctrl+Z, UTF-8 with a 0x9C byte
      // (the left quotation mark), which inside a character is no 8-bit ST.
      {"controls inside", "\x1b]0;\x03\x1a\r\x7f\x1b\\q", q},
      {"UTF-8 inside", "\x1b]2;caf\xc3\xa9 \xe2\x80\x9cquoted\xe2\x80\x9d\x07q", q},
      {"two in a row", "\x1b]10;rgb:0/0/0\x07\x1b]11;rgb:0/0/0\x1b\\q", q},
      // Longer than what a string keeps to give back: still read to its end.
      {"OSC 52 of 4,097 bytes", clipboard(4097) + "q", q},
      {"OSC 52 of 5,000 bytes", clipboard(5000) + "q", q},
      {"OSC 52 of 20,000 bytes", clipboard(20000) + "q", q},
      {"OSC 52 of 1,000,000 bytes", clipboard(1000000) + "q", q},
      {"DCS of 20,000 bytes ended by ST", "\x1bP" + std::string(20000, 'q') + "\x1b\\q", q},
      // In UTF-8 the bytes 0x80-0x9F begin no character: 8-bit introducers and ST.
      {"8-bit OSC",
       "\x9d"
       "11;rgb:0/0/0\x07q",
       q},
      {"8-bit DCS",
       "\x90"
       "1$r0m\x1b\\q",
       q},
      {"8-bit APC, PM, SOS", "\x9fGi=1;OK\x07\x9ex\x07\x98y\x07q", q},
      {"8-bit OSC ended by the 8-bit ST",
       "\x9d"
       "0;x\x9cq",
       q},
      {"8-bit CSI",
       "\x9b"
       "A",
       Tap(pc::scan::kUp)},
      {"8-bit CSI with a modifier",
       "\x9b"
       "1;5C",
       CtrlHeld(Tap(pc::scan::kRight))},
      {"8-bit SS3",
       "\x8f"
       "P",
       Tap(pc::scan::kF1)},
      {"8-bit CSI answer", "\x9b?1;2cq", q},
      {"C1 controls in their UTF-8 form",
       "\xc2\x9d"
       "0;x\x07q\xc2\x9b"
       "A",
       Join(q, Tap(pc::scan::kUp))},
      {"ST in its UTF-8 form",
       "\xc2\x9d"
       "0;\xe2\x80\x9cx\xc2\x9cq",
       q},
  });
  KeyDecoder decoder;
  for (const char b : std::string("\x1b]0;\x1a\x03\x07"))
    decoder.Feed(static_cast<std::uint8_t>(b));
  EXPECT_FALSE(decoder.TakeSuspend());
}

// Each byte restarts the time limit, as in any sequence: a long string whose bytes keep
// coming stays a string; the pause of the limit ends it.
TEST(KeyDecoder, ControlStringsLastAsLongAsTheirBytesKeepComing) {
  KeyDecoder decoder;
  decoder.Feed(0x1B);
  decoder.Feed(']');
  for (int i = 0; i < 20000; ++i) {
    decoder.Feed(i % 7 == 0 ? 'q' : 'A');
    decoder.Elapse(KeyDecoder::kEscapeTimeoutMs - 1);
  }
  EXPECT_TRUE(decoder.Holding());
  EXPECT_TRUE(decoder.TakeEvents().empty());
  decoder.Elapse(1);  // a string this long was an answer that lost its end: dropped
  EXPECT_FALSE(decoder.Holding());
  EXPECT_TRUE(decoder.TakeEvents().empty());
  EXPECT_EQ(decoder.TakeRefusals(), 0);
  decoder.Feed('q');  // only what comes after the pause is keys
  EXPECT_EQ(decoder.TakeEvents(), Tap(pc::scan::kQ));
}

// A string cut short, by the pause of the time limit or by an ESC that begins no ST,
// was none: its introducer and the bytes after it are given back as the keys they are.
// One that grew past what a string keeps was an answer that lost its end: dropped.
TEST(KeyDecoder, ControlStringsCutShortAreGivenBackAsKeys) {
  struct GiveBackCase {
    const char* name;
    CharacterSet set;
    std::string bytes;  // then the pause of the time limit
    Events expected;
    int refusals;
  };
  const Events altBracket = Alt(Tap(27));
  const Events space = Tap(57);
  const std::string kept(KeyDecoder::kMaxString, 'q');
  const GiveBackCase kCases[] = {
      {"ESC ] then q", CharacterSet::kUtf8, "\x1b]q", Join(altBracket, TypedText("q")), 0},
      {"ESC P then Space", CharacterSet::kUtf8, "\x1bP ", Join(Alt(Shift(Tap(25))), space), 0},
      {"ESC X, ESC _ and ESC ^ then keys", CharacterSet::kUtf8, "\x1bXa\x1b_b\x1b^c",
       Join(Join(Join(Alt(Shift(Tap(45))), TypedText("a")),
                 Join(Alt(Shift(Tap(12))), TypedText("b"))),
            Join(Alt(Shift(Tap(7))), TypedText("c"))),
       0},
      {"a held Alt+]: each repeat cuts the one before", CharacterSet::kUtf8, "\x1b]\x1b]\x1b]\x1b]",
       Join(Join(altBracket, altBracket), Join(altBracket, altBracket)), 0},
      {"cut short by a cursor key", CharacterSet::kUtf8, "\x1b]11;rgb:00\x1b[Aq",
       Join(Join(altBracket, TypedText("11;rgb:00")), Join(Tap(pc::scan::kUp), TypedText("q"))), 0},
      {"cut short by the Esc key", CharacterSet::kUtf8, "\x1b]0\x1b\x1b[A",
       Join(Join(altBracket, TypedText("0")), Join(Tap(pc::scan::kEsc), Tap(pc::scan::kUp))), 0},
      {"cut short by an Alt key", CharacterSet::kUtf8, "\x1b]0\x1bq",
       Join(Join(altBracket, TypedText("0")), Alt(Tap(pc::scan::kQ))), 0},
      {"cut short by a character after ESC", CharacterSet::kUtf8, "\x1b]0\x1b\xc3\xa9q",
       Join(Join(altBracket, TypedText("0")),
            Join(Join(Tap(pc::scan::kEsc), Typed(130)), TypedText("q"))),
       0},
      {"an ESC last: the Esc key", CharacterSet::kUtf8, "\x1b]a\x1b",
       Join(Join(altBracket, TypedText("a")), Tap(pc::scan::kEsc)), 0},
      {"keys of every kind", CharacterSet::kUtf8, "\x1b]\r\x7f\xc3\xa9\x03 ",
       Join(Join(altBracket, TypedText("\r\x7f")), Join(Join(Typed(130), Ctrl(kC)), space)), 0},
      {"a character cut short by the pause", CharacterSet::kUtf8, "\x1b]a\xc3",
       Join(altBracket, TypedText("a")), 1},
      {"8-bit OSC then Space: the introducer is no character", CharacterSet::kUtf8, "\x9d ", space,
       1},
      {"8-bit OSC in its UTF-8 form then keys", CharacterSet::kUtf8, "\xc2\x9dqq", TypedText("qq"),
       1},
      {"8-bit CSI among them", CharacterSet::kUtf8,
       "\x9d\x9b"
       "A ",
       Join(Tap(pc::scan::kUp), space), 1},
      {"8-bit introducers among them are no more", CharacterSet::kLatin1,
       "\x9d"
       "a\x9d"
       "b\x90 ",
       Join(TypedText("ab"), space), 3},
      {"Latin-1 on a UTF-8 terminal: D0 9D (a Cyrillic letter) then Space", CharacterSet::kLatin1,
       "\xd0\x9d ", space, 2},
      {"a held key after 8-bit OSC", CharacterSet::kLatin1, "\x9dzzzz", TypedText("zzzz"), 1},
      {"as much as a string keeps", CharacterSet::kUtf8, "\x1b]" + kept,
       Join(altBracket, TypedText(kept)), 0},
      {"one byte more: an answer that lost its end",
       CharacterSet::kUtf8,
       "\x1b]" + kept + "q",
       {},
       0},
      {"an answer cut short by a key", CharacterSet::kUtf8, "\x1b]" + kept + "q\x1b[A",
       Tap(pc::scan::kUp), 0},
      {"an answer with an ESC last", CharacterSet::kUtf8, "\x1b]" + kept + "q\x1b",
       Tap(pc::scan::kEsc), 0},
  };
  for (const GiveBackCase& c : kCases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder(c.set);
    for (const char b : c.bytes) decoder.Feed(static_cast<std::uint8_t>(b));
    decoder.Elapse(KeyDecoder::kEscapeTimeoutMs - 1);
    decoder.Elapse(1);
    EXPECT_FALSE(decoder.Holding());
    EXPECT_EQ(decoder.TakeEvents(), c.expected);
    EXPECT_EQ(decoder.TakeRefusals(), c.refusals);
  }
  // Nothing is given back before the pause, and Ctrl+Z among what is given back is the
  // suspension, as typed.
  KeyDecoder decoder;
  for (const char b : std::string("\x1bPa\x1a")) decoder.Feed(static_cast<std::uint8_t>(b));
  decoder.Elapse(KeyDecoder::kEscapeTimeoutMs - 1);
  EXPECT_TRUE(decoder.Holding());
  EXPECT_TRUE(decoder.TakeEvents().empty());
  EXPECT_FALSE(decoder.TakeSuspend());
  decoder.Elapse(1);
  EXPECT_EQ(decoder.TakeEvents(), Join(Alt(Shift(Tap(25))), TypedText("a")));
  EXPECT_TRUE(decoder.TakeSuspend());
  // ESC and an introducer alone are Alt with that key, as ESC [ is.
  EXPECT_EQ(Decode("\x1b]", 50).events, Alt(Tap(27)));
  EXPECT_EQ(Decode("\x1bP", 50).events, Alt(Shift(Tap(25))));
  EXPECT_EQ(Decode("\x1bX", 50).events, Alt(Shift(Tap(45))));
  EXPECT_TRUE(Decode("\x9b", 50).events.empty());
}

// The 8-bit introducers count only where no typed character can hold their bytes.
TEST(KeyDecoder, EightBitControlsOnlyWhereTheCharacterSetLeavesNoDoubt) {
  struct SetCase {
    const char* name;
    CharacterSet set;
    std::string bytes;
    Events expected;
    int refusals;
  };
  const Events space = Tap(57);
  const SetCase kCases[] = {
      {"Latin-1: 8-bit OSC ended by the 8-bit ST", CharacterSet::kLatin1,
       "\x9d"
       "0;x\x9cq",
       Tap(pc::scan::kQ), 0},
      {"Latin-9: 8-bit CSI", CharacterSet::kLatin9,
       "\x9b"
       "B",
       Tap(pc::scan::kDown), 0},
      // A C or POSIX locale on a UTF-8 terminal: its bytes may be any character's.
      {"ASCII: D0 9D (a Cyrillic capital) then Space", CharacterSet::kAscii, "\xd0\x9d ", space, 2},
      {"ASCII: 8-bit CSI is no introducer", CharacterSet::kAscii,
       "\x9b"
       "A",
       Shift(Tap(30)), 1},
      {"ASCII: 0x9C inside a string is no ST", CharacterSet::kAscii,
       "\x1b]2;\xe2\x80\x9cq\x07"
       "a",
       TypedText("a"), 0},
      // Code page 437 types these bytes: 0x9B is the cent sign, 0x9D the yen sign.
      {"code page 437: the bytes are characters", CharacterSet::kCp437, "\x9b\x9dq",
       Join(Join(Typed(0x9B), Typed(0x9D)), Tap(pc::scan::kQ)), 0},
      // UTF-8: inside a character they are its continuation bytes.
      {"UTF-8: D0 9D is a letter, then Space", CharacterSet::kUtf8, "\xd0\x9d ", space, 1},
      {"UTF-8: a broken character keeps its continuation bytes", CharacterSet::kUtf8,
       "\xe0\x80\x9d ", space, 1},
      {"UTF-8: the surrogate's bytes", CharacterSet::kUtf8, "\xed\xa0\x9d ", space, 1},
      {"UTF-8: 0x9C inside a character in a string is no ST", CharacterSet::kUtf8,
       "\x1b]2;\xe2\x80\x9cq\x07"
       "a",
       TypedText("a"), 0},
  };
  for (const SetCase& c : kCases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder(c.set);
    for (const char b : c.bytes) decoder.Feed(static_cast<std::uint8_t>(b));
    EXPECT_EQ(decoder.TakeEvents(), c.expected) << "before any pause";
    EXPECT_FALSE(decoder.Holding());
    EXPECT_EQ(decoder.TakeRefusals(), c.refusals);
  }
}

// Random sequences with finals that name no key vanish whole: the byte after them
// is decoded as itself.
TEST(KeyDecoder, RandomUnknownSequencesLeaveNoKeys) {
  const std::string params = "0123456789;:<=>?";
  const std::string known = "ABCDEFHPQRSZ~[Mu";
  std::mt19937 random(7);
  for (int i = 0; i < 2000; ++i) {
    std::string bytes = "\x1b[";
    for (auto n = random() % 10; n > 0; --n) bytes += params[random() % params.size()];
    for (auto n = random() % 3; n > 0; --n) bytes += static_cast<char>(0x20 + random() % 16);
    char final = 0;
    do final = static_cast<char>(0x40 + random() % 63);
    while (known.find(final) != std::string::npos);
    bytes += final;
    bytes += 'q';
    EXPECT_EQ(Decode(bytes).events, Tap(pc::scan::kQ)) << bytes.substr(1);
  }
}

TEST(KeyDecoder, Utf8CharactersAndRefusals) {
  struct Utf8Case {
    const char* name;
    std::string bytes;
    Events expected;
    int refusals;
  };
  const Utf8Case kCases[] = {
      {"e acute", "\xc3\xa9", Typed(130), 0},
      {"n tilde", "\xc3\xb1", Typed(164), 0},
      {"box line", "\xe2\x94\x82", Typed(179), 0},
      {"full block", "\xe2\x96\x88", Typed(219), 0},
      {"no-break space", "\xc2\xa0", Typed(255), 0},
      {"euro sign has no code", "\xe2\x82\xac", {}, 1},
      {"emoji has no code", "\xf0\x9f\x98\x80", {}, 1},
      {"C1 control has no code", "\xc2\x85", {}, 1},
      {"glyph of a control code is not typed", "\xe2\x98\xba", {}, 1},
      {"house glyph of 127 is not typed", "\xe2\x8c\x82", {}, 1},
      {"stray continuation byte", "\x80", {}, 1},
      {"invalid lead byte", "\xff", {}, 1},
      {"overlong two-byte form", "\xc0\xaf", {}, 2},
      // A continuation byte out of range breaks the character, which is refused once.
      {"overlong three-byte form", "\xe0\x80\xaf", {}, 1},
      {"surrogate", "\xed\xa0\x80", {}, 1},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", {}, 1},
      {"broken by ASCII",
       "\xc3"
       "A",
       Shift(Tap(30)), 1},
      {"broken by another character", "\xe2\x94\xc3\xa9", Typed(130), 1},
      {"after a lone ESC", "\x1b\xc3\xa9", Join(Tap(pc::scan::kEsc), Typed(130)), 0},
      {"between letters", "a\xc3\xa9z", Join(Join(Tap(30), Typed(130)), Tap(44)), 0},
  };
  for (const Utf8Case& c : kCases) {
    const Decoded d = Decode(c.bytes);
    EXPECT_EQ(d.events, c.expected) << c.name;
    EXPECT_EQ(d.refusals, c.refusals) << c.name;
    EXPECT_FALSE(d.holding) << c.name;
  }
}

TEST(KeyDecoder, PartialUtf8IsHeldUntilCompleteOrTimedOut) {
  KeyDecoder decoder;
  decoder.Feed(0xE2);
  decoder.Feed(0x94);
  EXPECT_TRUE(decoder.Holding());
  EXPECT_TRUE(decoder.TakeEvents().empty());
  decoder.Elapse(49);
  decoder.Feed(0x82);
  EXPECT_EQ(decoder.TakeEvents(), Typed(179));
  EXPECT_EQ(decoder.TakeRefusals(), 0);

  decoder.Feed(0xC3);
  decoder.Elapse(50);
  EXPECT_FALSE(decoder.Holding());
  EXPECT_TRUE(decoder.TakeEvents().empty());
  EXPECT_EQ(decoder.TakeRefusals(), 1);
  EXPECT_EQ(decoder.TakeRefusals(), 0);  // taking resets the count
}

// In a single-byte set every byte above 127 is one character at once: its code page
// 437 code where there is one, a refusal otherwise; nothing is ever held for it.
TEST(KeyDecoder, SingleByteSetsTypeOneCharacterPerByte) {
  struct SetCase {
    const char* name;
    CharacterSet set;
    std::string bytes;
    Events expected;
    int refusals;
  };
  const SetCase kCases[] = {
      {"Latin-1 e acute", CharacterSet::kLatin1, "\xe9", Typed(130), 0},
      {"Latin-1 pound", CharacterSet::kLatin1, "\xa3", Typed(156), 0},
      {"UTF-8 of e acute: Latin-1's A tilde and copyright sign, neither in code page 437",
       CharacterSet::kLatin1,
       "\xc3\xa9",
       {},
       2},
      {"Latin-1 C1 control", CharacterSet::kLatin1, "\x85", {}, 1},
      {"Latin-9 e acute between letters", CharacterSet::kLatin9, "a\xe9z",
       Join(Join(Tap(30), Typed(130)), Tap(44)), 0},
      {"Latin-9 euro", CharacterSet::kLatin9, "\xa4", {}, 1},
      {"ASCII refuses every byte above 127", CharacterSet::kAscii, "\xe9\xff\x80", {}, 3},
      {"code page 437 box line", CharacterSet::kCp437, "\xb3", Typed(179), 0},
      {"after a lone ESC", CharacterSet::kLatin1, "\x1b\xe9", Join(Tap(pc::scan::kEsc), Typed(130)),
       0},
      {"sequences as before", CharacterSet::kAscii, "\x1b[A", Tap(scan::kUp), 0},
  };
  for (const SetCase& c : kCases) {
    KeyDecoder decoder(c.set);
    for (const char b : c.bytes) decoder.Feed(static_cast<std::uint8_t>(b));
    EXPECT_FALSE(decoder.Holding()) << c.name;
    EXPECT_EQ(decoder.TakeEvents(), c.expected) << c.name;
    EXPECT_EQ(decoder.TakeRefusals(), c.refusals) << c.name;
  }
}

// Any byte string at any pace leaves the decoder sane: never more held than the
// limit allows, every state key released again, characters only from UTF-8, and no
// extended key but the keypad's Enter and / (never the cursor block's keys).
TEST(KeyDecoder, RandomBytesNeverLeaveAStateKeyDown) {
  std::mt19937 random(11);
  KeyDecoder decoder;
  for (int i = 0; i < 200000; ++i) {
    const auto pick = random() % 8;
    const auto byte = pick < 3 ? static_cast<std::uint8_t>("\x1b[O;1~AxM"[random() % 9])
                               : static_cast<std::uint8_t>(random());
    decoder.Feed(byte);
    if (random() % 16 == 0) decoder.Elapse(static_cast<int>(random() % 60));
  }
  decoder.Elapse(50);
  EXPECT_FALSE(decoder.Holding());
  std::uint8_t status = 0;
  for (const pc::KeyEvent& e : decoder.TakeEvents()) {
    EXPECT_TRUE(e.scan != 0 || e.character >= 128);
    EXPECT_TRUE(!e.extended || e.scan == scan::kEnter || e.scan == 53) << int{e.scan};
    status = pc::ApplyToStatus(status, e);
  }
  EXPECT_EQ(status & (pc::status::kShift | pc::status::kCtrl | pc::status::kAlt), 0);
}

// ---- The kitty keyboard protocol ------------------------------------------------------

// The characters the keyboard's translation types for the events, and the status byte
// they leave, from a cleared status byte.
struct Typing {
  std::string characters;
  std::uint8_t status = 0;
};
Typing Type(const Events& events) {
  Typing t;
  for (const pc::KeyEvent& e : events) {
    t.status = pc::ApplyToStatus(t.status, e);
    if (const auto key = pc::Translate(e, t.status))
      t.characters += static_cast<char>(key->character);
  }
  return t;
}

TEST(KeyDecoder, ProtocolKeypadKeysAreTheKeypadsWhateverNumLock) {
  const Events kp8 = Tap(scan::kUp);
  ExpectCases({
      // Num Lock on: the key comes with its text, and types it as Shift+keypad key does
      // on the PC with Num Lock off; traps 11 to 14 ignore Shift.
      {"keypad 8 with Num Lock", "\x1b[57407;129;56u", Shift(kp8)},
      {"keypad 4 with Num Lock", "\x1b[57403;129;52u", Shift(Tap(scan::kLeft))},
      {"keypad 0 with Num Lock", "\x1b[57399;129;48u", Shift(Tap(scan::kInsert))},
      {"keypad decimal with Num Lock", "\x1b[57409;129;46u", Shift(Tap(scan::kDelete))},
      {"keypad decimal typing a comma", "\x1b[57409;129;44u", Tap(51)},
      // Num Lock off: the editing keys, with the report's modifiers.
      {"keypad up", "\x1b[57419u", kp8},
      {"keypad up, Num Lock bit only", "\x1b[57419;129u", kp8},
      {"keypad left with Ctrl", "\x1b[57417;5u", Ctrl(scan::kLeft)},
      {"keypad home", "\x1b[57423u", Tap(scan::kHome)},
      {"keypad delete", "\x1b[57426u", Tap(scan::kDelete)},
      {"keypad 5, Num Lock off, CSI E", "\x1b[E", Tap(kKeypadCentre)},
      {"keypad begin as a report", "\x1b[57427u", Tap(kKeypadCentre)},
      {"keypad begin in the tilde form", "\x1b[57427~", Tap(kKeypadCentre)},
      {"keypad begin with Ctrl and Num Lock", "\x1b[57427;133~", Ctrl(kKeypadCentre)},
      {"keypad 8 with Ctrl, no text", "\x1b[57407;133u", Ctrl(scan::kUp)},
      {"keypad up with Shift stays the editing key", "\x1b[57419;2u", kp8},
      // Keys that type the same whatever Num Lock.
      {"keypad star", "\x1b[57411;129;42u", Tap(55)},
      {"keypad minus", "\x1b[57412;;45u", Tap(74)},
      {"keypad plus", "\x1b[57413;;43u", Tap(78)},
      {"keypad slash is extended", "\x1b[57410;;47u", ExtendedTap(53)},
      {"keypad Enter is extended", "\x1b[57414u", ExtendedTap(scan::kEnter)},
      {"keypad equals, no PC key", "\x1b[57415;;61u", Tap(13)},
      {"keypad equals without text", "\x1b[57415u", {}},
      // The separate cursor block counts as the keypad's keys.
      {"cursor up with Num Lock bit", "\x1b[1;129A", kp8},
      {"insert with Num Lock bit", "\x1b[2;129~", Tap(scan::kInsert)},
  });
  EXPECT_EQ(
      Type(Decode("\x1b[57407;129;56u\x1b[57399;129;48u\x1b[57409;129;46u").events).characters,
      "80.");
  EXPECT_EQ(Type(Decode("\x1b[57419u").events).characters, std::string(1, '\0'));
}

TEST(KeyDecoder, ProtocolTextKeysTypeAsOnALegacyTerminal) {
  ExpectCases({
      {"q with its text", "\x1b[113;;113u", Tap(scan::kQ)},
      {"q with an explicit modifier 1", "\x1b[113;1;113u", Tap(scan::kQ)},
      {"q without text", "\x1b[113u", Tap(scan::kQ)},
      {"q with Num Lock on", "\x1b[113;129;113u", Tap(scan::kQ)},
      {"Shift+q is Shift+Q", "\x1b[113;2;81u", Shift(Tap(scan::kQ))},
      {"Caps Lock q is Shift+Q too", "\x1b[113;65;81u", Shift(Tap(scan::kQ))},
      {"Caps Lock and Shift give q", "\x1b[113;66;113u", Tap(scan::kQ)},
      {"Caps Lock q without text", "\x1b[113;65u", Shift(Tap(scan::kQ))},
      {"Shift+1 types !", "\x1b[49;2;33u", Shift(Tap(2))},
      {"space", "\x1b[32;;32u", Tap(scan::kSpace)},
      {"text follows the layout, not the key", "\x1b[113;;97u", Tap(30)},
      {"a letter with no key of its own", "\x1b[233;;233u", Typed(130)},
      {"a letter of another layout without text", "\x1b[233u", Typed(130)},
      {"text only, key number 0", "\x1b[0;;72:105u", Join(Shift(Tap(35)), Tap(23))},
      {"Alt+q", "\x1b[113;3u", Alt(Tap(scan::kQ))},
      {"Ctrl+Shift+a", "\x1b[97;6u", Shift(CtrlHeld(Tap(30)))},
      {"Ctrl+C", "\x1b[99;5u", Ctrl(kC)},
      {"Enter", "\x1b[13u", Tap(scan::kEnter)},
      {"Ctrl+Enter", "\x1b[13;5u", Ctrl(scan::kEnter)},
      {"Esc, without the wait", "\x1b[27u", Tap(scan::kEsc)},
      {"Tab", "\x1b[9u", Tap(scan::kTab)},
      {"Shift+Tab", "\x1b[9;2u", Shift(Tap(scan::kTab))},
      {"Backspace", "\x1b[127u", Tap(scan::kBackspace)},
      {"Ctrl+Pause is Break", "\x1b[57362;5u", CtrlHeld(ExtendedTap(scan::kScrollLock))},
      {"Pause alone", "\x1b[57362u", {}},
      {"F13", "\x1b[57376u", {}},
      {"a media key", "\x1b[57428u", {}},
  });
  // Ctrl+C types code 3, which ends the program as *Break* in a line input.
  EXPECT_EQ(Type(Decode("\x1b[99;5u").events).characters, "\x03");
  // The euro sign has no code page 437 code.
  const Decoded euro = Decode("\x1b[8364;;8364u");
  EXPECT_TRUE(euro.events.empty());
  EXPECT_EQ(euro.refusals, 1);
}

// With flags 1+8+16 the terminal sends no releases, so each lone press is tapped at
// once; lock keys toggle nothing in the status byte, which stays the game's.
TEST(KeyDecoder, ProtocolLoneModifierAndLockKeysAreTappedAtOnce) {
  ExpectCases({
      {"left Shift", "\x1b[57441;2u", Tap(scan::kLeftShift)},
      {"right Shift", "\x1b[57447;2u", Tap(scan::kRightShift)},
      {"left Ctrl", "\x1b[57442;5u", Tap(scan::kCtrl)},
      {"right Ctrl", "\x1b[57448;5u", ExtendedTap(scan::kCtrl)},
      {"left Alt", "\x1b[57443;3u", Tap(scan::kAlt)},
      {"right Alt", "\x1b[57449;3u", ExtendedTap(scan::kAlt)},
      {"AltGr", "\x1b[57453u", ExtendedTap(scan::kAlt)},
      {"Caps Lock", "\x1b[57358;65u", ExtendedTap(scan::kCapsLock)},
      {"Num Lock", "\x1b[57360;129u", ExtendedTap(scan::kNumLock)},
      {"Scroll Lock", "\x1b[57359u", ExtendedTap(pc::scan::kScrollLock)},
      {"Super has no PC key", "\x1b[57444;9u", {}},
  });
  // Caps Lock on, then a capital typed; Num Lock on, then keypad 8.
  const Typing t = Type(Decode("\x1b[57358;65u\x1b[113;65;81u\x1b[57360;193u"
                               "\x1b[57407;193;56u\x1b[57441;66u")
                            .events);
  EXPECT_EQ(t.characters, "Q8");
  EXPECT_EQ(t.status, 0);
}

// Bytes that kitty 0.26 sent with the flags 25 pushed, key by key, as typed on an X
// keyboard: modifier presses come without their own modifier bit, lock states in
// the modifiers, and a key with no text is reported by its code alone.
TEST(KeyDecoder, ProtocolReportsAsATerminalSendsThem) {
  ExpectCases({
      {"q", "\x1b[113;;113u", Tap(scan::kQ)},
      {"Shift+q", "\x1b[57441u\x1b[113;2;81u", Join(Tap(scan::kLeftShift), Shift(Tap(scan::kQ)))},
      {"Caps Lock, q, Caps Lock", "\x1b[57358u\x1b[113;65;81u\x1b[57358;65u",
       Join(Join(ExtendedTap(scan::kCapsLock), Shift(Tap(scan::kQ))),
            ExtendedTap(scan::kCapsLock))},
      {"Num Lock, keypad 8, keypad 5", "\x1b[57360u\x1b[57407;129;56u\x1b[57404;129;53u",
       Join(Join(ExtendedTap(scan::kNumLock), Shift(Tap(scan::kUp))), Shift(Tap(kKeypadCentre)))},
      {"keypad Enter and / with Num Lock", "\x1b[57414;129u\x1b[57410;129;47u",
       Join(ExtendedTap(scan::kEnter), ExtendedTap(53))},
      {"keypad 8 and 5 with Num Lock off", "\x1b[57419u\x1b[E",
       Join(Tap(scan::kUp), Tap(kKeypadCentre))},
      {"Shift+keypad 1 with Num Lock: End", "\x1b[57441;129u\x1b[57424;130u",
       Join(Tap(scan::kLeftShift), Tap(scan::kEnd))},
      {"Ctrl+C", "\x1b[57442u\x1b[99;5u", Join(Tap(scan::kCtrl), Ctrl(kC))},
      {"Esc, Enter, Tab, Backspace", "\x1b[27u\x1b[13u\x1b[9u\x1b[127u",
       Join(Join(Tap(scan::kEsc), Tap(scan::kEnter)),
            Join(Tap(scan::kTab), Tap(scan::kBackspace)))},
      {"Ctrl+Pause", "\x1b[57442u\x1b[57362;5u",
       Join(Tap(scan::kCtrl), CtrlHeld(ExtendedTap(scan::kScrollLock)))},
      {"the cursor block", "\x1b[A\x1b[H", Join(Tap(scan::kUp), Tap(scan::kHome))},
      {"keypad Insert and Delete", "\x1b[57425u\x1b[57426u",
       Join(Tap(scan::kInsert), Tap(scan::kDelete))},
      {"a letter sent without text", "\x1b[233;u", Typed(130)},
  });
  KeyDecoder decoder;
  for (const char b : std::string("\x1b[57442u\x1b[122;5u"))
    decoder.Feed(static_cast<std::uint8_t>(b));
  EXPECT_EQ(decoder.TakeEvents(), Tap(scan::kCtrl));
  EXPECT_TRUE(decoder.TakeSuspend());
}

TEST(KeyDecoder, ProtocolReleasesVanishAndRepeatsArePresses) {
  ExpectCases({
      {"q released", "\x1b[113;1:3u", {}},
      {"Shift released", "\x1b[57441;2:3u", {}},
      {"keypad 8 released", "\x1b[57407;129:3;56u", {}},
      {"q repeated", "\x1b[113;1:2;113u", Tap(scan::kQ)},
      {"q pressed, event type given", "\x1b[113;1:1;113u", Tap(scan::kQ)},
      {"cursor up released", "\x1b[1;1:3A", {}},
      {"cursor up repeated", "\x1b[1;1:2A", Tap(scan::kUp)},
      {"Ctrl+Right pressed", "\x1b[1;5:1C", Ctrl(scan::kRight)},
      {"Page Up released", "\x1b[5;1:3~", {}},
      {"F5 repeated", "\x1b[15;1:2~", Tap(63)},
  });
}

TEST(KeyDecoder, MalformedAndOverlongReportsVanishWhole) {
  const Events q = Tap(scan::kQ);
  ExpectCases({
      {"four fields", "\x1b[113;;113;1uq", q},
      {"a number beyond Unicode", "\x1b[1114112uq", q},
      {"text of nine code points", "\x1b[97;2;65:66:67:68:69:70:71:72:73uq", q},
      {"three modifier sub-fields", "\x1b[57441;2:3:1uq", q},
      {"four key sub-fields", "\x1b[97:65:97:1uq", q},
      {"a private marker", "\x1b[>1uq", q},
      {"the SCORC form, no number", "\x1b[uq", q},
      {"an intermediate byte", "\x1b[113 uq", q},
      {"text without a key of its own and no code", "\x1b[0uq", q},
      {"a control character as text", "\x1b[0;;7uq", q},
      {"cut by a control byte", "\x1b[57407;129\r", Tap(scan::kEnter)},
      {"cut by ESC", "\x1b[57407;12\x1b[113u", q},
  });
  std::string overlong = "\x1b[97;1;";
  while (overlong.size() <= KeyDecoder::kMaxSequence) overlong += "97:";
  EXPECT_EQ(Decode(overlong + "97uq").events, q);
}

TEST(KeyDecoder, AnswersComeApartFromTheKeys) {
  using Kind = TerminalAnswer::Kind;
  struct AnswerCase {
    const char* name;
    std::string bytes;
    std::vector<TerminalAnswer> answers;
  };
  const AnswerCase kCases[] = {
      {"the protocol's flags", "\x1b[?25u", {{Kind::kKeyboardFlags, 25}}},
      {"flags 0", "\x1b[?0u", {{Kind::kKeyboardFlags, 0}}},
      {"device attributes", "\x1b[?62;22c", {{Kind::kDeviceAttributes, 0}}},
      {"a long device attributes answer",
       "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
       {{Kind::kDeviceAttributes, 0}}},
      {"both, between keys",
       "q\x1b[?25uq\x1b[?1;2cq",
       {{Kind::kKeyboardFlags, 25}, {Kind::kDeviceAttributes, 0}}},
      {"not an answer's form", "\x1b[?1;2u\x1b[?1:2c", {}},
  };
  for (const AnswerCase& c : kCases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    for (const char b : c.bytes) decoder.Feed(static_cast<std::uint8_t>(b));
    EXPECT_EQ(decoder.TakeAnswers(), c.answers);
    EXPECT_TRUE(decoder.TakeAnswers().empty());
    for (const pc::KeyEvent& e : decoder.TakeEvents()) EXPECT_EQ(e.scan, scan::kQ);
    EXPECT_FALSE(decoder.Holding());
  }
}

// Ctrl+Z in any form gives no key: it asks once for the suspension, after the keys
// before it and before those after it.
TEST(KeyDecoder, CtrlZAsksForSuspensionInEveryForm) {
  struct SuspendCase {
    const char* name;
    std::string bytes;
    bool suspends;
  };
  const SuspendCase kCases[] = {
      {"the control byte", "\x1a", true},
      {"cutting a sequence short", "\x1b[1\x1a", true},
      {"protocol Ctrl+z", "\x1b[122;5u", true},
      {"protocol Ctrl+Shift+z", "\x1b[122;6u", true},
      {"protocol Ctrl+z repeated", "\x1b[122;5:2u", true},
      {"protocol Ctrl+z released", "\x1b[122;5:3u", false},
      {"protocol z", "\x1b[122;;122u", false},
      {"protocol Alt+z", "\x1b[122;3u", false},
  };
  for (const SuspendCase& c : kCases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    decoder.Feed('a');
    for (const char b : c.bytes) decoder.Feed(static_cast<std::uint8_t>(b));
    const Events before = decoder.TakeEvents();
    EXPECT_EQ(decoder.TakeSuspend(), c.suspends);
    EXPECT_FALSE(decoder.TakeSuspend());
    decoder.Feed('b');
    if (c.suspends) {
      EXPECT_EQ(before, Tap(30));
      EXPECT_EQ(decoder.TakeEvents(), Tap(48));
    }
  }
}

// The detection: only a flags answer before the fence's, within the bound, switches
// the protocol on, and that once.
TEST(ProtocolDetection, FlagsBeforeTheFenceWithinTheBound) {
  using Kind = TerminalAnswer::Kind;
  using State = ProtocolDetection::State;
  const TerminalAnswer flags{Kind::kKeyboardFlags, 0};
  const TerminalAnswer fence{Kind::kDeviceAttributes, 0};
  const std::int64_t bound = ProtocolDetection::kAnswerBoundMs;
  struct Step {
    std::int64_t atMs;
    std::optional<TerminalAnswer> answer;  // none: a tick
    bool pushes;
  };
  struct DetectionCase {
    const char* name;
    std::vector<Step> steps;
    State end;
  };
  const DetectionCase kCases[] = {
      {"answered at once", {{1000, flags, true}, {1001, fence, false}}, State::kOn},
      {"answered at the bound", {{1000 + bound, flags, true}}, State::kOn},
      {"a second flags answer pushes nothing",
       {{1010, flags, true}, {1020, flags, false}},
       State::kOn},
      {"the fence first", {{1005, fence, false}, {1006, flags, false}}, State::kOff},
      {"late", {{1001 + bound, flags, false}, {1002 + bound, fence, false}}, State::kOff},
      {"no answer: the bound ends the wait",
       {{999 + bound, {}, false}, {1001 + bound, {}, false}},
       State::kOff},
      {"a tick within the bound changes nothing",
       {{1500, {}, false}, {1600, flags, true}},
       State::kOn},
  };
  for (const DetectionCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ProtocolDetection detection;
    EXPECT_FALSE(detection.Answered(flags, 0)) << "answers before the question count for nothing";
    EXPECT_EQ(detection.CurrentState(), State::kNotAsked);
    detection.Asked(1000);
    for (const Step& step : c.steps) {
      if (step.answer) {
        EXPECT_EQ(detection.Answered(*step.answer, step.atMs), step.pushes) << step.atMs;
      } else {
        detection.Tick(step.atMs);
      }
    }
    EXPECT_EQ(detection.CurrentState(), c.end);
    EXPECT_EQ(detection.On(), c.end == State::kOn);
  }
}

}  // namespace
}  // namespace lt::terminal

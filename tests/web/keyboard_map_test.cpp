// The browser keyboard mapped to the PC's: tables of browser key events and the PC
// events they become, in both keyboard modes; whole sequences on several layouts read
// back through the PC keyboard's own translation, so that each layout types what its
// keys say; each character of a text typed into the page's field against the key events
// that type it, from several states of the keys; the touch panel's whole presses,
// letting go of all they pressed; and the lock states after a resume.
#include "web/keyboard_map.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lt::web {
namespace {

using pc::KeyEvent;
using pc::Press;
using pc::Release;
namespace scan = pc::scan;

// Each flag is a single bit, so a row can combine them: kCtrl | kAlt | kAltGraph is 2 + 4 + 8 =
// 14. They are the state the browser reports with an event, not the keys pressed earlier in the
// sequence, so a row can make the two disagree, as when a Shift press was missed.
enum Mods : unsigned {
  kNone = 0,
  kShift = 1,
  kCtrl = 2,
  kAlt = 4,
  kAltGraph = 8,
  kCaps = 16,
  kNum = 32
};

// One browser key event in short form. key is what the key types or its name, code is the physical
// key and may be empty, and location follows the DOM: 0 standard, 1 left, 2 right, 3 keypad. The
// defaults let a plain key be written with just its two strings.
struct Browser {
  bool down;
  const char* key;
  const char* code;
  unsigned mods = kNone;
  int location = 0;
};

Browser Down(const char* key, const char* code, unsigned mods = kNone, int location = 0) {
  return {true, key, code, mods, location};
}
// The flags are those in force once the key is up: the release of Shift is written with kNone,
// while its press already carries kShift.
Browser Up(const char* key, const char* code, unsigned mods = kNone, int location = 0) {
  return {false, key, code, mods, location};
}

// Masking out each bit gives the map the separate flags it reads; mods of 14 sets ctrl, alt and
// altGraph and leaves shift and both locks false.
BrowserKey Fields(const Browser& b) {
  BrowserKey k;
  k.down = b.down;
  k.key = b.key;
  k.code = b.code;
  k.location = b.location;
  k.shift = (b.mods & kShift) != 0;
  k.ctrl = (b.mods & kCtrl) != 0;
  k.alt = (b.mods & kAlt) != 0;
  k.altGraph = (b.mods & kAltGraph) != 0;
  k.capsLock = (b.mods & kCaps) != 0;
  k.numLock = (b.mods & kNum) != 0;
  return k;
}

// The PC events of the last browser event of the sequence (the others set the scene).
std::vector<KeyEvent> LastMapped(const std::vector<Browser>& sequence, KeyboardMode mode) {
  // A new map for each call starts with no key held and the locks not yet compared with the
  // browser's, so no row depends on the one before it, and the first event of the sequence is the
  // one that settles the locks.
  KeyboardMap map;
  std::vector<KeyEvent> last;
  // Every event changes the map's state but replaces the result, so an expected list holds just
  // what the last event adds; an empty list means that it made nothing.
  for (const Browser& b : sequence) last = map.Map(Fields(b), mode);
  return last;
}

// The extended flag tells apart two keys with the same scan code, such as the right Ctrl from the
// left, or the cursor block's Up from the keypad's 8.
KeyEvent Ext(std::uint8_t s) { return Press(s, true); }
// Scan code 0 together with a code page 437 code, for a letter that has no key on the PC keyboard:
// é is 130. It stands for the whole typing, so no release follows it when the browser's key goes
// up.
KeyEvent Typed(std::uint8_t code) { return KeyEvent{0, false, true, code}; }

// expected is read in two ways: as the events of the last step where a row goes through
// LastMapped, and as those of the whole sequence where it goes through AllMapped.
struct Case {
  const char* name;
  std::vector<Browser> sequence;
  std::vector<KeyEvent> expected;
};

// Before a key the map brings the PC's Shift in line with the browser's flag: for a shifted Q with
// no Shift press seen it presses the left Shift first, and for a plain q with the right Shift
// still held it releases that one. Such a correction lasts, unlike the one made around a single
// character whose Shift differs on the US keyboard. For AltGr, Ctrl and Alt are both released
// before the @, since while held they would change what the PC key types.
TEST(KeyboardMap, EachBrowserEventBecomesThePcEventsOfItsKey) {
  // Scan code 2 is the key of 1 and !. An unshifted ! gives Shift down, 2 down, 2 up, Shift up, so
  // the later release has nothing left to let go. A shifted 1 does the reverse: Shift is lifted
  // around the press and put back, because the user still holds it. A release goes by the physical
  // key, so Digit1 pressed as ! and let go as 1 still releases 2. A lock that differs at the first
  // event is corrected by a press and release of its key.
  const Case kCases[] = {
      {"a letter", {Down("q", "KeyQ")}, {Press(scan::kQ)}},
      {"its release", {Down("q", "KeyQ"), Up("q", "KeyQ")}, {Release(scan::kQ)}},
      {"a letter by what it types, on any layout", {Down("q", "KeyA")}, {Press(scan::kQ)}},
      {"a repeat is a press", {Down("q", "KeyQ"), Down("q", "KeyQ")}, {Press(scan::kQ)}},
      {"a lone Shift", {Down("Shift", "ShiftLeft", kShift, 1)}, {Press(scan::kLeftShift)}},
      {"the right Shift", {Down("Shift", "ShiftRight", kShift, 2)}, {Press(scan::kRightShift)}},
      {"Shift+Q with Shift already down",
       {Down("Shift", "ShiftLeft", kShift, 1), Down("Q", "KeyQ", kShift)},
       {Press(scan::kQ)}},
      {"Shift+Q whose Shift press was missed",
       {Down("Q", "KeyQ", kShift)},
       {Press(scan::kLeftShift), Press(scan::kQ)}},
      {"a Shift release that was missed",
       {Down("Shift", "ShiftRight", kShift, 2), Down("q", "KeyQ")},
       {Release(scan::kRightShift), Press(scan::kQ)}},
      {"the release of Shift",
       {Down("Shift", "ShiftLeft", kShift, 1), Up("Shift", "ShiftLeft", kNone, 1)},
       {Release(scan::kLeftShift)}},
      {"Shift+Space stays shifted",
       {Down("Shift", "ShiftLeft", kShift, 1), Down(" ", "Space", kShift)},
       {Press(scan::kSpace)}},
      {"a character that needs Shift on the US keyboard, typed with it",
       {Down("Shift", "ShiftLeft", kShift, 1), Down("!", "Digit1", kShift)},
       {Press(2)}},
      {"a character that needs Shift, typed without (another layout)",
       {Down("!", "Slash")},
       {Press(scan::kLeftShift), Press(2), Release(2), Release(scan::kLeftShift)}},
      {"a character that needs no Shift, typed with it",
       {Down("Shift", "ShiftLeft", kShift, 1), Down("1", "Digit1", kShift)},
       {Release(scan::kLeftShift), Press(2), Release(2), Press(scan::kLeftShift)}},
      {"the release of a key found by its physical key",
       {Down("Shift", "ShiftLeft", kShift, 1), Down("!", "Digit1", kShift),
        Up("Shift", "ShiftLeft", kNone, 1), Up("1", "Digit1")},
       {Release(2)}},
      {"a release of a press made whole at once", {Down("!", "Slash"), Up("!", "Slash")}, {}},
      {"a code page 437 letter without a key", {Down("é", "Digit2")}, {Typed(130)}},
      {"a character code page 437 does not have", {Down("€", "KeyE", kAltGraph)}, {}},
      {"Ctrl+C", {Down("Control", "ControlLeft", kCtrl, 1), Down("c", "KeyC", kCtrl)}, {Press(46)}},
      {"Ctrl+Pause is Ctrl+Break",
       {Down("Cancel", "Pause", kCtrl)},
       {Press(scan::kCtrl), Ext(scan::kScrollLock)}},
      {"Pause alone", {Down("Pause", "Pause")}, {}},
      {"AltGr types without Ctrl and Alt",
       {Down("Control", "ControlLeft", kCtrl, 1), Down("AltGraph", "AltRight", kCtrl | kAlt, 2),
        Down("@", "KeyQ", kCtrl | kAlt | kAltGraph)},
       {Release(scan::kCtrl), Release(scan::kAlt, true), Press(scan::kLeftShift), Press(3),
        Release(3), Release(scan::kLeftShift)}},
      {"the right Ctrl and Alt are extended",
       {Down("Control", "ControlRight", kCtrl, 2)},
       {Ext(scan::kCtrl)}},
      {"Enter", {Down("Enter", "Enter")}, {Press(scan::kEnter)}},
      {"the keypad's Enter", {Down("Enter", "NumpadEnter", kNone, 3)}, {Ext(scan::kEnter)}},
      {"the keypad's 8 by its key, whatever it types",
       {Down("8", "Numpad8", kNone, 3)},
       {Press(scan::kUp)}},
      {"the keypad's cursor key with Num Lock off",
       {Down("ArrowUp", "Numpad8", kNone, 3)},
       {Press(scan::kUp)}},
      {"the keypad's slash is extended", {Down("/", "NumpadDivide", kNone, 3)}, {Ext(53)}},
      {"the keypad's star", {Down("*", "NumpadMultiply", kNone, 3)}, {Press(55)}},
      {"F1 and F12", {Down("F12", "F12")}, {Press(scan::kF12)}},
      {"Escape, Tab and Backspace", {Down("Backspace", "Backspace")}, {Press(scan::kBackspace)}},
      {"Caps Lock", {Down("CapsLock", "CapsLock", kCaps)}, {Press(scan::kCapsLock)}},
      {"the browser's Caps Lock counts at the first event",
       {Down("Q", "KeyQ", kCaps)},
       {Press(scan::kCapsLock), Release(scan::kCapsLock), Press(scan::kQ)}},
      {"and never again", {Down("q", "KeyQ"), Down("Q", "KeyQ", kCaps)}, {Press(scan::kQ)}},
      {"the browser's Num Lock at the first event",
       {Down("8", "Numpad8", kNum, 3)},
       {Press(scan::kNumLock), Release(scan::kNumLock), Press(scan::kUp)}},
      {"a dead key", {Down("Dead", "BracketLeft")}, {}},
      {"an unknown key", {Down("Unidentified", "")}, {}},
      {"the Windows key", {Down("Meta", "MetaLeft", kNone, 1)}, {}},
      {"a release never pressed", {Up("q", "KeyQ")}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LastMapped(c.sequence, KeyboardMode::kDefault), c.expected);
  }
}

// A resumed game: the map has seen keys of another page (or none), the PC side holds
// nothing and has its lock states as the replay left them.
TEST(KeyboardMap, AfterAResumeTheBrowsersLocksCountFromThePcsStates) {
  // The resume falls between before and after. capsLock and numLock are the PC's states handed to
  // Resume, while the browser's come from the kCaps and kNum bits of the first event in after.
  struct Resumed {
    const char* name;
    std::vector<Browser> before;  // seen before the resume
    bool capsLock;
    bool numLock;
    std::vector<Browser> after;  // the PC events of the last of these
    std::vector<KeyEvent> expected;
  };
  // Only a difference between the two sides toggles a lock, in either direction: the PC's Caps
  // Lock on and the browser's off gives its press and release before the q, while both on gives
  // the q alone. In the "once only" row that toggle already came with the first q, so the last
  // event is a bare press although its flag has changed since.
  const Resumed kCases[] = {
      {"Caps Lock on both sides", {}, true, false, {Down("Q", "KeyQ", kCaps)}, {Press(scan::kQ)}},
      {"the PC's Caps Lock on, the browser's off",
       {},
       true,
       false,
       {Down("q", "KeyQ")},
       {Press(scan::kCapsLock), Release(scan::kCapsLock), Press(scan::kQ)}},
      {"both off, as at a fresh start", {}, false, false, {Down("q", "KeyQ")}, {Press(scan::kQ)}},
      {"the PC's Num Lock on, the browser's too",
       {},
       false,
       true,
       {Down("8", "Numpad8", kNum, 3)},
       {Press(scan::kUp)}},
      {"the PC's Num Lock on, the browser's off",
       {},
       false,
       true,
       {Down("ArrowUp", "Numpad8", kNone, 3)},
       {Press(scan::kNumLock), Release(scan::kNumLock), Press(scan::kUp)}},
      {"once only",
       {},
       true,
       false,
       {Down("q", "KeyQ"), Up("q", "KeyQ"), Down("Q", "KeyQ", kCaps)},
       {Press(scan::kQ)}},
      {"the first event a second time, after keys were seen",
       {Down("Q", "KeyQ", kCaps), Up("Q", "KeyQ", kCaps)},
       false,
       false,
       {Down("Q", "KeyQ", kCaps)},
       {Press(scan::kCapsLock), Release(scan::kCapsLock), Press(scan::kQ)}},
      {"a Shift held before is not held on the PC side",
       {Down("Shift", "ShiftLeft", kShift, 1)},
       false,
       false,
       {Down("q", "KeyQ")},
       {Press(scan::kQ)}},
      {"and Shift still down presses it again",
       {Down("Shift", "ShiftLeft", kShift, 1)},
       false,
       false,
       {Down("Q", "KeyQ", kShift)},
       {Press(scan::kLeftShift), Press(scan::kQ)}},
      {"the release of a key pressed before lets go of nothing",
       {Down("q", "KeyQ")},
       false,
       false,
       {Up("q", "KeyQ")},
       {}},
  };
  for (const Resumed& c : kCases) {
    SCOPED_TRACE(c.name);
    KeyboardMap map;
    // The events made here are dropped, as they belong to the time before the resume; what counts
    // is the state they leave in the map.
    for (const Browser& b : c.before) map.Map(Fields(b), KeyboardMode::kDefault);
    // Resume has to forget the held keys, take over the PC's lock states and make the next event
    // count as the first again. With the old Shift still noted as held, the plain q would begin
    // with a release the PC has no press for; without a new first event, the browser's Caps Lock
    // would not reach a PC that has it off.
    map.Resume(c.capsLock, c.numLock);
    std::vector<KeyEvent> last;
    for (const Browser& b : c.after) last = map.Map(Fields(b), KeyboardMode::kDefault);
    EXPECT_EQ(last, c.expected);
  }
}

// The scan code is the same in both modes and only the extended flag differs: by default ArrowUp
// gives the same event as the keypad's 8, and in the exact mode it is marked as a key of its own.
TEST(KeyboardMap, TheCursorBlockIsTheKeypadUnlessTheKeyboardIsExact) {
  struct Block {
    const char* code;
    std::uint8_t scan;
  };
  // In the DOM these keys have the same string as key and as code, so one string serves for both
  // in the calls below.
  const Block kBlock[] = {{"ArrowUp", scan::kUp},       {"ArrowLeft", scan::kLeft},
                          {"ArrowRight", scan::kRight}, {"ArrowDown", scan::kDown},
                          {"Home", scan::kHome},        {"End", scan::kEnd},
                          {"PageUp", scan::kPageUp},    {"PageDown", scan::kPageDown},
                          {"Insert", scan::kInsert},    {"Delete", scan::kDelete}};
  for (const Block& b : kBlock) {
    SCOPED_TRACE(b.code);
    EXPECT_EQ(LastMapped({Down(b.code, b.code)}, KeyboardMode::kDefault),
              (std::vector<KeyEvent>{Press(b.scan)}));
    EXPECT_EQ(LastMapped({Down(b.code, b.code)}, KeyboardMode::kExact),
              (std::vector<KeyEvent>{Ext(b.scan)}));
  }
  // The keypad is never extended; a release lets go of the key as it was pressed.
  EXPECT_EQ(LastMapped({Down("8", "Numpad8", kNone, 3)}, KeyboardMode::kExact),
            (std::vector<KeyEvent>{Press(scan::kUp)}));
  // The mode changes while the key is down. The release must repeat the extended flag noted at the
  // press; worked out anew from the default mode it would be a plain release, and the extended key
  // would stay held.
  KeyboardMap map;
  map.Map(Fields(Down("ArrowUp", "ArrowUp")), KeyboardMode::kExact);
  EXPECT_EQ(map.Map(Fields(Up("ArrowUp", "ArrowUp")), KeyboardMode::kDefault),
            (std::vector<KeyEvent>{Release(scan::kUp, true)}));
}

// What the PC keyboard types from the mapped events, with its own status byte.
std::string TypedText(const std::vector<Browser>& sequence) {
  KeyboardMap map;
  // No Shift held and no lock on, which is also what a new map takes the PC's state to be. The two
  // have to start alike, or letters would come out in the wrong case.
  std::uint8_t status = 0;
  std::string text;
  for (const Browser& b : sequence) {
    for (const KeyEvent& e : map.Map(Fields(b), KeyboardMode::kDefault)) {
      // The status has to take in the event before the event is translated, because the
      // translation reads Shift and the locks from it. For an unshifted ! the four events set
      // Shift, type key 2 as !, release it and clear Shift again, so the next character is not
      // shifted.
      status = pc::ApplyToStatus(status, e);
      const auto typed = pc::Translate(e, status);
      // Keys without a character, such as Shift or a lock, must not put a NUL into the text. The
      // byte added is a code page 437 code, so ü arrives as the single byte 0x81 and not as UTF-8.
      if (typed && typed->character != 0) text += static_cast<char>(typed->character);
    }
  }
  return text;
}

TEST(KeyboardMap, EveryLayoutTypesWhatItsKeysSay) {
  struct Typing {
    const char* name;
    std::vector<Browser> sequence;
    std::string expected;
  };
  const Browser shiftDown = Down("Shift", "ShiftLeft", kShift, 1);
  const Browser shiftUp = Up("Shift", "ShiftLeft", kNone, 1);
  // In the French row Shift is held for both digits, so each one lifts it, types its key and
  // presses it again; the ! after Shift is up gets a Shift of its own. In the Caps Lock row the
  // first press turns the lock on, so a types A, Shift with the lock gives a, and the second press
  // turns the lock off for the last a. The keypad's 7 is sent by its key and becomes a digit only
  // through the Num Lock bit in the status.
  const Typing kTypings[] = {
      {"US: a shifted word",
       {shiftDown, Down("H", "KeyH", kShift), shiftUp, Down("i", "KeyI"), Down("!", "Digit1")},
       "Hi!"},
      {"French: digits need Shift, '!' does not",
       {shiftDown, Down("1", "Digit1", kShift), Down("2", "Digit2", kShift), shiftUp,
        Down("!", "Slash")},
       "12!"},
      {"German: the letters and symbols of another layout",
       {Down("z", "KeyY"), shiftDown, Down("/", "Digit7", kShift), shiftUp, Down("-", "Slash")},
       "z/-"},
      {"Caps Lock toggled by its key, Shift undoing it",
       {Down("CapsLock", "CapsLock"), Down("a", "KeyA"), shiftDown, Down("A", "KeyA", kShift),
        shiftUp, Down("CapsLock", "CapsLock"), Down("a", "KeyA")},
       "Aaa"},
      {"the keypad types digits with Num Lock on",
       {Down("NumLock", "NumLock"), Down("7", "Numpad7", kNone, 3),
        Down("-", "NumpadSubtract", kNone, 3)},
       "7-"},
      {"a code page 437 letter", {Down("ü", "BracketLeft")}, "\x81"},
  };
  for (const Typing& t : kTypings) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(TypedText(t.sequence), t.expected);
  }
}

// Every PC event of a whole sequence, in order.
std::vector<KeyEvent> AllMapped(const std::vector<Browser>& sequence, KeyboardMode mode) {
  // Gathering the events of every step makes a key left down visible as a press without its
  // release, which the last step alone could not show.
  KeyboardMap map;
  std::vector<KeyEvent> all;
  for (const Browser& b : sequence) {
    for (const KeyEvent& e : map.Map(Fields(b), mode)) all.push_back(e);
  }
  return all;
}

// The touch panel sends whole presses as a keyboard does; each must let go of all it
// pressed, in both keyboard modes.
TEST(KeyboardMap, TheTouchPanelsPressesLeaveNothingHeld) {
  const Browser shiftDown = Down("Shift", "ShiftLeft", kShift, 1);
  const Browser shiftUp = Up("Shift", "ShiftLeft", kNone, 1);
  // Ctrl is already held when Pause arrives, so unlike the row where its press was missed, no
  // second Ctrl press is added. Each repeat of the held arrow is one more press, yet a single
  // release ends them all. An empty code still pairs a press with its release: 7 gives scan code 8
  // down, then up.
  const Case kCases[] = {
      {"Ctrl+Break: Ctrl, then Pause with Ctrl, both let go",
       {Down("Control", "ControlLeft", kCtrl, 1), Down("Cancel", "Pause", kCtrl),
        Up("Cancel", "Pause", kCtrl), Up("Control", "ControlLeft", kNone, 1)},
       {Press(scan::kCtrl), Ext(scan::kScrollLock), Release(scan::kScrollLock, true),
        Release(scan::kCtrl)}},
      {"a keypad arrow held: its repeats, one release",
       {Down("ArrowLeft", "Numpad4", kNone, 3), Down("ArrowLeft", "Numpad4", kNone, 3),
        Up("ArrowLeft", "Numpad4", kNone, 3)},
       {Press(scan::kLeft), Press(scan::kLeft), Release(scan::kLeft)}},
      {"a character of the device's keyboard, with no physical key",
       {Down("7", ""), Up("7", "")},
       {Press(8), Release(8)}},
      {"a capital of the device's keyboard, under a Shift of its own",
       {shiftDown, Down("B", "", kShift), Up("B", "", kShift), shiftUp},
       {Press(scan::kLeftShift), Press(48), Release(48), Release(scan::kLeftShift)}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AllMapped(c.sequence, KeyboardMode::kDefault), c.expected);
    // The same list holds in the exact mode because no row uses the cursor block: the arrow here
    // has the code Numpad4, and a keypad key stays unextended in both modes.
    EXPECT_EQ(AllMapped(c.sequence, KeyboardMode::kExact), c.expected);
  }
}

// A text typed into the page's field is handed over as characters; each must become
// the PC events of the browser events that type it in the field (its press and release
// with no physical key, a capital under a Shift of its own), from any state of the keys.
TEST(KeyboardMap, ATypedCharacterIsTheKeyEventsThatTypeItInTheField) {
  const Browser shiftDown = Down("Shift", "ShiftLeft", kShift, 1);
  const Browser shiftUp = Up("Shift", "ShiftLeft", kNone, 1);
  // This key also uses up the first event, at which the locks are compared, so rows that start
  // from here test the character alone.
  const std::vector<Browser> settled = {Down("z", "KeyZ"), Up("z", "KeyZ")};  // nothing held
  struct Character {
    const char* name;
    std::vector<Browser> before;  // what the keyboard did first
    char32_t c;
    // Says whether the field types the character under a Shift of its own, which is not the same
    // as needing Shift on the PC: É is a capital, while ! is not, and the map adds the PC's Shift
    // for it by itself.
    bool capital;
    // The browser events that Type has to equal; they go through a second map as the measure.
    std::vector<Browser> fieldEvents;
    std::vector<KeyEvent> expected;
  };
  // A Shift held on the keyboard is released for the a and not pressed again, since the field's
  // events report no Shift. With Ctrl held, the order matters: the capital's Shift goes down
  // first, and Ctrl is let go only when the B itself arrives. Characters the PC cannot type still
  // keep their surroundings: Ж leaves the press and release of its Shift, and the emoji, which has
  // none, leaves nothing.
  const Character kCharacters[] = {
      {"a letter", settled, U'a', false, {Down("a", ""), Up("a", "")}, {Press(30), Release(30)}},
      {"a capital",
       settled,
       U'A',
       true,
       {shiftDown, Down("A", "", kShift), Up("A", "", kShift), shiftUp},
       {Press(scan::kLeftShift), Press(30), Release(30), Release(scan::kLeftShift)}},
      {"a character on a shifted key",
       settled,
       U'!',
       false,
       {Down("!", ""), Up("!", "")},
       {Press(scan::kLeftShift), Press(2), Release(2), Release(scan::kLeftShift)}},
      {"the space bar",
       settled,
       U' ',
       false,
       {Down(" ", ""), Up(" ", "")},
       {Press(57), Release(57)}},
      {"a code page 437 letter", settled, U'é', false, {Down("é", ""), Up("é", "")}, {Typed(130)}},
      {"a code page 437 capital",
       settled,
       U'É',
       true,
       {shiftDown, Down("É", "", kShift), Up("É", "", kShift), shiftUp},
       {Press(scan::kLeftShift), Typed(144), Release(scan::kLeftShift)}},
      {"a capital the PC cannot type: its Shift alone",
       settled,
       U'Ж',
       true,
       {shiftDown, Down("Ж", "", kShift), Up("Ж", "", kShift), shiftUp},
       {Press(scan::kLeftShift), Release(scan::kLeftShift)}},
      {"a character outside the basic plane",
       settled,
       U'😀',
       false,
       {Down("😀", ""), Up("😀", "")},
       {}},
      {"a line break is Enter",
       settled,
       U'\n',
       false,
       {Down("Enter", "Enter"), Up("Enter", "Enter")},
       {Press(scan::kEnter), Release(scan::kEnter)}},
      {"a digit", settled, U'7', false, {Down("7", ""), Up("7", "")}, {Press(8), Release(8)}},
      {"a letter as the first key of all",
       {},
       U'a',
       false,
       {Down("a", ""), Up("a", "")},
       {Press(30), Release(30)}},
      {"a letter while a key of the keyboard is held",
       {Down("z", "KeyZ"), Up("z", "KeyZ"), Down("q", "KeyQ")},
       U'a',
       false,
       {Down("a", ""), Up("a", "")},
       {Press(30), Release(30)}},
      {"a letter while a key of the device's keyboard is held",
       {Down("z", "KeyZ"), Up("z", "KeyZ"), Down("b", "")},
       U'a',
       false,
       {Down("a", ""), Up("a", "")},
       {Press(30), Release(30)}},
      {"a letter while the keyboard's Shift is held",
       {Down("z", "KeyZ"), Up("z", "KeyZ"), shiftDown},
       U'a',
       false,
       {Down("a", ""), Up("a", "")},
       {Release(scan::kLeftShift), Press(30), Release(30)}},
      {"a capital while the keyboard's Ctrl is held",
       {Down("z", "KeyZ"), Up("z", "KeyZ"), Down("Control", "ControlLeft", kCtrl, 1)},
       U'B',
       true,
       {shiftDown, Down("B", "", kShift), Up("B", "", kShift), shiftUp},
       {Press(scan::kLeftShift), Release(scan::kCtrl), Press(48), Release(48),
        Release(scan::kLeftShift)}},
  };
  // Afterwards both ways leave the same state: a key with the browser's Caps Lock on,
  // and the releases still to come, make the same events.
  const std::vector<Browser> probe = {Down("x", "KeyX", kCaps), Up("q", "KeyQ"), Up("b", ""),
                                      shiftUp, Up("Control", "ControlLeft", kNone, 1)};
  for (const Character& t : kCharacters) {
    SCOPED_TRACE(t.name);
    for (const KeyboardMode mode : {KeyboardMode::kDefault, KeyboardMode::kExact}) {
      // Two maps are given the same history, because typing the character changes the state; with
      // a single map the second way would start from what the first one left.
      KeyboardMap typing;
      KeyboardMap keying;
      for (const Browser& b : t.before) {
        typing.Map(Fields(b), mode);
        keying.Map(Fields(b), mode);
      }
      std::vector<KeyEvent> typed;
      typing.Type(t.c, t.capital, mode, typed);
      EXPECT_EQ(typed, t.expected);
      std::vector<KeyEvent> keyed;
      // MapInto adds to the list it is given, so keyed ends up with the events of all the field's
      // steps in order.
      for (const Browser& b : t.fieldEvents) keying.MapInto(Fields(b), mode, keyed);
      // Both ways are held to the written list and not merely to each other, so a mistake they
      // share still fails.
      EXPECT_EQ(keyed, t.expected);
      // The probe shows state that the lists above cannot. In the row with no earlier key, Type
      // must itself count as the first event: if it did not, x with Caps Lock on would bring a
      // toggle of the lock in one map and not in the other. The releases after it compare which of
      // q, b, Shift and Ctrl each map still takes to be held. Both maps must go through every
      // step, since each one changes the state for the next.
      for (const Browser& b : probe)
        EXPECT_EQ(typing.Map(Fields(b), mode), keying.Map(Fields(b), mode));
    }
  }
}

}  // namespace
}  // namespace lt::web

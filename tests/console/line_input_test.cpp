// The line input: the editing keys, how the line shows on the screen, the repetition
// after a rejected line, keys typed ahead, trapped keys during a line, and Ctrl+C.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.hpp"
#include "pc/program_end.hpp"
#include "support/headless_terminal.hpp"

namespace lt::console {
namespace {

using Events = std::vector<pc::KeyEvent>;

// The chord is built from the key that types the character, so punctuation works too, as in
// Ctrl('\\'). The lookup result is dereferenced without a check, so pass only characters that some
// key types.
Events Ctrl(char letter) { return pc::Chord(pc::scan::kCtrl, pc::KeyForCharacter(letter)->scan); }
// A press and its release travel as one group, so a stroke leaves no key held down for the strokes
// after it. With extended left false the code means the keypad's key; with true it means the
// cursor block's, and the two are treated differently: see the up key in the tests below.
Events Key(std::uint8_t scanCode, bool extended = false) {
  return {pc::Press(scanCode, extended), pc::Release(scanCode, extended)};
}
// For keys that have no character to look up, such as End, Enter or the arrows.
Events CtrlKey(std::uint8_t scanCode) { return pc::Chord(pc::scan::kCtrl, scanCode); }

// One step of a script: text typed a character at a time, or one group of events.
struct Stroke {
  // When a stroke has both parts, the text is queued before the events; an empty part queues
  // nothing.
  std::string text;
  Events events;
};
Stroke T(std::string text) { return {std::move(text), {}}; }
Stroke K(Events events) { return {"", std::move(events)}; }

// Each test gets a fresh terminal and console, so beep counts, queued keys and screen contents
// start from nothing. Tests that loop over a table build their own pair for each case, for the
// same reason.
class LineInputTest : public ::testing::Test {
 protected:
  void Script(const std::vector<Stroke>& strokes) {
    for (const Stroke& s : strokes) {
      if (!s.text.empty()) term.Type(s.text);
      if (!s.events.empty()) term.AtNextWait(s.events);
    }
  }
  std::string ReadText(const std::vector<Stroke>& strokes) {
    Script(strokes);
    std::string line = "untouched";
    con.LineInput("", false, line);
    return line;
  }

  // Must stay declared before the console: members are initialised in declaration order, and the
  // console is constructed from this terminal.
  terminal::HeadlessTerminal term;
  Console con{term, &term};
};

TEST_F(LineInputTest, EditingKeys) {
  struct Case {
    const char* name;
    std::vector<Stroke> strokes;
    std::string expected;
  };
  // The expected texts follow from overtyping being the normal mode. In "cursor key ends insert",
  // ab becomes Xab with the cursor after the X; Left moves onto the X and ends insert mode, so Y
  // replaces it: Yab. Tabs fill with spaces to the next multiple of 8: ab gets six, and a full
  // eight characters get eight more. In "word left skips punctuation", the two jumps stop at c and
  // then at a, passing over the period and the space.
  const Case kCases[] = {
      {"plain", {T("abc\r")}, "abc"},
      {"backspace", {T("abc"), K(Key(pc::scan::kBackspace)), T("\r")}, "ab"},
      {"backspace at 0 deletes under",
       {T("abc"), K(Key(pc::scan::kHome)), K(Key(pc::scan::kBackspace)), T("\r")},
       "bc"},
      {"home overtypes", {T("abc"), K(Key(pc::scan::kHome)), T("X\r")}, "Xbc"},
      {"insert",
       {T("abc"), K(Key(pc::scan::kHome)), K(Key(pc::scan::kInsert)), T("XY\r")},
       "XYabc"},
      {"ctrl+r insert", {T("ac"), K(Key(pc::scan::kLeft)), K(Ctrl('r')), T("b\r")}, "abc"},
      {"cursor key ends insert",
       {T("ab"), K(Key(pc::scan::kHome)), K(Key(pc::scan::kInsert)), T("X"),
        K(Key(pc::scan::kLeft)), T("Y\r")},
       "Yab"},
      {"delete", {T("abc"), K(Key(pc::scan::kHome)), K(Key(pc::scan::kDelete)), T("\r")}, "bc"},
      {"delete at end", {T("abc"), K(Key(pc::scan::kDelete)), T("\r")}, "abc"},
      {"left at 0", {T("ab"), K(Key(pc::scan::kHome)), K(Key(pc::scan::kLeft)), T("X\r")}, "Xb"},
      {"right at end types a space", {T("ab"), K(Key(pc::scan::kRight)), T("c\r")}, "ab c"},
      {"ctrl+backslash right", {T("ab"), K(Key(pc::scan::kHome)), K(Ctrl('\\')), T("X\r")}, "aX"},
      {"end", {T("ab"), K(Key(pc::scan::kHome)), K(Key(pc::scan::kEnd)), T("c\r")}, "abc"},
      {"ctrl+end erases to the end",
       {T("abcd"), K(Key(pc::scan::kLeft)), K(Key(pc::scan::kLeft)), K(CtrlKey(pc::scan::kEnd)),
        T("\r")},
       "ab"},
      {"ctrl+e", {T("abcd"), K(Key(pc::scan::kHome)), K(Ctrl('e')), T("x\r")}, "x"},
      {"esc",
       {T("abc\x1b"
          "d\r")},
       "d"},
      {"ctrl+u", {T("abc"), K(Ctrl('u')), T("e\r")}, "e"},
      {"tab to 8", {T("ab\tc\r")}, "ab      c"},
      {"tab at 8 goes to 16", {T("12345678\tc\r")}, "12345678        c"},
      {"word left", {T("one two"), K(CtrlKey(pc::scan::kLeft)), T("X\r")}, "one Xwo"},
      {"word left skips punctuation",
       {T("ab. cd"), K(Ctrl('b')), K(Ctrl('b')), T("X\r")},
       "Xb. cd"},
      {"word right",
       {T("one two"), K(Key(pc::scan::kHome)), K(CtrlKey(pc::scan::kRight)), T("X\r")},
       "one Xwo"},
      {"word right to the end",
       {T("one "), K(Key(pc::scan::kHome)), K(Ctrl('f')), T("X\r")},
       "one X"},
      {"ctrl+enter does nothing", {T("ab"), K(CtrlKey(pc::scan::kEnter)), T("c\r")}, "abc"},
      {"f1 does nothing", {T("a"), K(Key(pc::scan::kF1)), T("b\r")}, "ab"},
      {"control character is typed", {T("a"), K(Ctrl('a')), T("\r")}, "a\x01"},
      {"enter at once", {T("\r")}, ""},
  };
  for (const Case& c : kCases) {
    terminal::HeadlessTerminal t;
    Console console{t, &t};
    // The whole script is queued before the line input starts, in the order of the strokes, since
    // the call returns only once it has met the Enter.
    for (const Stroke& s : c.strokes) {
      if (!s.text.empty()) t.Type(s.text);
      if (!s.events.empty()) t.AtNextWait(s.events);
    }
    std::string line;
    console.LineInput("", false, line);
    EXPECT_EQ(line, c.expected) << c.name;
  }
}

TEST_F(LineInputTest, CodePage437LettersAreTypedLikeAnyOther) {
  // 224 is also the lead of the cursor block's keys; typed as a letter it is one.
  term.AtNextWait({pc::KeyEvent{0, false, true, 224}, pc::KeyEvent{0, false, true, 130}});
  term.AtNextWait(Key(pc::scan::kUp, true));  // the cursor block's up only beeps
  term.Type("\r");
  std::string line;
  con.LineInput("", false, line);
  // The line holds one code page 437 byte per letter, not UTF-8: 224 is E0 and 130 is 82.
  EXPECT_EQ(line, "\xE0\x82");
  // The single beep belongs to the cursor block's up; a beep from either letter would raise the
  // count.
  EXPECT_EQ(term.Beeps(), 1);
}

TEST_F(LineInputTest, KeysThatOnlyBeep) {
  // Six groups and six beeps: a group's release, and the Ctrl or Alt press in a chord, must add
  // none of their own. The ok that follows shows that the line was left empty and still accepts
  // typing.
  const Events beeping[] = {Key(pc::scan::kUp),
                            Key(pc::scan::kDown),
                            Ctrl('g'),
                            Ctrl('l'),
                            CtrlKey(pc::scan::kHome),
                            pc::Chord(pc::scan::kAlt, pc::KeyForCharacter('x')->scan)};
  for (const Events& e : beeping) term.AtNextWait(e);
  term.Type("ok\r");
  std::string line;
  con.LineInput("", false, line);
  EXPECT_EQ(line, "ok");
  EXPECT_EQ(term.Beeps(), 6);
}

TEST_F(LineInputTest, TheLineHoldsAtMost255Characters) {
  // The 256th x is refused with the one beep. The Enter after it must still end the full line
  // without another.
  term.Type(std::string(256, 'x') + "\r");
  std::string line;
  con.LineInput("", false, line);
  EXPECT_EQ(line.size(), 255u);
  EXPECT_EQ(term.Beeps(), 1);
}

TEST_F(LineInputTest, PromptQuestionMarkAndEchoOnTheScreen) {
  con.Locate(17, 1);
  term.Type("12\r");
  std::string answer;
  con.LineInput("What would you like to buy", true, answer);
  // The prompt has 26 characters, the added question mark and space bring it to 28, and the echoed
  // 12 makes 30.
  EXPECT_EQ(con.Screen().RowText(17).substr(0, 30), "What would you like to buy? 12");
  EXPECT_EQ(con.Screen().CursorRow(), 18);
  EXPECT_EQ(con.Screen().CursorColumn(), 1);
  EXPECT_FALSE(con.Screen().CursorVisible());
}

TEST_F(LineInputTest, TheCursorShowsOnlyWhileALineIsTyped) {
  bool visibleWhileTyping = false;
  term.Type("a");
  // The probe is queued between the a and the Enter, so it looks at the shown screen while the
  // line is still open. After the call returns, the cursor is hidden again.
  term.Probe([&] { visibleWhileTyping = term.Shown().CursorVisible(); });
  term.Type("\r");
  std::string line;
  con.LineInput("", false, line);
  EXPECT_TRUE(visibleWhileTyping);
  EXPECT_FALSE(con.Screen().CursorVisible());
}

TEST_F(LineInputTest, ALongLineRunsOnAndDeletingBlanksTheCellsItLeft) {
  // Columns 75 to 80 take 012345 and the other four digits run on to row 6. Backspace removes the
  // 9, and its cell must be blanked, hence the space after 678. Enter then leaves from the line's
  // last row, 6, to row 7, not from the row where it began.
  con.Locate(5, 75);
  term.Type("0123456789");
  term.AtNextWait(Key(pc::scan::kBackspace));
  term.Type("\r");
  std::string line;
  con.LineInput("", false, line);
  EXPECT_EQ(line, "012345678");
  EXPECT_EQ(con.Screen().RowText(5).substr(74), "012345");
  EXPECT_EQ(con.Screen().RowText(6).substr(0, 4), "678 ");
  EXPECT_EQ(con.Screen().CursorRow(), 7);
}

TEST_F(LineInputTest, RejectedLinesAreAskedForAgain) {
  struct Case {
    const char* typed;
    const char* message;  // on the row after the skipped one; empty for none
  };
  // A plain rejection covers text that is no number and a comma that makes two answers for one
  // target. 1e39 is beyond a float but fits a double, while 1e400 is beyond both; each must be
  // reported as an overflow.
  const Case kCases[] = {{"abc", ""},          {"1,000", ""},
                         {"12abc", ""},        {"5.0%", "Type mismatch"},
                         {"1e39", "Overflow"}, {"1e400", "Overflow"}};
  for (const Case& c : kCases) {
    terminal::HeadlessTerminal t;
    Console console{t, &t};
    console.Locate(5, 1);
    t.Type(std::string(c.typed) + "\r7\r");
    // Starts at a value other than the accepted 7, so the last check proves that the second answer
    // was stored.
    float target = 3;
    console.LineInput("Amount", false, target);
    const pc::TextScreen& screen = console.Screen();
    // The prompt stands on row 5 and row 6 is skipped. Without a message the redo text is on row 7
    // and the repeated prompt on row 8; a message takes row 7 and pushes both down by one.
    const int redoRow = c.message[0] != 0 ? 8 : 7;
    EXPECT_EQ(screen.RowText(6), std::string(80, ' ')) << c.typed;
    if (c.message[0] != 0) {
      EXPECT_EQ(screen.RowText(7).substr(0, std::string(c.message).size()), c.message) << c.typed;
    }
    EXPECT_EQ(screen.RowText(redoRow).substr(0, 15), "Redo from start") << c.typed;
    EXPECT_EQ(screen.RowText(redoRow + 1).substr(0, 7), "Amount7") << c.typed;
    EXPECT_EQ(target, 7.0f) << c.typed;
  }
}

TEST_F(LineInputTest, ATextTargetRejectsASecondAnswerAndTakesQuotes) {
  // Unquoted, the comma splits the line into two answers for one target, so it is rejected. Inside
  // quotes the comma belongs to the text, and the quotes themselves are not stored. The question
  // mark appears again on row 4 even though the prompt is empty.
  term.Type("1,000\r\"1,000\"\r");
  std::string answer;
  con.LineInput("", true, answer);
  EXPECT_EQ(answer, "1,000");
  EXPECT_EQ(con.Screen().RowText(3).substr(0, 15), "Redo from start");
  EXPECT_EQ(con.Screen().RowText(4).substr(0, 2), "? ");
}

TEST_F(LineInputTest, KeysTypedAheadAreReadByTheNextLineInput) {
  term.Type("4");
  con.TimedWait(15);  // the 4 ends the wait and stays queued
  EXPECT_EQ(con.TypeAheadSize(), 1u);
  // The 2 is scripted after the wait has ended, so the result 42 shows that queued keys are taken
  // before new ones.
  term.Type("2\r");
  std::string line;
  con.LineInput("", false, line);
  EXPECT_EQ(line, "42");
}

TEST_F(LineInputTest, CtrlCEndsTheProgramWithBreakAtTheCursor) {
  term.Type("ab");
  term.AtNextWait(Ctrl('c'));
  std::string line;
  con.Locate(3, 1);
  // Starts at a reason the test does not expect, so a line input that returns without throwing
  // fails the check below. The tests after this one use the same pattern.
  pc::EndReason reason = pc::EndReason::kGameOver;
  try {
    con.LineInput("? ", false, line);
  } catch (const pc::ProgramEnd& end) {
    reason = end.reason;
  }
  EXPECT_EQ(reason, pc::EndReason::kBreak);
  EXPECT_EQ(con.Screen().RowText(3).substr(0, 11), "? ab*Break*");
  EXPECT_EQ(con.TypeAheadSize(), 0u);
  // A broken-off line is not stored: the typed ab shows on the screen but does not reach the
  // target.
  EXPECT_EQ(line, "");
}

// Ctrl+C or Ctrl+Break in the same arrival as the keys before it acts once the editor
// has taken them; on its own it acts at once, dropping what is queued.
TEST_F(LineInputTest, ABreakInOneArrivalActsAfterTheKeysBeforeIt) {
  struct Case {
    const char* name;
    Events breakKey;
  };
  const Case kCases[] = {{"ctrl+c", Ctrl('c')}, {"ctrl+break", CtrlKey(pc::scan::kScrollLock)}};
  for (const Case& c : kCases) {
    terminal::HeadlessTerminal t;
    Console console{t, &t};
    // Keys, break and more keys form one arrival, so the order inside it is all that separates ab,
    // which must be echoed, from cd, which must be dropped.
    Events arrival = pc::EventsForText("ab");
    arrival.insert(arrival.end(), c.breakKey.begin(), c.breakKey.end());
    const Events after = pc::EventsForText("cd\r");
    arrival.insert(arrival.end(), after.begin(), after.end());
    t.AtNextWait(arrival);
    console.Locate(17, 1);
    std::string line;
    pc::EndReason reason = pc::EndReason::kGameOver;
    try {
      console.LineInput("What would you like to buy", true, line);
    } catch (const pc::ProgramEnd& end) {
      reason = end.reason;
    }
    EXPECT_EQ(reason, pc::EndReason::kBreak) << c.name;
    EXPECT_EQ(console.Screen().RowText(17).substr(0, 37), "What would you like to buy? ab*Break*")
        << c.name;
    // The prompt with its question mark takes 28 columns, ab two and the break text seven, which
    // makes 37. Blanks right after them show that cd was not echoed.
    EXPECT_EQ(console.Screen().RowText(17).substr(37, 2), "  ") << c.name;
    EXPECT_EQ(console.TypeAheadSize(), 0u) << c.name;
  }
}

TEST_F(LineInputTest, ABreakHeldBackBehindKeysStaysABreak) {
  Events arrival = pc::EventsForText("a\rb");
  const Events ctrlC = Ctrl('c');
  arrival.insert(arrival.end(), ctrlC.begin(), ctrlC.end());
  term.AtNextWait(arrival);
  std::string first;
  con.LineInput("", false, first);  // the b stays queued; the break waits for it
  EXPECT_EQ(first, "a");
  // The break has to be remembered as a break when it arrives. If it were worked out from the Ctrl
  // state when its turn comes, this call would turn it into an ordinary c.
  con.ClearKeyboardStates();  // Ctrl counts as released now
  con.Locate(10, 1);
  pc::EndReason reason = pc::EndReason::kGameOver;
  std::string second;
  // The second line has no Enter in the script. If the break were lost, the input would run out of
  // script; that exception is swallowed so that the check on the reason reports the failure.
  try {
    con.LineInput("? ", false, second);
  } catch (const pc::ProgramEnd& end) {
    reason = end.reason;
  } catch (const terminal::ScriptExhausted&) {
  }
  EXPECT_EQ(reason, pc::EndReason::kBreak);
  EXPECT_EQ(con.Screen().RowText(10).substr(0, 10), "? b*Break*");
}

TEST_F(LineInputTest, ABreakOnItsOwnActsAtOnce) {
  term.TypeTogether("ab");
  con.TimedWait(15);  // a ends the wait; both stay queued
  // The rest means something only if both keys are still queued, so the test stops here otherwise.
  ASSERT_EQ(con.TypeAheadSize(), 2u);
  con.Locate(17, 1);
  term.AtStep(term.Steps() + 1, Ctrl('c'));  // at the line input's own step
  pc::EndReason reason = pc::EndReason::kGameOver;
  std::string line;
  try {
    con.LineInput("What would you like to buy", true, line);
  } catch (const pc::ProgramEnd& end) {
    reason = end.reason;
  }
  EXPECT_EQ(reason, pc::EndReason::kBreak);
  // The break comes at the step the line input takes before it prints, so its text stands at
  // column 1 with neither the prompt nor ab in front of it.
  EXPECT_EQ(con.Screen().RowText(17).substr(0, 8), "*Break* ");
  EXPECT_EQ(con.TypeAheadSize(), 0u);
}

TEST_F(LineInputTest, ABreakBehindKeysThatNoLineInputTakesActsWhenTheGameWaits) {
  // The a and b stay ahead of the break with no line input to take them. If the break waited for
  // them to be consumed, the idle wait would not end.
  Events arrival = pc::EventsForText("ab");
  const Events ctrlC = Ctrl('c');
  arrival.insert(arrival.end(), ctrlC.begin(), ctrlC.end());
  term.AtNextWait(arrival);
  pc::EndReason reason = pc::EndReason::kGameOver;
  try {
    con.IdleWait();  // no trap: only the break can end it
  } catch (const pc::ProgramEnd& end) {
    reason = end.reason;
  }
  EXPECT_EQ(reason, pc::EndReason::kBreak);
  EXPECT_EQ(con.TypeAheadSize(), 0u);
}

// A prompt that ends in column 80 leaves the cursor in column 81: an empty answer's
// line end goes one row down (scrolling once on row 24); a typed answer starts on the
// next row, and its line end goes one row further.
TEST_F(LineInputTest, APromptThatEndsInColumn80) {
  struct Case {
    int row;
    const char* typed;
    int promptRow;  // where the prompt stands afterwards
    int cursorRow;
    int scrolls;
  };
  // Traced for row 24: an empty answer's line end scrolls once, which lifts the prompt to row 23.
  // With x typed, the x needs a new row and scrolls once, then its line end scrolls again, leaving
  // the prompt on row 22. From row 23 the x still fits on row 24, so only the line end scrolls.
  const Case kCases[] = {
      {22, "\r", 22, 23, 0},  {23, "\r", 23, 24, 0},  {24, "\r", 23, 24, 1},
      {22, "x\r", 22, 24, 0}, {23, "x\r", 22, 24, 1}, {24, "x\r", 22, 24, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.row) + (c.typed[0] == 'x' ? " typed x" : " empty"));
    terminal::HeadlessTerminal t;
    Console console{t, &t};
    // Labels on the top three rows measure the scrolling: after n scrolls, row 1 shows label n
    // counted from zero. Three are enough, since no case scrolls more than twice.
    for (int row = 1; row <= 3; ++row) {
      console.Locate(row, 1);
      console.Print({Text(row == 1 ? "one" : row == 2 ? "two" : "three")});
    }
    // Ten characters from column 71 end exactly in column 80.
    console.Locate(c.row, 71);
    t.Type(c.typed);
    std::string answer = "untouched";
    console.LineInput("0123456789", false, answer);
    const pc::TextScreen& screen = console.Screen();
    EXPECT_EQ(answer, c.typed[0] == 'x' ? "x" : "");
    EXPECT_EQ(screen.RowText(c.promptRow).substr(70), "0123456789");
    if (c.typed[0] == 'x') {
      EXPECT_EQ(screen.RowText(c.promptRow + 1).substr(0, 2), "x ");
    }
    EXPECT_EQ(screen.CursorRow(), c.cursorRow);
    EXPECT_EQ(screen.CursorColumn(), 1);
    const char* kFirstRow[] = {"one", "two", "three"};
    EXPECT_EQ(screen.RowText(1).find(kFirstRow[c.scrolls]), 0u);
  }
}

TEST_F(LineInputTest, CtrlTShowsAndHidesTheFunctionKeyLine) {
  term.AtNextWait(Ctrl('t'));
  // This check runs inside the line input, between the two Ctrl+T strokes, while the function key
  // line is shown.
  term.Probe([&] { EXPECT_EQ(term.Shown().At(25, 1).code, '1'); });
  term.AtNextWait(Ctrl('t'));
  term.Type("x\r");
  std::string line;
  con.LineInput("", false, line);
  EXPECT_EQ(line, "x");
  EXPECT_EQ(con.Screen().RowText(25), std::string(80, ' '));
  term.AtNextWait(Ctrl('t'));  // hidden, so the next one shows it again
  term.Type("\r");
  con.LineInput("", false, line);
  EXPECT_EQ(con.Screen().At(25, 1).code, '1');
}

TEST_F(LineInputTest, TheTypeAheadQueueIsBounded) {
  Events flood;
  // The bound is inclusive, so the flood has one press more than the queue holds; that one is
  // refused with the single beep.
  for (std::size_t i = 0; i <= Console::kTypeAheadLimit; ++i) {
    flood.push_back(pc::Press(pc::KeyForCharacter('a')->scan));
  }
  term.AtNextWait(flood);
  // The wait ends on a press but still takes in the whole arrival, which is what fills the queue.
  con.TimedWait(1);
  EXPECT_EQ(con.TypeAheadSize(), Console::kTypeAheadLimit);
  EXPECT_EQ(term.Beeps(), 1);
}

}  // namespace
}  // namespace lt::console

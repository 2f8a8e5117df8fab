// Fuzz target of the line editor: arbitrary keys typed into Console::LineInput on the
// headless terminal, as terminal bytes through the key decoder or as raw key events.
// A model of the editing keys follows every key; at each wait the line on the screen,
// the cursor and the beeps must match it, and the accepted value must be its line's.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "console/text_value.hpp"
#include "pc/key_event.hpp"
#include "pc/program_end.hpp"
#include "pc/text_screen.hpp"
#include "support/headless_terminal.hpp"
#include "terminal/ansi/key_decoder.hpp"

namespace {

namespace console = lt::console;
namespace pc = lt::pc;
namespace scan = lt::pc::scan;
using pc::KeyEvent;
using pc::TypedKey;

constexpr std::size_t kMaxLine = 255;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "line editor invariant broken: %s\n", what);
  std::abort();
}

void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

enum class Target { kText, kNumber, kWaitForEnter };

struct Prompt {
  std::string_view text;
  bool questionMark;
};

// The game's kinds of prompt, and two that leave the cursor at the end of a row.
const std::string prompt79(79, 'p');
const std::string prompt80(80, 'q');
const Prompt kPrompts[] = {
    {"", true},
    {"What is your choice? ", false},
    {"How many would you like", true},
    {prompt79, false},
    {prompt80, false},
};

bool IsWordCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool IsAltLetter(std::uint8_t code) {
  return (code >= 16 && code <= 25) || (code >= 30 && code <= 38) || (code >= 44 && code <= 50);
}

// The editing keys as the player sees them: one line of at most 255 characters, a
// cursor position, overtype or insert, and the beeps.
class EditorModel {
 public:
  enum class Outcome { kNone, kEnter };

  Outcome Key(TypedKey key) {
    // The cursor block sends 224 with its key code; a typed 224 has no key code.
    const bool character = key.character != 0 && !(key.character == 224 && key.code != 0);
    return character ? Character(key.character) : KeyCode(key.code);
  }

  void Reset() {
    line_.clear();
    cursor_ = 0;
    insert_ = false;
    longest_ = 0;
    farthest_ = 0;
  }

  const std::string& Line() const { return line_; }
  std::size_t Longest() const { return longest_; }
  int Beeps() const { return beeps_; }

  // The line position where the screen cursor stands: behind a line that ends a row
  // exactly, the cursor stays in column 81 of that row.
  std::size_t CursorCell(int startColumn, bool& column81) const {
    const std::size_t linear = static_cast<std::size_t>(startColumn - 1) + cursor_;
    column81 = cursor_ == line_.size() && cursor_ > 0 && linear % pc::kColumns == 0;
    return column81 ? cursor_ - 1 : cursor_;
  }
  // The farthest line position ever shown: the screen scrolls to keep it on row 24.
  std::size_t Farthest() const { return farthest_; }
  void NoteShown(std::size_t cell) {
    if (cell > farthest_) farthest_ = cell;
    if (line_.size() > longest_) longest_ = line_.size();
    if (!line_.empty() && line_.size() - 1 > farthest_) farthest_ = line_.size() - 1;
  }

 private:
  Outcome Character(std::uint8_t c) {
    switch (c) {
      case 13:
        insert_ = false;
        return Outcome::kEnter;
      case 8:
        Backspace();
        return Outcome::kNone;
      case 9:
        Tab();
        return Outcome::kNone;
      case 18:
        insert_ = !insert_;
        return Outcome::kNone;
      case 20:
        return Outcome::kNone;  // Ctrl+T: row 25 only
      case 7:
      case 12:
        ++beeps_;
        return Outcome::kNone;
      case 10:
        insert_ = false;
        return Outcome::kNone;
      case 29:
        Move(Left());
        return Outcome::kNone;
      case 28:
        insert_ = false;
        Right();
        return Outcome::kNone;
      case 11:
        Move(0);
        return Outcome::kNone;
      case 14:
        Move(line_.size());
        return Outcome::kNone;
      case 2:
        Move(WordLeft());
        return Outcome::kNone;
      case 6:
        Move(WordRight());
        return Outcome::kNone;
      case 5:
        line_.erase(cursor_);
        Move(cursor_);
        return Outcome::kNone;
      case 27:
      case 21:
        line_.clear();
        Move(0);
        return Outcome::kNone;
      default:
        Type(static_cast<char>(c));
        return Outcome::kNone;
    }
  }

  Outcome KeyCode(std::uint8_t code) {
    switch (code) {
      case scan::kLeft:
        return Character(29);
      case scan::kRight:
        return Character(28);
      case scan::kHome:
        return Character(11);
      case scan::kEnd:
        return Character(14);
      case pc::keycode::kCtrlLeft:
        return Character(2);
      case pc::keycode::kCtrlRight:
        return Character(6);
      case pc::keycode::kCtrlEnd:
        return Character(5);
      case scan::kInsert:
        return Character(18);
      case scan::kDelete:
        if (cursor_ < line_.size()) line_.erase(cursor_, 1);
        return Outcome::kNone;
      case scan::kUp:
      case scan::kDown:
      case pc::keycode::kCtrlHome:
        ++beeps_;
        return Outcome::kNone;
      default:
        if (IsAltLetter(code)) ++beeps_;
        return Outcome::kNone;
    }
  }

  void Move(std::size_t to) {
    cursor_ = to;
    insert_ = false;
  }

  std::size_t Left() const { return cursor_ > 0 ? cursor_ - 1 : 0; }

  bool Type(char c) {
    if (!insert_ && cursor_ < line_.size()) {
      line_[cursor_] = c;
    } else if (line_.size() >= kMaxLine) {
      ++beeps_;
      return false;
    } else {
      line_.insert(cursor_, 1, c);
    }
    ++cursor_;
    return true;
  }

  void Backspace() {
    if (cursor_ > 0) {
      line_.erase(--cursor_, 1);
    } else if (!line_.empty()) {
      line_.erase(0, 1);
    }
  }

  // Spaces up to the next multiple of 8; a full line refuses the first with a beep.
  void Tab() {
    const std::size_t spaces = 8 - cursor_ % 8;
    for (std::size_t n = 0; n < spaces && Type(' '); ++n) {
    }
  }

  void Right() {
    if (cursor_ < line_.size()) {
      ++cursor_;
    } else {
      Type(' ');
    }
  }

  std::size_t WordLeft() const {
    std::size_t i = cursor_;
    while (i > 0 && !IsWordCharacter(line_[i - 1])) --i;
    while (i > 0 && IsWordCharacter(line_[i - 1])) --i;
    return i;
  }

  std::size_t WordRight() const {
    std::size_t i = cursor_;
    while (i < line_.size() && IsWordCharacter(line_[i])) ++i;
    while (i < line_.size() && !IsWordCharacter(line_[i])) ++i;
    return i;
  }

  std::string line_;
  std::size_t cursor_ = 0;
  bool insert_ = false;
  std::size_t longest_ = 0;
  std::size_t farthest_ = 0;
  int beeps_ = 0;
};

// The keyboard in front of the editor when no trap is armed: the status byte, the
// typed key of each press, and the two keys that end the program.
class KeyboardModel {
 public:
  enum class Outcome { kNone, kTyped, kBreak };

  Outcome Event(const KeyEvent& event, TypedKey& typed) {
    const bool ctrl = (status_ & pc::status::kCtrl) != 0;
    if (event.press && event.scan == scan::kScrollLock && ctrl) return Outcome::kBreak;
    status_ = pc::ApplyToStatus(status_, event);
    const auto key = pc::Translate(event, status_);
    if (!key) return Outcome::kNone;
    if (key->character == 3 && ctrl) return Outcome::kBreak;
    typed = *key;
    return Outcome::kTyped;
  }

 private:
  std::uint8_t status_ = 0;
};

struct Place {
  int row;
  int column;
};

// Follows the line input key by key, and compares at every wait.
class Referee {
 public:
  Referee(const console::Console& con, const lt::terminal::HeadlessTerminal& term,
          const std::vector<KeyEvent>& events, Target target)
      : con_(con), term_(term), events_(events), target_(target) {}

  // At the wait before events_[next]: the events before it have been taken in.
  void AtWait(std::size_t next) {
    Check(next == applied_ + 1 || (next == 0 && applied_ == 0), "waits out of step");
    if (next > 0) {
      Check(Apply(events_[next - 1]) == Step::kGoesOn, "the line input went on");
    }
    const pc::TextScreen& screen = con_.Screen();
    if (starting_) {
      // A prompt that fills its row leaves the cursor in column 81: the line starts
      // on the next row, which it reaches only once it shows a character.
      prompt81_ = screen.CursorColumn() == pc::kColumns + 1;
      start_ = prompt81_ ? Place{screen.CursorRow() + 1, 1}
                         : Place{screen.CursorRow(), screen.CursorColumn()};
      Check(start_.column >= 1 && start_.column <= pc::kColumns, "the line starts off a row");
      starting_ = false;
    }
    CompareScreen(screen);
    Check(term_.Beeps() == editor_.Beeps(), "beeps differ from the editing keys'");
    applied_ = next;
  }

  // After LineInput returned or ended the program: the event taken in at the last wait.
  enum class Step { kGoesOn, kAccepted, kBreak };
  Step Last() { return Apply(events_[applied_]); }

  const std::string& Line() const { return editor_.Line(); }

 private:
  Step Apply(const KeyEvent& event) {
    TypedKey typed;
    const KeyboardModel::Outcome outcome = keyboard_.Event(event, typed);
    if (outcome == KeyboardModel::Outcome::kBreak) return Step::kBreak;
    if (outcome == KeyboardModel::Outcome::kNone) return Step::kGoesOn;
    if (editor_.Key(typed) == EditorModel::Outcome::kNone) {
      Note();
      return Step::kGoesOn;
    }
    if (Accepted(editor_.Line())) return Step::kAccepted;
    editor_.Reset();  // "Redo from start": the prompt again and an empty line
    starting_ = true;
    return Step::kGoesOn;
  }

  bool Accepted(const std::string& line) const {
    if (target_ == Target::kNumber) {
      return console::ConvertToNumber(line).verdict == console::LineVerdict::kAccepted;
    }
    return console::ConvertToText(line).verdict == console::LineVerdict::kAccepted;
  }

  void Note() {
    bool column81 = false;
    editor_.NoteShown(editor_.CursorCell(start_.column, column81));
  }

  // Where line position i stands now, after the scrolls the line has caused.
  Place PlaceOf(std::size_t i) const {
    const auto cells = [&](std::size_t at) {
      return static_cast<int>((static_cast<std::size_t>(start_.column - 1) + at) / pc::kColumns);
    };
    const int lowest = start_.row + cells(editor_.Farthest());
    const bool shown = !prompt81_ || editor_.Longest() > 0;  // nothing below the prompt yet
    const int scrolled = shown && lowest > pc::kScrollRows ? lowest - pc::kScrollRows : 0;
    const std::size_t linear = static_cast<std::size_t>(start_.column - 1) + i;
    return Place{start_.row + cells(i) - scrolled, static_cast<int>(linear % pc::kColumns) + 1};
  }

  void CompareScreen(const pc::TextScreen& screen) const {
    Check(screen.CursorVisible(), "the cursor is hidden while a line is typed");
    Check(screen.CursorRow() >= 1 && screen.CursorRow() <= pc::kRows &&
              screen.CursorColumn() >= 1 && screen.CursorColumn() <= pc::kColumns + 1,
          "the cursor is off the screen");
    bool column81 = false;
    const std::size_t cell = editor_.CursorCell(start_.column, column81);
    Place expected = PlaceOf(cell);
    if (prompt81_ && editor_.Line().empty()) {  // behind the prompt, in its column 81
      expected.row -= 1;
      column81 = true;
    }
    Check(screen.CursorRow() == expected.row, "the cursor is on the wrong row");
    Check(screen.CursorColumn() == (column81 ? pc::kColumns + 1 : expected.column),
          "the cursor is in the wrong column");
    const std::string& line = editor_.Line();
    for (std::size_t i = 0; i < editor_.Longest(); ++i) {
      const Place p = PlaceOf(i);
      Check(p.row >= 1, "the line scrolled off the top");
      const char shown = static_cast<char>(screen.At(p.row, p.column).code);
      Check(shown == (i < line.size() ? line[i] : ' '), "the screen shows another line");
    }
  }

  const console::Console& con_;
  const lt::terminal::HeadlessTerminal& term_;
  const std::vector<KeyEvent>& events_;
  Target target_;
  KeyboardModel keyboard_;
  EditorModel editor_;
  Place start_{1, 1};
  bool prompt81_ = false;  // the prompt ended in column 80
  bool starting_ = true;
  std::size_t applied_ = 0;
};

// Input: three bytes of set-up (target and prompt, start row, start column), then
// terminal bytes for the key decoder; 0xFE is a pause that ends a held sequence and
// 0xFF s x a raw key event (scan s; x: bit 0 release, bit 1 extended; scan 0: x is the
// character). Enter follows the input, then Esc and Enter for a line that is refused.
std::vector<KeyEvent> KeysOf(const std::uint8_t* data, std::size_t size) {
  std::vector<KeyEvent> events;
  lt::terminal::KeyDecoder decoder;
  const auto take = [&] {
    for (const KeyEvent& e : decoder.TakeEvents()) events.push_back(e);
  };
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF && i + 2 < size) {
      decoder.Elapse(lt::terminal::KeyDecoder::kEscapeTimeoutMs);
      take();
      const std::uint8_t s = data[i + 1];
      const std::uint8_t x = data[i + 2];
      i += 2;
      events.push_back(s == 0 ? KeyEvent{0, false, true, x}
                              : KeyEvent{s, (x & 2) != 0, (x & 1) == 0, 0});
      continue;
    }
    if (data[i] == 0xFE) {
      decoder.Elapse(lt::terminal::KeyDecoder::kEscapeTimeoutMs);
    } else {
      decoder.Feed(data[i]);
    }
    take();
  }
  decoder.Elapse(lt::terminal::KeyDecoder::kEscapeTimeoutMs);
  take();
  for (const std::uint8_t s : {scan::kLeftShift, scan::kRightShift, scan::kCtrl, scan::kAlt}) {
    events.push_back(pc::Release(s));
  }
  for (const std::uint8_t s : {scan::kEnter, scan::kEsc, scan::kEnter}) {
    events.push_back(pc::Press(s));
    events.push_back(pc::Release(s));
  }
  return events;
}

void CheckAccepted(const console::Console& con, Target target, const std::string& line,
                   const std::string& text, float number) {
  if (target == Target::kText) {
    const console::TextConversion expected = console::ConvertToText(line);
    Check(text == expected.value, "the text target holds another value");
    Check(text.size() <= kMaxLine, "the accepted text is longer than 255");
  }
  if (target == Target::kNumber) {
    const float expected = console::ConvertToNumber(line).value;
    Check(std::memcmp(&number, &expected, sizeof number) == 0,
          "the number target holds another value");
    Check(std::isfinite(number), "the number target holds no finite value");
  }
  Check(!con.Screen().CursorVisible() && con.Screen().CursorColumn() == 1,
        "the line input left the cursor shown or inside the line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const auto target = static_cast<Target>(data[0] % 3);
  const Prompt& prompt = kPrompts[(data[0] / 3) % std::size(kPrompts)];
  const int row = 1 + data[1] % pc::kScrollRows;
  const int column = 1 + data[2] % pc::kColumns;
  const std::vector<KeyEvent> events = KeysOf(data + 3, size - 3);

  lt::terminal::HeadlessTerminal term;
  console::Console con(term, &term);
  Referee referee(con, term, events, target);
  for (std::size_t i = 0; i < events.size(); ++i) {
    term.Probe([&referee, i] { referee.AtWait(i); });
    term.AtNextWait({events[i]});
  }
  con.Locate(row, column);

  std::string text = "unchanged";
  float number = -1.0f;
  try {
    switch (target) {
      case Target::kText:
        con.LineInput(prompt.text, prompt.questionMark, text);
        break;
      case Target::kNumber:
        con.LineInput(prompt.text, prompt.questionMark, number);
        break;
      case Target::kWaitForEnter:
        con.WaitForEnter(prompt.text, prompt.questionMark);
        break;
    }
  } catch (const pc::ProgramEnd& end) {
    Check(end.reason == pc::EndReason::kBreak, "the program ended for another reason");
    Check(referee.Last() == Referee::Step::kBreak, "an unexpected *Break*");
    return 0;
  } catch (const lt::terminal::ScriptExhausted&) {
    Fail("the line input did not end with Enter");
  }
  Check(referee.Last() == Referee::Step::kAccepted,
        "the line input returned before a line was accepted");
  CheckAccepted(con, target, referee.Line(), text, number);
  return 0;
}

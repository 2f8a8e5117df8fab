// The line editor's work: the key-to-command tables, the commands on a line of up to
// 255 characters, overtype or insert, and the line's cells on the screen as it changes
// (running on into the next rows past column 80).
#include "console/line_editor.hpp"

namespace lt::console {
namespace {

struct KeyCommand {
  std::uint8_t key;
  EditCommand command;
};

using pc::ControlCode;

// Keys that carry a character code; every other character is typed.
constexpr KeyCommand kCharacterCommands[] = {
    {ControlCode('M'), EditCommand::kEnter},         {ControlCode('H'), EditCommand::kBackspace},
    {ControlCode('I'), EditCommand::kTab},           {ControlCode('R'), EditCommand::kToggleInsert},
    {ControlCode('T'), EditCommand::kToggleKeyLine}, {ControlCode('G'), EditCommand::kBeep},
    {ControlCode('L'), EditCommand::kBeep},          {ControlCode('J'), EditCommand::kInsertOff},
    {ControlCode(']'), EditCommand::kLeft},          {ControlCode('\\'), EditCommand::kRight},
    {ControlCode('K'), EditCommand::kHome},          {ControlCode('N'), EditCommand::kEnd},
    {ControlCode('B'), EditCommand::kWordLeft},      {ControlCode('F'), EditCommand::kWordRight},
    {ControlCode('E'), EditCommand::kEraseToEnd},    {ControlCode('['), EditCommand::kEraseLine},
    {ControlCode('U'), EditCommand::kEraseLine},
};

// Keys without a character, by key code: the cursor and editing keys; every other
// one does nothing, but Alt with a letter beeps.
constexpr KeyCommand kCodeCommands[] = {
    {pc::scan::kLeft, EditCommand::kLeft},
    {pc::scan::kRight, EditCommand::kRight},
    {pc::scan::kHome, EditCommand::kHome},
    {pc::scan::kEnd, EditCommand::kEnd},
    {pc::keycode::kCtrlLeft, EditCommand::kWordLeft},
    {pc::keycode::kCtrlRight, EditCommand::kWordRight},
    {pc::keycode::kCtrlEnd, EditCommand::kEraseToEnd},
    {pc::scan::kInsert, EditCommand::kToggleInsert},
    {pc::scan::kDelete, EditCommand::kDelete},
    {pc::scan::kUp, EditCommand::kBeep},
    {pc::scan::kDown, EditCommand::kBeep},
    {pc::keycode::kCtrlHome, EditCommand::kBeep},
};

// The character code that marks the keys of the separate cursor block.
constexpr std::uint8_t kCursorBlockMark = 224;

bool IsLetterKey(std::uint8_t code) {
  return (code >= pc::scan::kQ && code <= pc::scan::kP) ||
         (code >= pc::scan::kA && code <= pc::scan::kL) ||
         (code >= pc::scan::kZ && code <= pc::scan::kM);
}

bool IsWordCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

EditCommand CommandOf(pc::TypedKey key) {
  // Typed as a character (code 0), 224 is one; with a key code it leads the cursor block.
  const bool cursorBlock = key.character == kCursorBlockMark && key.code != 0;
  if (key.character != 0 && !cursorBlock) {
    for (const KeyCommand& c : kCharacterCommands) {
      if (c.key == key.character) return c.command;
    }
    return EditCommand::kType;
  }
  for (const KeyCommand& c : kCodeCommands) {
    if (c.key == key.code) return c.command;
  }
  return IsLetterKey(key.code) ? EditCommand::kBeep : EditCommand::kNothing;
}

LineEditor::LineEditor(pc::TextScreen& screen, Keys& keys)
    : screen_(screen),
      keys_(keys),
      startRow_(screen.CursorRow()),
      startColumn_(screen.CursorColumn()) {}

std::string LineEditor::Run() {
  screen_.ShowCursor(true);
  PlaceCursor();
  while (!Handle(keys_.NextKey())) PlaceCursor();
  cursor_ = line_.size();
  PlaceCursor();
  screen_.ShowCursor(false);
  screen_.EndLine();
  return line_;
}

// The screen cell of position i of the line; scrolls when it lies below row 24.
LineEditor::Place LineEditor::PlaceOf(std::size_t i) {
  const long linear = static_cast<long>(startColumn_ - 1) + static_cast<long>(i);
  Place place{startRow_ + static_cast<int>(linear / pc::kColumns),
              static_cast<int>(linear % pc::kColumns) + 1};
  while (place.row > pc::kScrollRows) {
    screen_.ScrollUp();
    --startRow_;
    --place.row;
  }
  return place;
}

void LineEditor::PlaceCursor() {
  const long linear = static_cast<long>(startColumn_ - 1) + static_cast<long>(cursor_);
  if (cursor_ == line_.size() && linear > 0 && linear % pc::kColumns == 0) {
    // The end of the text fills a row, or the prompt did and the line is empty: the
    // cursor waits in column 81 of that row, so the line end goes one row down.
    const int row = cursor_ > 0 ? PlaceOf(cursor_ - 1).row : startRow_;
    screen_.Locate(row, pc::kColumns + 1);
    return;
  }
  const Place place = PlaceOf(cursor_);
  screen_.Locate(place.row, place.column);
}

// Shows positions from `from` on; positions up to oldLength that the line no longer
// holds become blanks.
void LineEditor::Redraw(std::size_t from, std::size_t oldLength) {
  const std::size_t end = line_.size() > oldLength ? line_.size() : oldLength;
  for (std::size_t i = from; i < end; ++i) {
    const char c = i < line_.size() ? line_[i] : ' ';
    const Place place = PlaceOf(i);
    screen_.Put(place.row, place.column,
                pc::Cell{static_cast<std::uint8_t>(c), screen_.Attribute()});
  }
}

// An ordinary character at the cursor; false when the line is full.
bool LineEditor::Type(char c) {
  const std::size_t old = line_.size();
  if (!insert_ && cursor_ < old) {
    line_[cursor_] = c;
  } else {
    if (old >= kMaxLength) {
      keys_.Beep();
      return false;
    }
    line_.insert(cursor_, 1, c);
  }
  Redraw(cursor_, old);
  ++cursor_;
  return true;
}

void LineEditor::Erase(std::size_t at, std::size_t count) {
  const std::size_t old = line_.size();
  line_.erase(at, count);
  Redraw(at, old);
}

void LineEditor::Backspace() {
  if (cursor_ > 0) {
    --cursor_;
    Erase(cursor_, 1);
  } else if (!line_.empty()) {
    Erase(0, 1);
  }
}

void LineEditor::WordLeft() {
  std::size_t i = cursor_;
  while (i > 0 && !IsWordCharacter(line_[i - 1])) --i;
  while (i > 0 && IsWordCharacter(line_[i - 1])) --i;
  cursor_ = i;
}

void LineEditor::WordRight() {
  std::size_t i = cursor_;
  while (i < line_.size() && IsWordCharacter(line_[i])) ++i;
  while (i < line_.size() && !IsWordCharacter(line_[i])) ++i;
  cursor_ = i;
}

void LineEditor::Tab() {
  const std::size_t spaces = 8 - cursor_ % 8;
  for (std::size_t n = 0; n < spaces && Type(' '); ++n) {
  }
}

void LineEditor::Right() {
  if (cursor_ < line_.size()) {
    ++cursor_;
  } else {
    Type(' ');
  }
}

bool LineEditor::Handle(pc::TypedKey key) {
  const EditCommand command = CommandOf(key);
  switch (command) {
    case EditCommand::kEnter:
      insert_ = false;
      return true;
    case EditCommand::kType:
      Type(static_cast<char>(key.character));
      return false;
    case EditCommand::kNothing:
      return false;
    case EditCommand::kBackspace:
      Backspace();
      return false;
    case EditCommand::kTab:
      Tab();
      return false;
    case EditCommand::kToggleInsert:
      insert_ = !insert_;
      return false;
    case EditCommand::kToggleKeyLine:
      keys_.ToggleFunctionKeyLine();
      return false;
    case EditCommand::kBeep:
      keys_.Beep();
      return false;
    case EditCommand::kDelete:
      if (cursor_ < line_.size()) Erase(cursor_, 1);
      return false;
    default:
      insert_ = false;  // a move or an erasure ends insert mode
      Move(command);
      return false;
  }
}

void LineEditor::Move(EditCommand command) {
  switch (command) {
    case EditCommand::kInsertOff:
      return;
    case EditCommand::kLeft:
      cursor_ = cursor_ > 0 ? cursor_ - 1 : 0;
      return;
    case EditCommand::kRight:
      Right();
      return;
    case EditCommand::kHome:
      cursor_ = 0;
      return;
    case EditCommand::kEnd:
      cursor_ = line_.size();
      return;
    case EditCommand::kWordLeft:
      WordLeft();
      return;
    case EditCommand::kWordRight:
      WordRight();
      return;
    case EditCommand::kEraseToEnd:
      Erase(cursor_, line_.size() - cursor_);
      return;
    case EditCommand::kEraseLine:
      Erase(0, line_.size());
      cursor_ = 0;
      return;
    default:
      return;
  }
}

}  // namespace lt::console

// The line editor of every line input: one line of up to 255 characters typed from
// the cursor, overtype or insert, the editing keys, and the line shown on the
// screen as it changes (running on into the next rows past column 80).
#include <string>

#include "console/console.hpp"

namespace lt::console {

class Console::LineEditor {
 public:
  static constexpr std::size_t kMaxLength = 255;

  explicit LineEditor(Console& console)
      : con_(console),
        screen_(console.screen_),
        startRow_(screen_.CursorRow()),
        startColumn_(screen_.CursorColumn()) {}

  // Reads keys until Enter; leaves the cursor at the start of the next row.
  std::string Run() {
    screen_.ShowCursor(true);
    PlaceCursor();
    while (!Handle(con_.NextTypedKey())) PlaceCursor();
    cursor_ = line_.size();
    PlaceCursor();
    screen_.ShowCursor(false);
    screen_.EndLine();
    return line_;
  }

 private:
  struct Place {
    int row;
    int column;
  };

  static bool IsWordCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  }

  // The screen cell of position i of the line; scrolls when it lies below row 24.
  Place PlaceOf(std::size_t i) {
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

  void PlaceCursor() {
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

  // Shows positions from `from` on; positions up to oldLength that the line no
  // longer holds become blanks.
  void Redraw(std::size_t from, std::size_t oldLength) {
    const std::size_t end = line_.size() > oldLength ? line_.size() : oldLength;
    for (std::size_t i = from; i < end; ++i) {
      const char c = i < line_.size() ? line_[i] : ' ';
      const Place place = PlaceOf(i);
      screen_.Put(place.row, place.column,
                  pc::Cell{static_cast<std::uint8_t>(c), screen_.Attribute()});
    }
  }

  // An ordinary character at the cursor; false when the line is full.
  bool Type(char c) {
    const std::size_t old = line_.size();
    if (!insert_ && cursor_ < old) {
      line_[cursor_] = c;
    } else {
      if (old >= kMaxLength) {
        con_.terminal_.Beep();
        return false;
      }
      line_.insert(cursor_, 1, c);
    }
    Redraw(cursor_, old);
    ++cursor_;
    return true;
  }

  void Erase(std::size_t at, std::size_t count) {
    const std::size_t old = line_.size();
    line_.erase(at, count);
    Redraw(at, old);
  }

  void Backspace() {
    if (cursor_ > 0) {
      --cursor_;
      Erase(cursor_, 1);
    } else if (!line_.empty()) {
      Erase(0, 1);
    }
  }

  void WordLeft() {
    std::size_t i = cursor_;
    while (i > 0 && !IsWordCharacter(line_[i - 1])) --i;
    while (i > 0 && IsWordCharacter(line_[i - 1])) --i;
    cursor_ = i;
  }

  void WordRight() {
    std::size_t i = cursor_;
    while (i < line_.size() && IsWordCharacter(line_[i])) ++i;
    while (i < line_.size() && !IsWordCharacter(line_[i])) ++i;
    cursor_ = i;
  }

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

  // Keys that carry a character code (typed characters and control characters).
  bool HandleCharacter(std::uint8_t c) {
    switch (c) {
      case 13:
        insert_ = false;
        return true;  // Enter
      case 8:
        Backspace();
        return false;
      case 9:
        Tab();
        return false;
      case 18:
        insert_ = !insert_;
        return false;  // Ctrl+R, Ins
      case 20:
        con_.ToggleFunctionKeyLine();
        return false;  // Ctrl+T
      case 7:
      case 12:
        con_.terminal_.Beep();
        return false;  // Ctrl+G, Ctrl+L
      default:
        break;
    }
    bool moved = true;
    switch (c) {
      case 10:
        break;  // Ctrl+Enter: nothing
      case 29:
        cursor_ = cursor_ > 0 ? cursor_ - 1 : 0;
        break;  // Ctrl+], cursor left
      case 28:
        insert_ = false;
        Right();
        break;  // Ctrl+\, cursor right
      case 11:
        cursor_ = 0;
        break;  // Ctrl+K, Home
      case 14:
        cursor_ = line_.size();
        break;  // Ctrl+N, End
      case 2:
        WordLeft();
        break;  // Ctrl+B
      case 6:
        WordRight();
        break;  // Ctrl+F
      case 5:
        Erase(cursor_, line_.size() - cursor_);
        break;  // Ctrl+E, Ctrl+End
      case 27:
      case 21:  // Esc, Ctrl+U: the whole line goes
        Erase(0, line_.size());
        cursor_ = 0;
        break;
      default:
        moved = false;
        break;
    }
    if (moved) {
      insert_ = false;
      return false;
    }
    Type(static_cast<char>(c));
    return false;
  }

  static bool IsLetterKey(std::uint8_t code) {
    return (code >= 16 && code <= 25) || (code >= 30 && code <= 38) || (code >= 44 && code <= 50);
  }

  // Keys without a character: the cursor and editing keys, function keys, Alt combinations.
  void HandleKeyCode(std::uint8_t code) {
    switch (code) {
      case pc::scan::kLeft:
        HandleCharacter(29);
        return;
      case pc::scan::kRight:
        HandleCharacter(28);
        return;
      case pc::scan::kHome:
        HandleCharacter(11);
        return;
      case pc::scan::kEnd:
        HandleCharacter(14);
        return;
      case pc::keycode::kCtrlLeft:
        HandleCharacter(2);
        return;
      case pc::keycode::kCtrlRight:
        HandleCharacter(6);
        return;
      case pc::keycode::kCtrlEnd:
        HandleCharacter(5);
        return;
      case pc::scan::kInsert:
        insert_ = !insert_;
        return;
      case pc::scan::kDelete:
        if (cursor_ < line_.size()) Erase(cursor_, 1);
        return;
      case pc::scan::kUp:
      case pc::scan::kDown:
      case pc::keycode::kCtrlHome:
        con_.terminal_.Beep();
        return;
      default:
        break;
    }
    if (IsLetterKey(code)) con_.terminal_.Beep();  // Alt with a letter
  }

  bool Handle(pc::TypedKey key) {
    // 224 leads the keys of the cursor block; typed as a character (code 0) it is one.
    const bool cursorBlock = key.character == 224 && key.code != 0;
    if (key.character != 0 && !cursorBlock) return HandleCharacter(key.character);
    HandleKeyCode(key.code);
    return false;
  }

  Console& con_;
  pc::TextScreen& screen_;
  int startRow_;
  int startColumn_;
  std::string line_;
  std::size_t cursor_ = 0;
  bool insert_ = false;
};

std::string Console::EditLine() {
  LineEditor editor(*this);
  return editor.Run();
}

}  // namespace lt::console

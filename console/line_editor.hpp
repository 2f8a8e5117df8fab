// The line editor of every line input: one line of up to 255 characters typed from
// the cursor, overtype or insert, the editing commands and the keys that give them,
// and the line shown on the screen as it changes. It reads and writes only what its
// two narrow parts give it: the screen, and the keys with the beep.
#pragma once

#include <cstdint>
#include <string>

#include "pc/key_event.hpp"
#include "pc/text_screen.hpp"

namespace lt::console {

// What a key does in the line editor.
enum class EditCommand : std::uint8_t {
  kType,           // the key's character goes into the line
  kNothing,        // a key the editor ignores
  kEnter,          // the line is done
  kBackspace,      // the character before the cursor goes (the first one at the start)
  kTab,            // spaces to the next multiple of eight
  kToggleInsert,   // overtype and insert change places
  kToggleKeyLine,  // the function-key line on row 25 is shown or hidden
  kBeep,           // a key with no use here
  kInsertOff,      // only ends insert mode
  kLeft,           // the cursor one back
  kRight,          // the cursor one on, or a space typed at the end
  kHome,           // the cursor to the start
  kEnd,            // the cursor after the last character
  kWordLeft,       // the cursor to the start of the word before it
  kWordRight,      // the cursor to the start of the next word
  kEraseToEnd,     // the line from the cursor on goes
  kEraseLine,      // the whole line goes
  kDelete,         // the character at the cursor goes
};

// The command of a typed key, by its character code, or by its key code when it has
// no character (or is a key of the cursor block).
EditCommand CommandOf(pc::TypedKey key);

class LineEditor {
 public:
  static constexpr std::size_t kMaxLength = 255;

  // Where the keys come from and the beep goes to.
  class Keys {
   public:
    virtual pc::TypedKey NextKey() = 0;  // waits until a key is typed
    virtual void Beep() = 0;
    virtual void ToggleFunctionKeyLine() = 0;

   protected:
    ~Keys() = default;
  };

  // The line starts at the screen's cursor.
  LineEditor(pc::TextScreen& screen, Keys& keys);

  // Reads keys until Enter; leaves the cursor at the start of the next row.
  std::string Run();

 private:
  struct Place {
    int row;
    int column;
  };

  Place PlaceOf(std::size_t i);
  void PlaceCursor();
  void Redraw(std::size_t from, std::size_t oldLength);
  bool Type(char c);
  void Erase(std::size_t at, std::size_t count);
  void Backspace();
  void WordLeft();
  void WordRight();
  void Tab();
  void Right();
  bool Handle(pc::TypedKey key);   // true at Enter
  void Move(EditCommand command);  // the commands that end insert mode

  pc::TextScreen& screen_;
  Keys& keys_;
  int startRow_;
  int startColumn_;
  std::string line_;
  std::size_t cursor_ = 0;
  bool insert_ = false;
};

}  // namespace lt::console

// Where each printed character lands: the wrap at column 81, the line end and the
// scroll of rows 1 to 24.
#include "pc/text_screen.hpp"

namespace lt::pc {

TextScreen::TextScreen() { cells_.fill(Cell{' ', attribute_}); }

void TextScreen::PutCharacter(std::uint8_t code) {
  // The wrap waits for the next character: one written in column 80 leaves the cursor at 81, so an
  // EndLine right after a full row ends that row only once.
  if (column_ > kColumns) EndLine();
  cells_[Index(row_, column_)] = Cell{code, attribute_};
  ++column_;
}

void TextScreen::EndLine() {
  column_ = 1;
  if (row_ < kScrollRows) {
    ++row_;
    return;
  }
  ScrollUp();  // row 24, or row 25 after the cursor was placed there
  row_ = kScrollRows;
}

void TextScreen::ScrollUp() {
  // Going from the top down copies each row before it is overwritten.
  for (int r = 1; r < kScrollRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) cells_[Index(r, c)] = cells_[Index(r + 1, c)];
  }
  for (int c = 1; c <= kColumns; ++c) cells_[Index(kScrollRows, c)] = Cell{' ', attribute_};
}

void TextScreen::Clear() {
  // Row 25 keeps its cells, as it does when the area scrolls.
  for (int r = 1; r <= kScrollRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) cells_[Index(r, c)] = Cell{' ', attribute_};
  }
  row_ = 1;
  column_ = 1;
}

// Nothing is checked here: the row must be 1..25 and the column 1..81, or the next write indexes
// the wrong cell.
void TextScreen::Locate(int row, int column) {
  row_ = row;
  column_ = column;
}

// The column stays, so a wrap pending at 81 now takes place from the new row.
void TextScreen::LocateRow(int row) { row_ = row; }

void TextScreen::SetColor(int foreground, int background) {
  foreground_ = foreground;
  background_ = background;
  // Foreground 20 on background 1 gives 0x80 | 0x10 | 0x04 = 0x94, while foreground_ still holds
  // 20.
  const int blink = foreground >= 16 ? 0x80 : 0;
  attribute_ = static_cast<std::uint8_t>(blink | ((background & 0x07) << 4) | (foreground & 0x0F));
}

std::string TextScreen::RowText(int row) const {
  std::string text;
  text.reserve(kColumns);
  for (int c = 1; c <= kColumns; ++c) {
    const std::uint8_t code = At(row, c).code;
    char shown = '?';
    if (code >= 32 && code <= 126) {
      shown = static_cast<char>(code);
    } else if (code == 179) {
      shown = '|';
    } else if (code == 196) {
      shown = '-';
    } else if (code == 191 || code == 192 || code == 217 || code == 218) {
      shown = '+';
    } else if (code == 219) {
      shown = '#';
    } else if (code == 0) {
      shown = ' ';
    }
    text.push_back(shown);
  }
  return text;
}

std::string TextScreen::Dump() const {
  std::string dump;
  for (int r = 1; r <= kRows; ++r) {
    // Only trailing blanks go; an empty row still gives its newline, so line n of the dump is row
    // n.
    std::string line = RowText(r);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    dump += line;
    dump += '\n';
  }
  return dump;
}

}  // namespace lt::pc

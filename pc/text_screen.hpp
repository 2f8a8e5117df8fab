// The one 80x25 text screen: cells of (code page 437 code, attribute), the cursor with
// its column-81 state, the current colours and the scrolling area, rows 1 to 24.
// Pure data and the rules of where each character lands; no output code.
// Rows and columns are 1-based here as everywhere in the game; the conversion to
// storage indices happens only in Index() below.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace lt::pc {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
inline constexpr int kScrollRows = 24;  // the scrolling area; row 25 lies outside it

struct Cell {
  std::uint8_t code = ' ';
  std::uint8_t attribute = 0x07;  // background * 16 + foreground, + 128 for blink

  bool operator==(const Cell&) const = default;
  int Foreground() const { return attribute & 0x0F; }
  int Background() const { return (attribute >> 4) & 0x07; }
  bool Blink() const { return (attribute & 0x80) != 0; }
};

class TextScreen {
 public:
  TextScreen();

  // Output operations, in the game's words.
  void PutCharacter(std::uint8_t code);  // wraps first when the cursor is in column 81
  void EndLine();
  void Clear();  // rows 1 to 24 in the current colours; cursor to 1,1
  void Locate(int row, int column);
  void LocateRow(int row);
  void SetColor(int foreground, int background);

  // Cells and cursor.
  const Cell& At(int row, int column) const { return cells_[Index(row, column)]; }
  void Put(int row, int column, Cell cell) { cells_[Index(row, column)] = cell; }
  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }  // 1..81
  bool CursorVisible() const { return cursorVisible_; }
  void ShowCursor(bool visible) { cursorVisible_ = visible; }
  std::uint8_t Attribute() const { return attribute_; }
  int ForegroundColor() const { return foreground_; }
  int BackgroundColor() const { return background_; }
  void ScrollUp();  // rows 2..24 move to 1..23, row 24 blank in the current colours

  // The characters of one row (code page 437 codes as bytes) and the whole screen as
  // text: codes below 32 and above 126 shown as '?' except the box and block
  // characters, shown as + - | and #, so that a dump reads as the picture.
  std::string RowText(int row) const;
  std::string Dump() const;

 private:
  static std::size_t Index(int row, int column) {
    return static_cast<std::size_t>(row - 1) * kColumns + static_cast<std::size_t>(column - 1);
  }

  std::array<Cell, static_cast<std::size_t>(kRows* kColumns)> cells_{};
  int row_ = 1;
  int column_ = 1;
  int foreground_ = 7;
  int background_ = 0;
  std::uint8_t attribute_ = 0x07;
  bool cursorVisible_ = false;
};

}  // namespace lt::pc

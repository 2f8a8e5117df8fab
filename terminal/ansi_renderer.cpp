// Frame bytes for a colour terminal: the cell diff against what the terminal shows,
// the cheapest cursor movement between changed runs, SGR colours mapped from the
// PC palette, and code page 437 characters as UTF-8.
#include "terminal/ansi_renderer.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <utility>

namespace lt::terminal {
namespace {

using pc::Cell;

constexpr int kUnknownAttribute = -1;  // anything may be selected on the terminal
constexpr int kAfterReset = -2;        // SGR 0: default colours, no blink

// PC colour order (black, blue, green, cyan, red, magenta, brown, light grey) to ANSI.
constexpr int kAnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendNumber(std::string& out, int n) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

// CSI n X, with the parameter left out when it is the default 1.
std::string Csi(int n, char final) {
  std::string s = "\x1b[";
  if (n != 1) AppendNumber(s, n);
  s += final;
  return s;
}

// Cursor position, with default parameters left out: CSI H, CSI r H, CSI ;c H.
std::string Cup(int row, int column) {
  std::string s = "\x1b[";
  if (row != 1) AppendNumber(s, row);
  if (column != 1) {
    s += ';';
    AppendNumber(s, column);
  }
  s += 'H';
  return s;
}

// The SGR that selects `to` after `from`: both colours always, blink on with 5, off
// with a reset (shorter than 25, and harmless since both colours follow).
std::string Sgr(int from, int to) {
  if (from == to) return {};
  std::string s = "\x1b[";
  const bool blink = (to & 0x80) != 0;
  const bool wasBlink = from == kUnknownAttribute || (from >= 0 && (from & 0x80) != 0);
  if (wasBlink && !blink) s += "0;";
  if (blink && !(from >= 0 && (from & 0x80) != 0)) s += "5;";
  const int foreground = to & 0x0F;
  AppendNumber(s, (foreground < 8 ? 30 : 90) + kAnsiOf[foreground & 7]);
  s += ';';
  AppendNumber(s, 40 + kAnsiOf[(to >> 4) & 7]);
  s += 'm';
  return s;
}

std::size_t Utf8Length(char32_t cp) {
  if (cp < 0x80) return 1;
  if (cp < 0x800) return 2;
  return cp < 0x10000 ? 3 : 4;
}

void AppendUtf8(std::string& out, char32_t cp) {
  auto byte = [&out](char32_t b) {
    out.push_back(static_cast<char>(static_cast<std::uint8_t>(b)));
  };
  switch (Utf8Length(cp)) {
    case 1:
      byte(cp);
      break;
    case 2:
      byte(0xC0 | (cp >> 6));
      byte(0x80 | (cp & 0x3F));
      break;
    case 3:
      byte(0xE0 | (cp >> 12));
      byte(0x80 | ((cp >> 6) & 0x3F));
      byte(0x80 | (cp & 0x3F));
      break;
    default:
      byte(0xF0 | (cp >> 18));
      byte(0x80 | ((cp >> 12) & 0x3F));
      byte(0x80 | ((cp >> 6) & 0x3F));
      byte(0x80 | (cp & 0x3F));
      break;
  }
}

// Code 0 shows as a space, so the two look the same.
bool LooksSame(pc::Cell a, pc::Cell b) {
  const auto glyph = [](std::uint8_t code) { return code == 0 ? std::uint8_t{' '} : code; };
  return a.attribute == b.attribute && glyph(a.code) == glyph(b.code);
}

bool RowLooksSame(const pc::TextScreen& a, const pc::TextScreen& b, int row) {
  for (int column = 1; column <= pc::kColumns; ++column) {
    if (!LooksSame(a.At(row, column), b.At(row, column))) return false;
  }
  return true;
}

}  // namespace

std::string AnsiRenderer::Frame(const pc::TextScreen& screen) {
  std::string out;
  const bool whole = !valid_;
  if (whole) {
    out += "\x1b[0m\x1b[2J\x1b[H";
    attribute_ = kAfterReset;
    shownRow_ = 1;
    shownColumn_ = 1;
  }
  const bool visible = screen.CursorVisible();
  if (!visible && (whole || shownCursor_)) out += "\x1b[?25l";
  for (int row = 1; row <= rows_; ++row) DrawRow(screen, row, whole, out);
  if (visible) {
    MoveTo(out, std::clamp(screen.CursorRow(), 1, rows_),
           std::clamp(screen.CursorColumn(), 1, pc::kColumns));
    if (whole || !shownCursor_) out += "\x1b[?25h";
  }
  valid_ = true;
  shownCursor_ = visible;
  if (out.size() > kSynchronizeAbove) out = "\x1b[?2026h" + out + "\x1b[?2026l";
  return out;
}

void AnsiRenderer::Invalidate() { valid_ = false; }

void AnsiRenderer::SetRows(int rows) {
  rows = std::clamp(rows, 1, pc::kRows);
  if (rows == rows_) return;
  rows_ = rows;
  valid_ = false;
}

// Writes the changed cells of one row, rewriting short unchanged gaps between
// them where that is cheaper than moving the cursor over them.
void AnsiRenderer::DrawRow(const pc::TextScreen& screen, int row, bool whole, std::string& out) {
  if (!whole && RowLooksSame(screen, shown_, row)) return;
  const int blankFrom = whole ? pc::kColumns + 1 : BlankTail(screen, row);
  for (int column = 1; column <= pc::kColumns; ++column) {
    if (column == blankFrom && EraseIsCheaper(screen, row, column)) {
      EraseToEnd(screen, row, column, out);
      return;
    }
    const pc::Cell cell = screen.At(row, column);
    if (!whole && LooksSame(cell, shown_.At(row, column))) continue;
    if (shownRow_ == row && shownColumn_ < column && GapIsCheaper(screen, row, column)) {
      for (int c = shownColumn_; c < column; ++c) Write(out, row, c, screen.At(row, c));
    } else {
      MoveTo(out, row, column);
    }
    Write(out, row, column, cell);
  }
}

// Whether writing the unchanged cells from the cursor up to `column` costs no more
// than jumping there.
bool AnsiRenderer::GapIsCheaper(const pc::TextScreen& screen, int row, int column) const {
  const int target = screen.At(row, column).attribute;
  const std::size_t jump = Move(row, column).size() + Sgr(attribute_, target).size();
  if (static_cast<std::size_t>(column - shownColumn_) > jump) return false;
  std::size_t cost = 0;
  int attribute = attribute_;
  for (int c = shownColumn_; c < column && cost <= jump; ++c) {
    const pc::Cell cell = screen.At(row, c);
    cost += Sgr(attribute, cell.attribute).size() + Utf8Length(pc::Cp437ToUnicode(cell.code));
    attribute = cell.attribute;
  }
  return cost + Sgr(attribute, target).size() <= jump;
}

// The first column of the row's trailing run of blanks in one attribute (81: none).
int AnsiRenderer::BlankTail(const pc::TextScreen& screen, int row) const {
  const auto blank = [](pc::Cell c) { return c.code == ' ' || c.code == 0; };
  const pc::Cell last = screen.At(row, pc::kColumns);
  if (!blank(last)) return pc::kColumns + 1;
  int column = pc::kColumns;
  while (column > 1 && blank(screen.At(row, column - 1)) &&
         screen.At(row, column - 1).attribute == last.attribute) {
    --column;
  }
  return column;
}

// Whether erasing the rest of the row (CSI K, in the blanks' colours) costs less than
// writing the cells of it that changed.
bool AnsiRenderer::EraseIsCheaper(const pc::TextScreen& screen, int row, int column) const {
  std::size_t changed = 0;
  for (int c = column; c <= pc::kColumns; ++c) {
    if (!LooksSame(screen.At(row, c), shown_.At(row, c))) ++changed;
  }
  if (changed <= 3) return false;  // the erase alone is three bytes
  const int attribute = screen.At(row, column).attribute;
  const std::size_t erase = Move(row, column).size() + Sgr(attribute_, attribute).size() + 3;
  return changed > erase;
}

void AnsiRenderer::EraseToEnd(const pc::TextScreen& screen, int row, int column, std::string& out) {
  MoveTo(out, row, column);
  const int attribute = screen.At(row, column).attribute;
  out += Sgr(attribute_, attribute);
  attribute_ = attribute;
  out += "\x1b[K";
  for (int c = column; c <= pc::kColumns; ++c) shown_.Put(row, c, screen.At(row, c));
}

void AnsiRenderer::Write(std::string& out, int row, int column, pc::Cell cell) {
  out += Sgr(attribute_, cell.attribute);
  attribute_ = cell.attribute;
  AppendUtf8(out, pc::Cp437ToUnicode(cell.code));
  shown_.Put(row, column, cell);
  shownColumn_ = column + 1;
}

void AnsiRenderer::MoveTo(std::string& out, int row, int column) {
  out += Move(row, column);
  shownRow_ = row;
  shownColumn_ = column;
}

// The shortest sequence that takes the cursor from where it is to (row, column).
// Relative column moves are not used from the pending wrap after column 80, where
// terminals disagree on the cursor's column.
std::string AnsiRenderer::Move(int row, int column) const {
  if (row == shownRow_ && column == shownColumn_) return {};
  std::string best = Cup(row, column);
  const auto consider = [&best](std::string s) {
    if (s.size() < best.size()) best = std::move(s);
  };
  const bool wrapPending = shownColumn_ > pc::kColumns;
  if (row == shownRow_) {
    consider(Csi(column, 'G'));
    if (!wrapPending) {
      consider(column > shownColumn_ ? Csi(column - shownColumn_, 'C')
                                     : Csi(shownColumn_ - column, 'D'));
    }
  } else if (column == 1) {
    consider(row > shownRow_ ? Csi(row - shownRow_, 'E') : Csi(shownRow_ - row, 'F'));
  } else if (column == shownColumn_) {
    consider(row > shownRow_ ? Csi(row - shownRow_, 'B') : Csi(shownRow_ - row, 'A'));
  }
  return best;
}

}  // namespace lt::terminal

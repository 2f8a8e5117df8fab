// Frame bytes for a colour terminal: the cell diff against what the terminal shows, the
// cheapest cursor movement between changed runs, SGR colours mapped from the PC palette
// (or bold and reverse video without colour), and code page 437 characters as UTF-8 (or
// in 7-bit bytes with DEC line drawing).
#include "terminal/ansi/ansi_renderer.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <utility>

#include "pc/code_page_437.hpp"
#include "terminal/ansi/character_set.hpp"

namespace lt::terminal {
namespace {

using pc::Cell;

// Pens: the attribute's colour bits (with colour) and these flags.
constexpr int kUnknownPen = -1;  // anything may be selected on the terminal
constexpr int kAfterReset = -2;  // SGR 0: default colours, no flags
constexpr int kBlink = 0x80;
constexpr int kBold = 0x100;
constexpr int kReverse = 0x200;
constexpr int kFlags = kBlink | kBold | kReverse;

constexpr std::string_view kSelectGraphics = "\x1b(0";
constexpr std::string_view kSelectAscii = "\x1b(B";

// PC colour order (black, blue, green, cyan, red, magenta, brown, light grey) to ANSI.
constexpr int kAnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendNumber(std::string& out, int n) {
  char digits[12];
  auto* const end = std::to_chars(digits, digits + sizeof digits, n).ptr;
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

}  // namespace

// The pen of a cell's attribute; reverse: the character is drawn in reverse video.
int AnsiRenderer::PenOf(int attribute, bool reverse) const {
  int pen = attribute & kBlink;
  if (mode_.colour) {
    pen = attribute;
  } else if (((attribute >> 4) & 7) != 0) {
    pen |= kReverse;
  } else if ((attribute & 0x0F) != 7 && (attribute & 0x0F) != 0) {
    pen |= kBold;
  }
  return reverse ? pen ^ kReverse : pen;
}

// Code 0 shows as a space, like the space itself.
AnsiRenderer::Look AnsiRenderer::LookOf(pc::Cell cell) const {
  if (mode_.utf8) return Look{pc::Cp437ToUnicode(cell.code), false, PenOf(cell.attribute, false)};
  const SevenBitGlyph glyph = SevenBitGlyphOf(cell.code);
  return Look{static_cast<char32_t>(glyph.byte), glyph.graphics,
              PenOf(cell.attribute, glyph.reverse)};
}

// The cheap answers first: with colour, cells of different attributes differ; in
// UTF-8 only codes 0 and 32 look alike.
bool AnsiRenderer::LooksSame(pc::Cell a, pc::Cell b) const {
  if (a.attribute == b.attribute) {
    if (a.code == b.code) return true;
    if (mode_.utf8) return (a.code | b.code) == ' ' && (a.code & b.code) == 0;
  } else if (mode_.colour) {
    return false;
  }
  return LookOf(a) == LookOf(b);
}

// A row's cells lie side by side: an equal row is found without looking at a cell.
bool AnsiRenderer::RowLooksSame(const pc::TextScreen& screen, int row) const {
  const pc::Cell* cells = &screen.At(row, 1);
  if (std::equal(cells, cells + pc::kColumns, &shown_.At(row, 1))) return true;
  for (int column = 1; column <= pc::kColumns; ++column) {
    if (!LooksSame(screen.At(row, column), shown_.At(row, column))) return false;
  }
  return true;
}

// The SGR that selects pen `to` after pen `from`: with colour both colours always; a
// flag is switched off by a reset (shorter than its own off code, and harmless since
// everything still wanted follows).
std::string AnsiRenderer::Sgr(int from, int to) const {
  if (!mode_.colour && from == kAfterReset) from = 0;  // the default pen is the plain one
  if (from == to) return {};
  const int had = from < 0 ? 0 : from;
  const bool reset = from == kUnknownPen || (had & kFlags & ~to) != 0;
  const int kept = reset ? 0 : had;
  std::string s = "\x1b[";
  if (reset) s += "0;";
  if ((to & kBold) != 0 && (kept & kBold) == 0) s += "1;";
  if ((to & kBlink) != 0 && (kept & kBlink) == 0) s += "5;";
  if ((to & kReverse) != 0 && (kept & kReverse) == 0) s += "7;";
  if (mode_.colour) {
    const int foreground = to & 0x0F;
    AppendNumber(s, (foreground < 8 ? 30 : 90) + kAnsiOf[foreground & 7]);
    s += ';';
    AppendNumber(s, 40 + kAnsiOf[(to >> 4) & 7]);
  } else {
    s.pop_back();  // the last ';'
  }
  s += 'm';
  return s;
}

// The bytes of a character drawn while `graphics` tells the selected set.
std::size_t AnsiRenderer::GlyphCost(const Look& look, bool graphics) const {
  if (mode_.utf8) return Utf8Length(look.character);
  return 1 + (look.graphics != graphics ? kSelectGraphics.size() : 0);
}

std::string AnsiRenderer::Frame(const pc::TextScreen& screen) {
  std::string out;
  const bool whole = !valid_;
  if (whole) {
    out += "\x1b[0m\x1b[2J\x1b[H";
    if (!mode_.utf8) out += kSelectAscii;
    graphics_ = false;
    pen_ = kAfterReset;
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
  if (graphics_) {
    out += kSelectAscii;
    graphics_ = false;
  }
  valid_ = true;
  shownCursor_ = visible;
  if (out.size() > kSynchronizeAbove) out = "\x1b[?2026h" + out + "\x1b[?2026l";
  return out;
}

void AnsiRenderer::Invalidate() { valid_ = false; }

std::string AnsiRenderer::HandBackModes() const {
  std::string bytes = "\x1b[?2026l\x1b[0m\x1b[?25h";
  if (!mode_.utf8) bytes += kSelectAscii;
  return bytes;
}

std::string AnsiRenderer::ParkBelow(int row) { return "\x1b[" + std::to_string(row) + ";1H\r\n"; }

std::string AnsiRenderer::Message(std::string_view text) {
  std::string bytes = "\x1b[?2026l\x1b[0m";
  if (!mode_.utf8) bytes += kSelectAscii;
  bytes += "\x1b[?25l\x1b[2J\x1b[H";
  bytes += text;
  Invalidate();
  return bytes;
}

void AnsiRenderer::SetRows(int rows) {
  rows = std::clamp(rows, 1, pc::kRows);
  if (rows == rows_) return;
  rows_ = rows;
  valid_ = false;
}

// Writes the changed cells of one row, rewriting short unchanged gaps between
// them where that is cheaper than moving the cursor over them.
void AnsiRenderer::DrawRow(const pc::TextScreen& screen, int row, bool whole, std::string& out) {
  if (!whole && RowLooksSame(screen, row)) return;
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
  const Look target = LookOf(screen.At(row, column));
  const std::size_t jump = Move(row, column).size() + Sgr(pen_, target.pen).size() +
                           GlyphCost(target, graphics_) - GlyphCost(target, target.graphics);
  if (static_cast<std::size_t>(column - shownColumn_) > jump) return false;
  std::size_t cost = 0;
  int pen = pen_;
  bool graphics = graphics_;
  for (int c = shownColumn_; c < column && cost <= jump; ++c) {
    const Look look = LookOf(screen.At(row, c));
    cost += Sgr(pen, look.pen).size() + GlyphCost(look, graphics);
    pen = look.pen;
    graphics = look.graphics;
  }
  return cost + Sgr(pen, target.pen).size() + GlyphCost(target, graphics) -
             GlyphCost(target, target.graphics) <=
         jump;
}

// The first column of the row's trailing run of blanks in one attribute (81: none).
// Blanks in reverse video are left out: an erase does not draw reverse video.
int AnsiRenderer::BlankTail(const pc::TextScreen& screen, int row) const {
  const auto blank = [](pc::Cell c) { return c.code == ' ' || c.code == 0; };
  const pc::Cell last = screen.At(row, pc::kColumns);
  if (!blank(last) || (PenOf(last.attribute, false) & kReverse) != 0) return pc::kColumns + 1;
  int column = pc::kColumns;
  while (column > 1 && blank(screen.At(row, column - 1)) &&
         screen.At(row, column - 1).attribute == last.attribute) {
    --column;
  }
  return column;
}

// Whether erasing the rest of the row (CSI K, in the blanks' colours) costs less than
// writing the cells of it that changed, on a terminal whose erase shows those colours.
bool AnsiRenderer::EraseIsCheaper(const pc::TextScreen& screen, int row, int column) const {
  std::size_t changed = 0;
  for (int c = column; c <= pc::kColumns; ++c) {
    if (!LooksSame(screen.At(row, c), shown_.At(row, c))) ++changed;
  }
  if (changed <= 3) return false;  // the erase alone is three bytes
  const int pen = PenOf(screen.At(row, column).attribute, false);
  // Without background erase only the default pen erases as it draws; a colour pen
  // always names its colours.
  if (!mode_.backgroundErase && (mode_.colour || pen != 0)) return false;
  const std::size_t erase = Move(row, column).size() + Sgr(pen_, pen).size() + 3;
  return changed > erase;
}

void AnsiRenderer::EraseToEnd(const pc::TextScreen& screen, int row, int column, std::string& out) {
  MoveTo(out, row, column);
  const int pen = PenOf(screen.At(row, column).attribute, false);
  out += Sgr(pen_, pen);
  pen_ = pen;
  out += "\x1b[K";
  for (int c = column; c <= pc::kColumns; ++c) shown_.Put(row, c, screen.At(row, c));
}

void AnsiRenderer::Write(std::string& out, int row, int column, pc::Cell cell) {
  const Look look = LookOf(cell);
  if (look.graphics != graphics_) {
    out += look.graphics ? kSelectGraphics : kSelectAscii;
    graphics_ = look.graphics;
  }
  out += Sgr(pen_, look.pen);
  pen_ = look.pen;
  AppendUtf8(out, look.character);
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

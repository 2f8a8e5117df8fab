// The renderer: exact bytes for colours, cursor moves and short gaps; the byte count of
// a moved menu highlight against the least possible; 7-bit frames with DEC line drawing
// and colourless pens; the hand-back and message bytes; and, through a real terminal
// emulator in every output mode, that random screens and random changes show exactly
// the model.
#include "terminal/ansi/ansi_renderer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/code_page_437.hpp"
#include "support/vterm_screen.hpp"
#include "terminal/ansi/character_set.hpp"

namespace lt::terminal {
namespace {

using pc::Cell;
using pc::TextScreen;

void Print(pc::TextScreen& s, int row, int column, std::string_view text, int fg, int bg) {
  s.SetColor(fg, bg);
  s.Locate(row, column);
  for (const char c : text) s.PutCharacter(static_cast<std::uint8_t>(c));
}

constexpr const char* kMenu[] = {"1. Price List", "2. Buy",        "3. Sell", "4. Move",
                                 "5. Lunch Lady", "6. Piggy Bank", "7. Desk", "8. Quit"};
constexpr int kMenuRow = 9;
constexpr int kMenuColumn = 29;

// The main screen: a title box, the red day line and the menu with one line highlighted.
pc::TextScreen MainScreen(int highlighted) {
  pc::TextScreen s;
  s.Clear();
  Print(s, 2, 25, "\xda" + std::string(28, '\xc4') + "\xbf", 7, 0);
  Print(s, 3, 25, "\xb3       Lockertrade        \xb3", 7, 0);
  Print(s, 4, 25, "\xc0" + std::string(28, '\xc4') + "\xd9", 7, 0);
  Print(s, 6, 36, "Day = 1", 4, 0);
  for (int i = 0; i < 8; ++i) {
    const bool on = i + 1 == highlighted;
    Print(s, kMenuRow + i, kMenuColumn, std::string(on ? "* " : "  ") + kMenu[i], on ? 0 : 7,
          on ? 7 : 0);
  }
  return s;
}

// A frame may hold no control byte but the ESC that starts each of its sequences (CSI,
// and without UTF-8 the choice of the character set); without UTF-8 no byte above 127.
bool OnlyOwnEscapes(const std::string& frame, OutputMode mode = {}) {
  for (std::size_t i = 0; i < frame.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(frame[i]);
    if (b == 0x7F || (b > 0x7F && !mode.utf8)) return false;
    if (b != 0x1B) {
      if (b < 0x20) return false;
      continue;
    }
    const std::string_view next = std::string_view(frame).substr(i + 1, 2);
    if (next.substr(0, 1) != "[" && (mode.utf8 || (next != "(0" && next != "(B"))) return false;
  }
  return true;
}

constexpr OutputMode kSevenBit{false, true};
constexpr OutputMode kNoColour{true, false};
constexpr OutputMode kSevenBitNoColour{false, false};

TEST(AnsiRenderer, UnchangedFrameIsEmpty) {
  AnsiRenderer renderer;
  pc::TextScreen screen = MainScreen(1);
  EXPECT_FALSE(renderer.Frame(screen).empty());
  EXPECT_EQ(renderer.Frame(screen), "");

  const pc::Cell old = screen.At(12, 40);
  screen.Put(12, 40, pc::Cell{'Z', 0x4F});
  screen.Put(12, 40, old);  // changed and changed back before the frame
  EXPECT_EQ(renderer.Frame(screen), "");

  screen.ShowCursor(true);
  screen.Locate(20, 10);
  EXPECT_FALSE(renderer.Frame(screen).empty());
  EXPECT_EQ(renderer.Frame(screen), "");

  screen.Put(12, 40, pc::Cell{0, old.attribute});  // code 0 shows as the space it replaces
  EXPECT_EQ(old.code, ' ');
  EXPECT_EQ(renderer.Frame(screen), "");
}

// The least possible for a highlight moved one line: two cursor placements, two
// colour changes and the characters of the two lines.
TEST(AnsiRenderer, HighlightMoveIsWithinTenPercentOfTheLeast) {
  const std::size_t least = std::string("\x1b[9;29H").size() + std::string("\x1b[37;40m").size() +
                            std::string("* 1. Price List").size() +
                            std::string("\x1b[10;29H").size() + std::string("\x1b[30;47m").size() +
                            std::string("* 2. Buy").size();
  for (const auto& [from, to] : {std::pair{1, 2}, std::pair{2, 1}}) {
    AnsiRenderer renderer;
    renderer.Frame(MainScreen(from));
    const std::string frame = renderer.Frame(MainScreen(to));
    std::cout << "highlight " << from << " -> " << to << ": " << frame.size()
              << " bytes, least possible " << least << "\n";
    EXPECT_LE(frame.size() * 10, least * 11);
    EXPECT_EQ(frame.find("\x1b[?2026h"), std::string::npos) << "a small frame is not wrapped";
  }
}

TEST(AnsiRenderer, FirstFrameClearsAndDrawsEverything) {
  AnsiRenderer renderer;
  pc::TextScreen screen = MainScreen(1);
  const std::string first = renderer.Frame(screen);
  EXPECT_EQ(first.rfind("\x1b[?2026h\x1b[0m\x1b[2J\x1b[H\x1b[?25l", 0), 0u);
  EXPECT_EQ(first.substr(first.size() - 8), "\x1b[?2026l");
  // 2000 cells, of which the box characters take three bytes each.
  EXPECT_GT(first.size(), 2000u);

  renderer.Invalidate();
  EXPECT_EQ(renderer.Frame(screen), first);
  renderer.SetRows(25);  // no change: no redraw
  EXPECT_EQ(renderer.Frame(screen), "");
  renderer.SetRows(24);
  EXPECT_NE(renderer.Frame(screen).find("\x1b[2J"), std::string::npos);
}

// One changed cell at 1,1 after a first frame whose last cell had attribute `from`.
TEST(AnsiRenderer, ColoursAreExplicitAndShortest) {
  struct Case {
    std::uint8_t from;
    std::uint8_t to;
    const char* sgr;
  };
  const Case kCases[] = {
      {0x07, 0x04, "\x1b[31;40m"},    // red on black
      {0x07, 0x70, "\x1b[30;47m"},    // black on light grey
      {0x04, 0x07, "\x1b[37;40m"},    // light grey on black
      {0x07, 0x01, "\x1b[34;40m"},    // blue
      {0x07, 0x02, "\x1b[32;40m"},    // green
      {0x07, 0x03, "\x1b[36;40m"},    // cyan
      {0x07, 0x05, "\x1b[35;40m"},    // magenta
      {0x07, 0x06, "\x1b[33;40m"},    // brown
      {0x07, 0x08, "\x1b[90;40m"},    // dark grey
      {0x07, 0x09, "\x1b[94;40m"},    // light blue
      {0x07, 0x0C, "\x1b[91;40m"},    // light red
      {0x07, 0x0E, "\x1b[93;40m"},    // yellow
      {0x07, 0x1F, "\x1b[97;44m"},    // white on blue
      {0x07, 0x60, "\x1b[30;43m"},    // brown background
      {0x07, 0x84, "\x1b[5;31;40m"},  // blinking red
      {0x84, 0x07, "\x1b[0;37;40m"},  // blink off
      {0x84, 0x87, "\x1b[37;40m"},    // still blinking
      {0x84, 0x84, ""},               // same attribute
  };
  for (const Case& c : kCases) {
    pc::TextScreen screen;
    for (int r = 1; r <= pc::kRows; ++r) {
      for (int col = 1; col <= pc::kColumns; ++col) screen.Put(r, col, pc::Cell{' ', c.from});
    }
    AnsiRenderer renderer;
    renderer.Frame(screen);
    screen.Put(1, 1, pc::Cell{'X', c.to});
    EXPECT_EQ(renderer.Frame(screen), std::string("\x1b[H") + c.sgr + "X")
        << int{c.from} << " -> " << int{c.to};
  }
}

// The visible cursor moved from 5,10 to another cell: the shortest sequence.
struct Move {
  int row, column;
  const char* bytes;
};
const Move kMoves[] = {
    {5, 10, ""},          {5, 11, "\x1b[C"},       {5, 14, "\x1b[4C"},      {5, 9, "\x1b[D"},
    {5, 3, "\x1b[3G"},    {5, 1, "\x1b[G"},        {5, 80, "\x1b[80G"},     {5, 81, "\x1b[80G"},
    {6, 1, "\x1b[E"},     {12, 1, "\x1b[7E"},      {9, 1, "\x1b[9H"},       {4, 1, "\x1b[F"},
    {2, 1, "\x1b[2H"},    {6, 10, "\x1b[B"},       {3, 10, "\x1b[2A"},      {1, 1, "\x1b[H"},
    {1, 40, "\x1b[;40H"}, {12, 40, "\x1b[12;40H"}, {25, 80, "\x1b[25;80H"},
};

pc::TextScreen CursorAt(int row, int column) {
  pc::TextScreen screen;
  screen.ShowCursor(true);
  screen.Locate(row, column);
  return screen;
}

TEST(AnsiRenderer, CursorMovesAreShortest) {
  for (const Move& m : kMoves) {
    AnsiRenderer renderer;
    renderer.Frame(CursorAt(5, 10));
    EXPECT_EQ(renderer.Frame(CursorAt(m.row, m.column)), m.bytes) << m.row << "," << m.column;
  }
}

TEST(AnsiRenderer, CursorVisibility) {
  pc::TextScreen screen;
  AnsiRenderer renderer;
  EXPECT_NE(renderer.Frame(screen).find("\x1b[?25l"), std::string::npos);
  screen.ShowCursor(true);
  EXPECT_EQ(renderer.Frame(screen), "\x1b[H\x1b[?25h");
  screen.ShowCursor(false);
  EXPECT_EQ(renderer.Frame(screen), "\x1b[?25l");
  screen.Locate(7, 7);  // a hidden cursor is not placed
  EXPECT_EQ(renderer.Frame(screen), "");
}

// Changed cells in row 5 around unchanged ones: a short gap is rewritten, a long one
// (or one that needs two colour changes) is jumped.
TEST(AnsiRenderer, GapsAreRewrittenOnlyWhenCheaper) {
  struct Case {
    const char* name;
    int second;            // the changed cells are 10 and this one
    pc::Cell gapCell;      // what the unchanged cells between them hold
    const char* expected;  // the frame
  };
  const pc::Cell blank{' ', 0x07};
  const Case kCases[] = {
      {"gap of 1", 12, blank, "\x1b[5;10HX X"},
      {"gap of 3", 14, blank, "\x1b[5;10HX   X"},
      {"gap of 4 costs the same as the jump", 15, blank, "\x1b[5;10HX    X"},
      {"gap of 5", 16, blank, "\x1b[5;10HX\x1b[5CX"},
      {"gap of another colour", 12, pc::Cell{' ', 0x70}, "\x1b[5;10HX\x1b[CX"},
      {"gap of a three-byte character", 12, pc::Cell{196, 0x07}, "\x1b[5;10HX\xe2\x94\x80X"},
  };
  for (const Case& c : kCases) {
    pc::TextScreen screen;
    for (int col = 11; col < c.second; ++col) screen.Put(5, col, c.gapCell);
    AnsiRenderer renderer;
    renderer.Frame(screen);
    screen.Put(5, 10, pc::Cell{'X', 0x07});
    screen.Put(5, c.second, pc::Cell{'X', 0x07});
    EXPECT_EQ(renderer.Frame(screen), c.expected) << c.name;
  }
}

// Changed cells filling rows 5, 6 and part of 7 after a blank first frame: 4 + 80,
// 3 + 80, 3 + n bytes. Up to 200 bytes the frame goes out bare, beyond it wrapped.
TEST(AnsiRenderer, SynchronizedOutputAroundLargeFramesOnly) {
  for (const int n : {30, 31}) {
    pc::TextScreen screen;
    AnsiRenderer renderer;
    renderer.Frame(screen);
    for (int i = 0; i < 160 + n; ++i) screen.Put(5 + i / 80, 1 + i % 80, pc::Cell{'x', 0x07});
    const std::string frame = renderer.Frame(screen);
    const std::string body = "\x1b[5H" + std::string(80, 'x') + "\x1b[E" + std::string(80, 'x') +
                             "\x1b[E" + std::string(static_cast<std::size_t>(n), 'x');
    ASSERT_EQ(body.size(), 170u + static_cast<std::size_t>(n));
    if (body.size() <= AnsiRenderer::kSynchronizeAbove) {
      EXPECT_EQ(frame, body);
    } else {
      EXPECT_EQ(frame, "\x1b[?2026h" + body + "\x1b[?2026l");
    }
  }
}

// Without UTF-8: the box lines in DEC line drawing, ASCII selected again at the end of
// every frame, the first frame selecting ASCII before anything else; no byte above 127.
TEST(AnsiRendererSevenBit, BoxLinesAreDecLineDrawingBetweenAsciiRuns) {
  AnsiRenderer renderer(pc::kRows, kSevenBit);
  pc::TextScreen screen = MainScreen(1);
  const std::string first = renderer.Frame(screen);
  EXPECT_EQ(first.rfind("\x1b[?2026h\x1b[0m\x1b[2J\x1b[H\x1b(B\x1b[?25l", 0), 0u);
  EXPECT_NE(first.find("\x1b(0l" + std::string(28, 'q') + "k\x1b(B"), std::string::npos);
  EXPECT_NE(first.find("\x1b(0x\x1b(B       Lockertrade        \x1b(0x\x1b(B"), std::string::npos);
  EXPECT_TRUE(OnlyOwnEscapes(first, kSevenBit));

  struct Case {
    const char* name;
    std::vector<std::pair<int, pc::Cell>> changes;  // columns of row 5
    const char* expected;
  };
  const pc::Cell line{196, 0x07};
  const pc::Cell x{'X', 0x07};
  const Case kCases[] = {
      {"one line", {{10, line}}, "\x1b[5;10H\x1b(0q\x1b(B"},
      {"a run of lines", {{10, line}, {11, line}, {12, line}}, "\x1b[5;10H\x1b(0qqq\x1b(B"},
      {"a letter between lines",
       {{10, line}, {11, x}, {12, line}},
       "\x1b[5;10H\x1b(0q\x1b(BX\x1b(0q\x1b(B"},
      // Rewriting a line between two letters costs two set choices: jumped instead.
      {"a gap of a line", {{10, x}, {12, x}}, "\x1b[5;10HX\x1b[CX"},
      {"an accented letter", {{10, pc::Cell{130, 0x07}}}, "\x1b[5;10He"},
      {"the full block", {{10, pc::Cell{219, 0x04}}}, "\x1b[5;10H\x1b[7;31;40m "},
  };
  for (const Case& c : kCases) {
    pc::TextScreen s;
    s.Put(5, 11, line);  // what the gap cases jump over
    AnsiRenderer r(pc::kRows, kSevenBit);
    r.Frame(s);
    for (const auto& [column, cell] : c.changes) s.Put(5, column, cell);
    EXPECT_EQ(r.Frame(s), c.expected) << c.name;
  }
}

// The bytes that give the terminal back close every mode a frame may leave open (the
// DEC set too, without UTF-8); the message replaces the drawing, and the frame after
// it draws the screen whole again.
TEST(AnsiRenderer, HandBackAndMessageBytes) {
  for (const OutputMode mode : {OutputMode{}, kSevenBit}) {
    AnsiRenderer renderer(pc::kRows, mode);
    const std::string ascii = mode.utf8 ? "" : "\x1b(B";
    EXPECT_EQ(renderer.HandBackModes(), "\x1b[?2026l\x1b[0m\x1b[?25h" + ascii);
    const pc::TextScreen screen = MainScreen(1);
    renderer.Frame(screen);
    EXPECT_EQ(renderer.Message("too small"),
              "\x1b[?2026l\x1b[0m" + ascii + "\x1b[?25l\x1b[2J\x1b[Htoo small");
    EXPECT_NE(renderer.Frame(screen).find("\x1b[0m\x1b[2J\x1b[H"), std::string::npos);
  }
  EXPECT_EQ(AnsiRenderer::ParkBelow(17), "\x1b[17;1H\r\n");
}

// Without colour: a background other than black is reverse video, a foreground other
// than light grey (or black) bold, the rest plain; blink stays.
TEST(AnsiRendererNoColour, PensAreBoldReverseOrPlain) {
  struct Case {
    std::uint8_t from;
    std::uint8_t to;
    const char* sgr;
  };
  const Case kCases[] = {
      {0x07, 0x04, "\x1b[1m"},    // red on black: bold
      {0x04, 0x07, "\x1b[0m"},    // back to plain
      {0x07, 0x70, "\x1b[7m"},    // black on light grey: reverse
      {0x70, 0x04, "\x1b[0;1m"},  // reverse to bold
      {0x04, 0x0F, ""},           // white is bold too
      {0x07, 0x00, ""},           // black on black is plain
      {0x07, 0x1F, "\x1b[7m"},    // any background: reverse
      {0x07, 0x84, "\x1b[1;5m"},  // blinking red
      {0x84, 0x04, "\x1b[0;1m"},  // blink off
  };
  for (const Case& c : kCases) {
    pc::TextScreen screen;
    for (int r = 1; r <= pc::kRows; ++r) {
      for (int col = 1; col <= pc::kColumns; ++col) screen.Put(r, col, pc::Cell{' ', c.from});
    }
    AnsiRenderer renderer(pc::kRows, kNoColour);
    renderer.Frame(screen);
    screen.Put(1, 1, pc::Cell{'X', c.to});
    EXPECT_EQ(renderer.Frame(screen), std::string("\x1b[H") + c.sgr + "X")
        << int{c.from} << " -> " << int{c.to};
  }
  // A reverse-video run is never erased to the end of its row: erased cells are plain.
  pc::TextScreen screen;
  AnsiRenderer renderer(pc::kRows, kNoColour);
  renderer.Frame(screen);
  for (int col = 30; col <= pc::kColumns; ++col) screen.Put(6, col, pc::Cell{' ', 0x70});
  const std::string frame = renderer.Frame(screen);
  EXPECT_EQ(frame.find("\x1b[K"), std::string::npos);
  EXPECT_NE(frame.find("\x1b[7m" + std::string(51, ' ')), std::string::npos);
  // Cells that differ only in colours the mode does not show need no bytes.
  screen.Put(6, 30, pc::Cell{' ', 0x10});
  EXPECT_EQ(renderer.Frame(screen), "");
}

using testing::VtermScreen;

constexpr int kAnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The character the emulator shows for a byte of the DEC Special Graphics set.
char32_t EmulatorsLineDrawing(char byte) {
  VtermScreen vt(1, 2);
  vt.Feed(std::string("\x1b(0") + byte + "\x1b(B");
  return vt.At(1, 1).character;
}

// What a terminal in this mode shows for the cell: character, palette colours (-1 for
// the default), bold and reverse video.
struct Expected {
  char32_t character;
  int foreground;
  int background;
  bool bold;
  bool reverse;
};

Expected ExpectedLook(pc::Cell cell, OutputMode mode) {
  Expected e{pc::Cp437ToUnicode(cell.code), -1, -1, false, false};
  if (!mode.utf8) {
    const SevenBitGlyph glyph = SevenBitGlyphOf(cell.code);
    e.character =
        glyph.graphics ? EmulatorsLineDrawing(glyph.byte) : static_cast<char32_t>(glyph.byte);
    e.reverse = glyph.reverse;
  }
  if (mode.colour) {
    e.foreground = kAnsiOf[cell.Foreground() & 7] + (cell.Foreground() >= 8 ? 8 : 0);
    e.background = kAnsiOf[cell.Background()];
  } else if (cell.Background() != 0) {
    e.reverse = !e.reverse;
  } else {
    e.bold = (cell.Foreground() & 0x0F) != 7 && (cell.Foreground() & 0x0F) != 0;
  }
  return e;
}

// Whether the emulator shows the model's first `rows` rows exactly, and nothing at all
// outside the 80 x rows area.
::testing::AssertionResult Shows(const VtermScreen& vt, const pc::TextScreen& model, int rows,
                                 int vtRows, int vtColumns, OutputMode mode = {}) {
  for (int r = 1; r <= vtRows; ++r) {
    for (int c = 1; c <= vtColumns; ++c) {
      const VtermScreen::Look look = vt.At(r, c);
      if (r > rows || c > pc::kColumns) {
        if (look.character != 0) {
          return ::testing::AssertionFailure() << "written outside the screen at " << r << "," << c;
        }
        continue;
      }
      const pc::Cell cell = model.At(r, c);
      const Expected e = ExpectedLook(cell, mode);
      const char32_t glyph = look.character == 0 ? U' ' : look.character;  // erased: blank
      if (glyph != e.character || look.foreground != e.foreground ||
          look.background != e.background || look.blink != cell.Blink() || look.bold != e.bold ||
          look.reverse != e.reverse || look.otherAttributes) {
        return ::testing::AssertionFailure()
               << "cell " << r << "," << c << ": shows U+" << std::hex
               << static_cast<std::uint32_t>(look.character) << std::dec << " fg "
               << look.foreground << " bg " << look.background << " blink " << look.blink
               << ", model code " << int{cell.code} << " attribute " << int{cell.attribute};
      }
    }
  }
  if (vt.CursorVisible() != model.CursorVisible()) {
    return ::testing::AssertionFailure() << "cursor visibility " << vt.CursorVisible();
  }
  if (model.CursorVisible()) {
    const int row = std::min(model.CursorRow(), rows);
    const int column = std::min(model.CursorColumn(), pc::kColumns);
    if (vt.CursorRow() != row || vt.CursorColumn() != column) {
      return ::testing::AssertionFailure()
             << "cursor at " << vt.CursorRow() << "," << vt.CursorColumn() << ", model " << row
             << "," << column;
    }
  }
  if (vt.Unrecognised() != 0) return ::testing::AssertionFailure() << "unrecognised sequences";
  return ::testing::AssertionSuccess();
}

constexpr OutputMode kNoBackgroundErase{true, true, false};
constexpr OutputMode kModes[] = {OutputMode{},        kSevenBit,          kNoColour,
                                 kSevenBitNoColour,   kNoBackgroundErase, {false, true, false},
                                 {true, false, false}};

std::string Named(OutputMode mode) {
  return std::string(mode.utf8 ? "UTF-8" : "7-bit") + (mode.colour ? ", colour" : ", no colour") +
         (mode.backgroundErase ? "" : ", no background erase");
}

TEST(AnsiRendererOnEmulator, EveryCodeShowsAsItsCharacter) {
  pc::TextScreen screen;
  for (int i = 0; i < pc::kRows * pc::kColumns; ++i) {
    screen.Put(
        1 + i / 80, 1 + i % 80,
        pc::Cell{static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>(i / 256 * 3)});
  }
  for (const OutputMode mode : kModes) {
    SCOPED_TRACE(Named(mode));
    AnsiRenderer renderer(pc::kRows, mode);
    const std::string frame = renderer.Frame(screen);
    EXPECT_TRUE(OnlyOwnEscapes(frame, mode));
    VtermScreen vt(25, 80, mode.backgroundErase);
    vt.Feed(frame);
    EXPECT_TRUE(Shows(vt, screen, 25, 25, 80, mode));
    EXPECT_EQ(vt.At(1, 1).character, U' ');                           // code 0
    EXPECT_EQ(vt.At(1, 2).character, mode.utf8 ? U'\u263A' : U'o');   // code 1
    EXPECT_EQ(vt.At(2, 48).character, mode.utf8 ? U'\u2302' : U'^');  // code 127
    EXPECT_EQ(vt.At(3, 20).character, U'\u2502');                     // code 179, either way
  }
}

TEST(AnsiRendererOnEmulator, CursorMovesLandOnTheModelsCell) {
  for (const Move& m : kMoves) {
    AnsiRenderer renderer;
    VtermScreen vt(25, 80);
    vt.Feed(renderer.Frame(CursorAt(5, 10)));
    const pc::TextScreen moved = CursorAt(m.row, m.column);
    vt.Feed(renderer.Frame(moved));
    EXPECT_TRUE(Shows(vt, moved, 25, 25, 80)) << m.row << "," << m.column;
  }
}

TEST(AnsiRendererOnEmulator, HighlightMoveShowsTheNewScreen) {
  for (const OutputMode mode : kModes) {
    SCOPED_TRACE(Named(mode));
    AnsiRenderer renderer(pc::kRows, mode);
    VtermScreen vt(25, 80, mode.backgroundErase);
    vt.Feed(renderer.Frame(MainScreen(1)));
    EXPECT_TRUE(Shows(vt, MainScreen(1), 25, 25, 80, mode));
    for (int line = 2; line <= 8; ++line) {
      vt.Feed(renderer.Frame(MainScreen(line)));
      EXPECT_TRUE(Shows(vt, MainScreen(line), 25, 25, 80, mode)) << "line " << line;
    }
  }
}

TEST(AnsiRendererOnEmulator, TwentyFourRowsLeaveRowTwentyFiveAlone) {
  pc::TextScreen screen = MainScreen(1);
  screen.Put(25, 1, pc::Cell{'F', 0x07});
  AnsiRenderer renderer(24);
  VtermScreen vt(25, 80);
  vt.Feed(renderer.Frame(screen));
  EXPECT_TRUE(Shows(vt, screen, 24, 25, 80));
  screen.Put(25, 2, pc::Cell{'G', 0x70});
  EXPECT_EQ(renderer.Frame(screen), "");
  renderer.SetRows(25);
  vt.Feed(renderer.Frame(screen));
  EXPECT_TRUE(Shows(vt, screen, 25, 25, 80));
}

pc::Cell RandomCell(std::mt19937& random) {
  return pc::Cell{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random())};
}

// One random change of the kinds the game makes, and some it never makes.
void Mutate(pc::TextScreen& s, AnsiRenderer& renderer, std::mt19937& random) {
  const auto pick = [&random](int n) {
    return static_cast<int>(random() % static_cast<unsigned>(n));
  };
  switch (pick(9)) {
    case 0:
      for (int n = 1 + pick(5); n > 0; --n) s.Put(1 + pick(25), 1 + pick(80), RandomCell(random));
      break;
    case 1:
      s.SetColor(pick(32), pick(8));
      s.Locate(1 + pick(24), 1 + pick(80));
      for (int n = 1 + pick(120); n > 0; --n) s.PutCharacter(static_cast<std::uint8_t>(random()));
      break;
    case 2:
      s.SetColor(pick(32), pick(8));
      s.Clear();
      break;
    case 3:
      s.ShowCursor(pick(2) == 0);
      s.Locate(1 + pick(25), 1 + pick(81));
      break;
    case 4: {  // every k-th cell of a row, in the colour of the row or another
      const int row = 1 + pick(25);
      const int k = 2 + pick(6);
      const bool same = pick(2) == 0;
      for (int c = 1 + pick(k); c <= 80; c += k) {
        const pc::Cell old = s.At(row, c);
        s.Put(row, c,
              pc::Cell{static_cast<std::uint8_t>('a' + pick(26)),
                       same ? old.attribute : static_cast<std::uint8_t>(random())});
      }
      break;
    }
    case 5:
      s.ScrollUp();
      break;
    case 6:
      renderer.Invalidate();
      break;
    case 7:
      s.Put(25, 1 + pick(80), RandomCell(random));
      break;
    default: {  // two lines swap their colours, as a highlight that moves
      const int row = 1 + pick(24);
      const int column = 1 + pick(60);
      for (int c = column; c < column + 20; ++c) {
        const pc::Cell upper = s.At(row, c);
        const pc::Cell lower = s.At(row + 1, c);
        s.Put(row, c, pc::Cell{upper.code, lower.attribute});
        s.Put(row + 1, c, pc::Cell{lower.code, upper.attribute});
      }
      break;
    }
  }
}

TEST(AnsiRendererOnEmulator, RandomScreensAndChangesShowExactlyTheModel) {
  struct Terminal {
    int rows;  // the renderer's rows
    int vtRows;
    int vtColumns;
  };
  const Terminal kTerminals[] = {{25, 25, 80}, {24, 24, 80}, {25, 30, 100}, {24, 25, 81}};
  for (const OutputMode mode : kModes) {
    SCOPED_TRACE(Named(mode));
    for (const Terminal& t : kTerminals) {
      const bool first = mode.utf8 && mode.colour && mode.backgroundErase;
      for (unsigned seed = 1; seed <= (first ? 40u : 10u); ++seed) {
        std::mt19937 random(seed);
        pc::TextScreen screen;
        for (int r = 1; r <= pc::kRows; ++r) {
          for (int c = 1; c <= pc::kColumns; ++c) screen.Put(r, c, RandomCell(random));
        }
        AnsiRenderer renderer(t.rows, mode);
        VtermScreen vt(t.vtRows, t.vtColumns, mode.backgroundErase);
        for (int step = 0; step < 25; ++step) {
          const std::string frame = renderer.Frame(screen);
          ASSERT_TRUE(OnlyOwnEscapes(frame, mode)) << "seed " << seed << " step " << step;
          vt.Feed(frame);
          ASSERT_TRUE(Shows(vt, screen, t.rows, t.vtRows, t.vtColumns, mode))
              << t.vtRows << "x" << t.vtColumns << " seed " << seed << " step " << step;
          ASSERT_EQ(renderer.Frame(screen), "");
          Mutate(screen, renderer, random);
        }
      }
    }
  }
}

// A terminal without background erase fills an erase with its default colours: the
// frames made for it never erase in a colour, the ones made for a terminal with it do,
// and there show default colours where the model has black (the fault such a terminal
// showed before). Without colour the erase is the default colours either way.
TEST(AnsiRendererOnEmulator, WithoutBackgroundEraseColouredBlanksAreWritten) {
  pc::TextScreen screen = MainScreen(1);
  pc::TextScreen next = screen;
  next.SetColor(7, 0);
  next.Clear();
  for (int c = 1; c <= 12; ++c) next.Put(5, c, pc::Cell{'x', 0x4F});
  struct Case {
    OutputMode mode;
    bool erases;  // the frame of `next` holds CSI K
    bool shownOnNoBce;
  };
  const Case kCases[] = {
      {OutputMode{}, true, false},
      {kNoBackgroundErase, false, true},
      {{true, false, false}, true, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(Named(c.mode));
    AnsiRenderer renderer(pc::kRows, c.mode);
    VtermScreen noBce(25, 80, false);
    noBce.Feed(renderer.Frame(screen));
    const std::string frame = renderer.Frame(next);
    EXPECT_EQ(frame.find("\x1b[K") != std::string::npos, c.erases);
    noBce.Feed(frame);
    EXPECT_EQ(static_cast<bool>(Shows(noBce, next, 25, 25, 80, c.mode)), c.shownOnNoBce);
  }
}

// What the terminal's lack of background erase costs: the bytes of a highlight move,
// of the main screen drawn over another screen, of an unchanged frame.
TEST(AnsiRenderer, FrameBytesWithAndWithoutBackgroundErase) {
  pc::TextScreen other;
  other.SetColor(7, 0);
  other.Clear();
  for (int r = 1; r <= 24; ++r) other.Put(r, 1, pc::Cell{'#', 0x07});
  for (const OutputMode mode : {OutputMode{}, kNoBackgroundErase}) {
    AnsiRenderer renderer(pc::kRows, mode);
    renderer.Frame(MainScreen(1));
    const std::size_t move = renderer.Frame(MainScreen(2)).size();
    const std::size_t unchanged = renderer.Frame(MainScreen(2)).size();
    renderer.Frame(other);
    const std::size_t main = renderer.Frame(MainScreen(1)).size();
    std::cout << Named(mode) << ": highlight move " << move << " B, unchanged " << unchanged
              << " B, main screen over another " << main << " B\n";
    EXPECT_EQ(unchanged, 0u);
    if (mode.backgroundErase) {
      EXPECT_EQ(move, 46u);
    } else {
      EXPECT_LE(move, 60u);  // the menu lines' blanks are the default black either way
    }
  }
}

}  // namespace
}  // namespace lt::terminal

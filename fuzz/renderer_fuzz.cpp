// Fuzz target of the renderer: arbitrary changes to a text screen (any code, any
// attribute, the output operations, cursor moves and visibility) with frames in
// between. Every frame is played on a terminal emulator, which must then show the
// screen exactly; a frame holds no control byte outside its own escape sequences, and
// a second frame of an unchanged screen is empty.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pc/code_page_437.hpp"
#include "pc/text_screen.hpp"
#include "support/vterm_screen.hpp"
#include "terminal/ansi/ansi_renderer.hpp"

namespace {

namespace pc = lt::pc;

using lt::testing::VtermScreen;
using pc::Cell;

// PC colour order (black, blue, green, cyan, red, magenta, brown, light grey) to the
// ANSI palette's.
constexpr int kAnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};

[[noreturn]] void Fail(const char* what, int row = 0, int column = 0) {
  std::fprintf(stderr, "renderer invariant broken: %s (row %d, column %d)\n", what, row, column);
  std::abort();
}

// Control bytes only as the ESC of a CSI sequence (parameters, intermediates, final
// byte); the rest valid UTF-8 with no C1 control and no DEL.
void CheckBytes(std::string_view out) {
  std::size_t i = 0;
  while (i < out.size()) {
    const auto b = static_cast<std::uint8_t>(out[i]);
    if (b == 0x1B) {
      if (i + 1 >= out.size() || out[i + 1] != '[') Fail("an ESC that starts no CSI sequence");
      i += 2;
      while (i < out.size() && static_cast<std::uint8_t>(out[i]) >= 0x20 &&
             static_cast<std::uint8_t>(out[i]) <= 0x3F) {
        ++i;
      }
      if (i >= out.size() || static_cast<std::uint8_t>(out[i]) < 0x40 ||
          static_cast<std::uint8_t>(out[i]) > 0x7E) {
        Fail("an unfinished CSI sequence");
      }
      ++i;
      continue;
    }
    if (b < 0x20 || b == 0x7F) Fail("a control byte in the frame");
    if (b < 0x80) {
      ++i;
      continue;
    }
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 ? 1 : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= out.size()) {
      Fail("broken UTF-8 in the frame");
    }
    char32_t cp = b & (extra == 1 ? 0x1Fu : extra == 2 ? 0x0Fu : 0x07u);
    for (int k = 1; k <= extra; ++k) {
      const auto c = static_cast<std::uint8_t>(out[i + static_cast<std::size_t>(k)]);
      if ((c & 0xC0) != 0x80) Fail("broken UTF-8 in the frame");
      cp = (cp << 6) | (c & 0x3Fu);
    }
    if (cp >= 0x80 && cp <= 0x9F) Fail("a C1 control in the frame");
    i += 1 + static_cast<std::size_t>(extra);
  }
}

// The emulator shows the first `rows` rows of the model: glyphs, colours, blink, and the
// cursor where the model has it (column 81 shown in column 80).
void CheckShown(const VtermScreen& vt, const pc::TextScreen& model, int rows) {
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= pc::kColumns; ++c) {
      const VtermScreen::Look look = vt.At(r, c);
      const Cell cell = model.At(r, c);
      const char32_t glyph = look.character == 0 ? U' ' : look.character;
      if (glyph != pc::Cp437ToUnicode(cell.code)) Fail("another character shown", r, c);
      const int fg = kAnsiOf[cell.Foreground() & 7] + (cell.Foreground() >= 8 ? 8 : 0);
      if (look.foreground != fg) Fail("another foreground shown", r, c);
      if (look.background != kAnsiOf[cell.Background()]) Fail("another background shown", r, c);
      if (look.blink != cell.Blink()) Fail("blink shown differently", r, c);
      if (look.otherAttributes || look.bold || look.reverse) {
        Fail("an attribute the model does not have", r, c);
      }
    }
  }
  if (vt.CursorVisible() != model.CursorVisible()) Fail("cursor visibility differs");
  if (model.CursorVisible()) {
    const int row = model.CursorRow() < rows ? model.CursorRow() : rows;
    const int column = model.CursorColumn() < pc::kColumns ? model.CursorColumn() : pc::kColumns;
    if (vt.CursorRow() != row || vt.CursorColumn() != column) {
      Fail("the cursor stands elsewhere", vt.CursorRow(), vt.CursorColumn());
    }
  }
  if (vt.Unrecognised() != 0) Fail("a sequence the emulator does not know");
}

// Reads the input's bytes one at a time; zeros once it has run out.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool More() const { return at_ < size_; }
  std::uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

class Session {
 public:
  Session(int rows, bool backgroundErase)
      : rows_(rows),
        renderer_(rows, lt::terminal::OutputMode{true, true, backgroundErase}),
        vt_(rows, pc::kColumns, backgroundErase) {}

  // Frames one input may ask for before its last; each is checked cell by cell.
  static constexpr int kMaxFrames = 12;

  void Frame() {
    ++frames_;
    const std::string out = renderer_.Frame(screen_);
    CheckBytes(out);
    vt_.Feed(out);
    CheckShown(vt_, screen_, rows_);
    if (!renderer_.Frame(screen_).empty()) Fail("a frame of an unchanged screen is not empty");
  }

  // One change of the screen, chosen by the next byte.
  void Change(Reader& in) {
    const std::uint8_t op = in.Next();
    switch (op % 12) {
      case 0:
      case 1: {
        const int row = 1 + in.Next() % pc::kRows;
        const int column = 1 + in.Next() % pc::kColumns;
        const std::uint8_t code = in.Next();
        screen_.Put(row, column, Cell{code, in.Next()});
        break;
      }
      case 2:
      case 3:
        for (int n = 1 + in.Next() % 100; n > 0; --n) screen_.PutCharacter(in.Next());
        break;
      case 4:
        screen_.EndLine();
        break;
      case 5:
        screen_.Clear();
        break;
      case 6: {
        const int row = 1 + in.Next() % pc::kRows;
        screen_.Locate(row, 1 + in.Next() % pc::kColumns);
        break;
      }
      case 7: {
        const int foreground = in.Next() % 32;
        screen_.SetColor(foreground, in.Next() % 16);
        break;
      }
      case 8:
        screen_.ShowCursor((in.Next() & 1) != 0);
        break;
      case 9:
        screen_.ScrollUp();
        break;
      case 10:
        renderer_.Invalidate();
        break;
      default:
        if (frames_ < kMaxFrames) Frame();
        break;
    }
  }

 private:
  int rows_;
  pc::TextScreen screen_;
  lt::terminal::AnsiRenderer renderer_;
  VtermScreen vt_;
  int frames_ = 0;
};

}  // namespace

// Input: the first byte chooses a terminal of 24 or 25 rows (bit 0) and one whose erase
// fills with the colours selected or with its default ones (bit 1, set: default); then
// changes, each chosen by one byte with its arguments in the bytes after it. A frame
// follows the last change.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  const std::uint8_t terminal = in.Next();
  Session session((terminal & 1) != 0 ? pc::kRows : pc::kRows - 1, (terminal & 2) == 0);
  while (in.More()) session.Change(in);
  session.Frame();
  return 0;
}

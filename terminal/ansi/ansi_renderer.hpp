// The screen model to terminal bytes: keeps what the terminal shows and makes every
// escape string the terminal is sent. For each frame, the bytes that turn what it shows
// into what the model holds (changed cells, cursor position and visibility), with
// explicit colours on every change; the hand-back's modes and parking; the message that
// replaces the drawing. Pure: the output mode (UTF-8 or 7-bit, colour or none) comes in
// as a value, and the caller writes the bytes with one write.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "pc/text_screen.hpp"

namespace lt::terminal {

// How the terminal is written to. Without UTF-8 every byte is below 128: the box
// lines are drawn with the DEC Special Graphics set (each frame that selects it
// selects ASCII again before it ends), the full block as a space in reverse video,
// the other characters above 127 as ASCII stand-ins. Without colour a cell on a
// background other than black is drawn in reverse video, one in a colour other than
// light grey in bold, the rest plain. Without background erase the terminal fills an
// erase with its default colours, not the ones selected (GNU screen by default): the
// rest of a row in a colour is then written cell by cell.
struct OutputMode {
  bool utf8 = true;
  bool colour = true;
  bool backgroundErase = true;
};

// Frames use cursor placement (CUP, CHA, CUF, CUB, CNL, CPL, the shortest that
// fits), SGR with both colours explicit, ED for the first frame, DECTCEM for the
// cursor and DEC mode 2026 around large frames. No frame relies on the terminal's
// line wrap, so a terminal wider than 80 columns shows the screen at its top left.
// While the cursor is hidden it is left where the last write put it.
class AnsiRenderer {
 public:
  // Frames longer than this are wrapped in synchronized output.
  static constexpr std::size_t kSynchronizeAbove = 200;

  // rows: how many rows of the model the terminal shows (24 or 25).
  explicit AnsiRenderer(int rows = pc::kRows, OutputMode mode = {}) : rows_(rows), mode_(mode) {}

  // The bytes of the next frame; empty when nothing changed. The first frame after
  // construction or Invalidate clears the terminal and assumes nothing about it.
  std::string Frame(const pc::TextScreen& screen);

  // Forget what the terminal shows: the next frame redraws it whole.
  void Invalidate();

  // The bytes that undo every mode a whole frame may have left on (synchronized output,
  // colours, the hidden cursor, the DEC Special Graphics set). They close no sequence
  // a frame cut short left open: the raw mode's hand-back does that where one may be.
  std::string HandBackModes() const;
  // The cursor parked at the start of the line below `row`, scrolling when that is
  // the terminal's last row.
  static std::string ParkBelow(int row);
  // The whole terminal given to a text instead of the drawing: modes closed, cleared,
  // the text from the top left. The next frame redraws the screen whole.
  std::string Message(std::string_view text);
  void SetRows(int rows);

 private:
  void DrawRow(const pc::TextScreen& screen, int row, bool whole, std::string& out);
  bool GapIsCheaper(const pc::TextScreen& screen, int row, int column) const;
  int BlankTail(const pc::TextScreen& screen, int row) const;
  bool EraseIsCheaper(const pc::TextScreen& screen, int row, int column) const;
  void EraseToEnd(const pc::TextScreen& screen, int row, int column, std::string& out);
  void Write(std::string& out, int row, int column, pc::Cell cell);
  void MoveTo(std::string& out, int row, int column);
  std::string Move(int row, int column) const;

  // What a cell shows: its character's bytes, whether they are of the DEC Special
  // Graphics set, and the pen (the SGR state) they are drawn with.
  struct Look {
    char32_t character = ' ';  // a code point; without UTF-8 a byte below 128
    bool graphics = false;
    int pen = 0;

    bool operator==(const Look&) const = default;
  };
  Look LookOf(pc::Cell cell) const;
  bool LooksSame(pc::Cell a, pc::Cell b) const;
  bool RowLooksSame(const pc::TextScreen& screen, int row) const;
  int PenOf(int attribute, bool reverse) const;
  std::string Sgr(int from, int to) const;
  std::size_t GlyphCost(const Look& look, bool graphics) const;

  int rows_;
  OutputMode mode_;
  bool valid_ = false;
  pc::TextScreen shown_;
  int shownRow_ = 0;     // where the terminal's cursor is; column 81 is the
  int shownColumn_ = 0;  // pending wrap after a write in column 80
  bool shownCursor_ = false;
  int pen_ = -1;           // the pen last selected on the terminal
  bool graphics_ = false;  // the DEC Special Graphics set is selected
};

}  // namespace lt::terminal

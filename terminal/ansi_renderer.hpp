// The screen model to terminal bytes: keeps what the terminal shows and, for each
// frame, produces the bytes that turn that into what the model holds (changed
// cells, cursor position and visibility), with explicit colours on every change.
// Pure: the caller writes the bytes with one write.
#pragma once

#include <cstddef>
#include <string>

#include "pc/text_screen.hpp"

namespace lt::terminal {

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
  explicit AnsiRenderer(int rows = pc::kRows) : rows_(rows) {}

  // The bytes of the next frame; empty when nothing changed. The first frame after
  // construction or Invalidate clears the terminal and assumes nothing about it.
  std::string Frame(const pc::TextScreen& screen);

  // Forget what the terminal shows: the next frame redraws it whole.
  void Invalidate();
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

  int rows_;
  bool valid_ = false;
  pc::TextScreen shown_;
  int shownRow_ = 0;     // where the terminal's cursor is; column 81 is the
  int shownColumn_ = 0;  // pending wrap after a write in column 80
  bool shownCursor_ = false;
  int attribute_ = -1;  // the attribute last selected on the terminal
};

}  // namespace lt::terminal

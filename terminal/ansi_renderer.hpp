// The screen model to terminal bytes: keeps what the terminal shows and, for each
// frame, produces the bytes that turn that into what the model holds (changed
// cells, cursor position and visibility), with explicit colours on every change.
// Pure: the caller writes the bytes with one write.
#pragma once

#include <string>

#include "console/text_screen.hpp"

namespace lt::terminal {

class AnsiRenderer {
 public:
  // rows: how many rows of the model the terminal shows (24 or 25).
  explicit AnsiRenderer(int rows = console::kRows) : rows_(rows) {}

  // The bytes of the next frame; empty when nothing changed. The first frame after
  // construction or Invalidate clears the terminal and assumes nothing about it.
  std::string Frame(const console::TextScreen& screen);

  // Forget what the terminal shows: the next frame redraws it whole.
  void Invalidate();
  void SetRows(int rows);

 private:
  int rows_;
  bool valid_ = false;
  console::TextScreen shown_;
  int shownRow_ = 0;
  int shownColumn_ = 0;
  bool shownCursor_ = false;
  int attribute_ = -1;  // the attribute last selected on the terminal
};

}  // namespace lt::terminal

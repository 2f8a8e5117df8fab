// A real terminal emulator for tests: libvterm behind a small interface. Bytes go
// in; the cells (character, palette colours, blink, bold, reverse video), the cursor
// and its visibility come out. Without background erase it models a terminal whose
// erases (ED, EL, ECH) and scrolled-in lines take the default colours and no
// attributes, whatever the pen, as GNU screen does by default.
#pragma once

#include <string>
#include <string_view>

struct VTerm;

namespace lt::testing {

class VtermScreen {
 public:
  struct Look {
    char32_t character = 0;  // 0 for a cell that holds nothing (erased, never written)
    int foreground = -1;     // palette index 0..15, or -1 for the terminal's default
    int background = -1;
    bool blink = false;
    bool bold = false;
    bool reverse = false;
    bool otherAttributes = false;  // underline, italic or strike
  };

  VtermScreen(int rows, int columns, bool backgroundErase = true);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void Feed(std::string_view bytes);

  // Rows and columns are 1-based.
  Look At(int row, int column) const;
  int CursorRow() const;
  int CursorColumn() const;
  bool CursorVisible() const { return cursorVisible_; }
  // Control bytes and sequences the emulator did not understand.
  int Unrecognised() const { return unrecognised_; }

 private:
  friend struct VtermHooks;

  void FeedInDefaultRendition(std::string_view sequence);
  bool OnLastRow() const;

  VTerm* vt_ = nullptr;
  bool backgroundErase_ = true;
  std::string held_;  // an escape sequence not yet complete, without background erase
  bool cursorVisible_ = true;
  int unrecognised_ = 0;
};

}  // namespace lt::testing

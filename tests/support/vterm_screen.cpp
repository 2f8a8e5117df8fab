// libvterm set up as a UTF-8 terminal with a screen, with hooks that record the
// cursor's visibility and every sequence the emulator did not understand.
#include "support/vterm_screen.hpp"

#include <vterm.h>

namespace lt::testing {

struct VtermHooks {
  static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) {
      static_cast<VtermScreen*>(user)->cursorVisible_ = value->boolean != 0;
    }
    return 1;
  }
  static int Control(unsigned char /*control*/, void* user) { return Count(user); }
  static int Csi(const char* /*leader*/, const long /*args*/[], int /*argcount*/,
                 const char* /*intermed*/, char /*command*/, void* user) {
    return Count(user);
  }
  static int Count(void* user) {
    ++static_cast<VtermScreen*>(user)->unrecognised_;
    return 1;
  }
};

namespace {

int PaletteIndex(const VTermColor& color, bool isDefault) {
  if (isDefault || !VTERM_COLOR_IS_INDEXED(&color)) return -1;
  return color.indexed.idx;
}

const VTermScreenCallbacks kScreenHooks = {nullptr, nullptr, nullptr, VtermHooks::SetTermProp,
                                           nullptr, nullptr, nullptr, nullptr};
const VTermParserCallbacks kFallbacks = {
    nullptr, VtermHooks::Control, nullptr, VtermHooks::Csi, nullptr, nullptr, nullptr};

}  // namespace

VtermScreen::VtermScreen(int rows, int columns) : vt_(vterm_new(rows, columns)) {
  vterm_set_utf8(vt_, 1);
  VTermScreen* screen = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen, &kScreenHooks, this);
  vterm_screen_set_unrecognised_fallbacks(screen, &kFallbacks, this);
  vterm_screen_reset(screen, 1);
}

VtermScreen::~VtermScreen() { vterm_free(vt_); }

void VtermScreen::Feed(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(vterm_obtain_screen(vt_));
}

VtermScreen::Look VtermScreen::At(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(vterm_obtain_screen(vt_), VTermPos{row - 1, column - 1}, &cell);
  Look look;
  look.character = cell.chars[0];
  look.foreground = PaletteIndex(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
  look.background = PaletteIndex(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
  look.blink = cell.attrs.blink != 0;
  look.bold = cell.attrs.bold != 0;
  look.reverse = cell.attrs.reverse != 0;
  look.otherAttributes = cell.attrs.underline || cell.attrs.italic || cell.attrs.strike;
  return look;
}

int VtermScreen::CursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int VtermScreen::CursorColumn() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

}  // namespace lt::testing

// libvterm set up as a UTF-8 terminal with a screen, with hooks that record the
// cursor's visibility and every sequence the emulator did not understand. Without
// background erase, erases and scrolled-in lines are fed to it with the pen reset
// around them.
#include "support/vterm_screen.hpp"

#include <vterm.h>

#include <string>

namespace lt::testing {

// Plain functions for libvterm's C callbacks; the user pointer is the VtermScreen that was
// registered along with them.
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

// Gives -1 for the default colour and also for a direct RGB colour, so only palette colours yield
// an index. The caller decides about the default, since foreground and background are tested by
// different macros.
int PaletteIndex(const VTermColor& color, bool isDefault) {
  if (isDefault || !VTERM_COLOR_IS_INDEXED(&color)) return -1;
  return color.indexed.idx;
}

const VTermScreenCallbacks kScreenHooks = {nullptr, nullptr, nullptr, VtermHooks::SetTermProp,
                                           nullptr, nullptr, nullptr, nullptr};
// The slots go by position: only control characters and CSI sequences are counted, and the null
// ones add nothing to the count.
const VTermParserCallbacks kFallbacks = {
    nullptr, VtermHooks::Control, nullptr, VtermHooks::Csi, nullptr, nullptr, nullptr};

}  // namespace

VtermScreen::VtermScreen(int rows, int columns, bool backgroundErase)
    : vt_(vterm_new(rows, columns)), backgroundErase_(backgroundErase) {
  vterm_set_utf8(vt_, 1);
  VTermScreen* screen = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen, &kScreenHooks, this);
  vterm_screen_set_unrecognised_fallbacks(screen, &kFallbacks, this);
  // The reset comes after the hooks are registered, so the cursor visibility it sets reaches
  // SetTermProp.
  vterm_screen_reset(screen, 1);
}

VtermScreen::~VtermScreen() { vterm_free(vt_); }

// Without background erase the bytes are cut into sequences: an erase, and a line
// feed or index on the last row (which scrolls a blank line in), are fed with the pen
// reset around them; everything else goes in as it came.
void VtermScreen::Feed(std::string_view bytes) {
  // Ordinary bytes gather here and must go in before anything fed separately, or the output would
  // be reordered and the cursor row read too early.
  std::string plain;
  const auto flush = [&] {
    vterm_input_write(vt_, plain.data(), plain.size());
    plain.clear();
  };
  // With background erase the loop runs over nothing and the bytes go in whole below.
  for (const char byte : backgroundErase_ ? std::string_view{} : bytes) {
    if (held_.empty()) {
      if (byte == '\x1b') {
        flush();
        held_ = byte;
      } else if (byte == '\n' || byte == '\v' || byte == '\f') {
        flush();
        if (OnLastRow()) {
          FeedInDefaultRendition(std::string(1, byte));
        } else {
          vterm_input_write(vt_, &byte, 1);
        }
      } else {
        plain += byte;
      }
      continue;
    }
    // The held bytes outlive the call, so a sequence split between two Feed calls is still
    // recognised as one.
    held_ += byte;
    const bool csi = held_.size() > 2 && held_[1] == '[';
    if (held_.size() == 2 && byte == '[') continue;
    // A CSI sequence ends at a byte from 0x40 to 0x7E: in ESC [ 2 J the 2 (0x32) goes on and the J
    // (0x4A) ends it. The [ is itself in that range, hence the separate test above. At 64 bytes an
    // unfinished sequence is passed on as it stands, which bounds the buffer.
    if (csi && !(byte >= 0x40 && byte <= 0x7E) && held_.size() < 64) continue;
    const char final = held_.back();
    const bool erase = csi && (final == 'J' || final == 'K' || final == 'X');
    // ESC D and ESC E move down a line like a line feed. The cursor row is current here because
    // the ESC flushed the text before it.
    const bool index = !csi && (final == 'D' || final == 'E') && OnLastRow();
    if (erase || index) {
      FeedInDefaultRendition(held_);
    } else {
      vterm_input_write(vt_, held_.data(), held_.size());
    }
    held_.clear();
  }
  if (backgroundErase_) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
  } else {
    // Feeds the text left after the last sequence; an unfinished sequence stays held for the next
    // call.
    flush();
  }
  vterm_screen_flush_damage(vterm_obtain_screen(vt_));
}

bool VtermScreen::OnLastRow() const {
  int rows = 0;
  int columns = 0;
  vterm_get_size(vt_, &rows, &columns);
  return CursorRow() == rows;
}

namespace {

// Adds the SGR parameters that select a colour again. As foreground, index 3 gives 33, index 12
// gives 30 + 60 + 12 - 8 = 94, and index 200 gives 38;5;200; backgrounds are 10 higher in the
// leading number. A default colour adds nothing, since the leading 0 has already restored it.
void AppendColour(std::string& sgr, const VTermColor& colour, bool background) {
  const bool isDefault =
      background ? VTERM_COLOR_IS_DEFAULT_BG(&colour) : VTERM_COLOR_IS_DEFAULT_FG(&colour);
  if (isDefault) return;
  const int base = background ? 40 : 30;
  if (VTERM_COLOR_IS_INDEXED(&colour)) {
    const int index = colour.indexed.idx;
    if (index < 8) {
      sgr += ";" + std::to_string(base + index);
    } else if (index < 16) {
      sgr += ";" + std::to_string(base + 60 + index - 8);
    } else {
      sgr += ";" + std::to_string(base + 8) + ";5;" + std::to_string(index);
    }
  } else {
    sgr += ";" + std::to_string(base + 8) + ";2;" + std::to_string(colour.rgb.red) + ";" +
           std::to_string(colour.rgb.green) + ";" + std::to_string(colour.rgb.blue);
  }
}

}  // namespace

// The sequence with SGR 0 before it and the pen selected again after it.
void VtermScreen::FeedInDefaultRendition(std::string_view sequence) {
  // The pen is read before anything is written, because the SGR 0 sent first would wipe it. For a
  // bold pen in palette red, ESC [ K goes in as ESC [ 0 m, ESC [ K, ESC [ 0;1;31 m.
  const VTermState* state = vterm_obtain_state(vt_);
  const auto attribute = [state](VTermAttr attr) {
    VTermValue value{};
    vterm_state_get_penattr(state, attr, &value);
    return value;
  };
  std::string sgr = "\x1b[0";
  if (attribute(VTERM_ATTR_BOLD).boolean != 0) sgr += ";1";
  if (attribute(VTERM_ATTR_ITALIC).boolean != 0) sgr += ";3";
  if (attribute(VTERM_ATTR_UNDERLINE).number != 0) sgr += ";4";
  if (attribute(VTERM_ATTR_BLINK).boolean != 0) sgr += ";5";
  if (attribute(VTERM_ATTR_REVERSE).boolean != 0) sgr += ";7";
  if (attribute(VTERM_ATTR_STRIKE).boolean != 0) sgr += ";9";
  AppendColour(sgr, attribute(VTERM_ATTR_FOREGROUND).color, false);
  AppendColour(sgr, attribute(VTERM_ATTR_BACKGROUND).color, true);
  sgr += "m";
  const std::string bytes = "\x1b[0m" + std::string(sequence) + sgr;
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

// Rows and columns count from 1 here and from 0 in libvterm. Only the first code point of a cell
// is reported, so combining marks are left out.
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

// Counts from 1, which lets OnLastRow compare it directly with the number of rows.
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

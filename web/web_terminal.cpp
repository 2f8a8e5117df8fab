// The browser backend: each page key event is read through the library functions of the
// page's glue (web/library.js) and mapped in C++, and so are the characters of a text
// typed into the page's field, taken in thousands at a time; a frame is one word per
// cell (code, attribute, Unicode character) that the page compares and paints, with a
// hook before each; a wait is an Asyncify sleep that a key event or the deadline ends;
// at most one beep rings between two waits; the end comes without unwinding, handed to a
// hook where one is set (the journal finished, then the page told).
#include "web/web_terminal.hpp"

#include <cmath>
#include <cstdlib>

#include "pc/code_page_437.hpp"

extern "C" {
// Implemented in web/library.js.
int lt_take_key(char* key, int keySize, char* code, int codeSize, std::uint32_t* typed,
                int typedCapacity);
void lt_wait(double deadlineMs);
void lt_present(const std::uint32_t* cells, int cursorRow, int cursorColumn, int cursorShown);
double lt_now();
void lt_local_time(int* fields);
void lt_beep();
void lt_end(int status);
void lt_halt();
void lt_arrows(const char* labels, int length);
}

namespace lt::web {
namespace {

// Flag bits of lt_take_key's result beside the location (bits 0-3).
constexpr int kDown = 1 << 4;
constexpr int kShift = 1 << 5;
constexpr int kCtrl = 1 << 6;
constexpr int kAlt = 1 << 7;
constexpr int kAltGraph = 1 << 8;
constexpr int kCapsLock = 1 << 9;
constexpr int kNumLock = 1 << 10;
constexpr int kExact = 1 << 11;
// A typed text instead of a key event: its count of characters from bit 13 on.
constexpr int kTyped = 1 << 12;
constexpr int kTypedCountShift = 13;
// A typed character: its code point, and the mark of a capital.
constexpr std::uint32_t kCodePoint = 0x1FFFFF;
constexpr std::uint32_t kCapital = 1u << 24;

}  // namespace

bool WebTerminal::TakeBrowserKey() {
  char key[32];
  char code[32];
  const int fields = lt_take_key(key, sizeof key, code, sizeof code, typed_, kTypedCapacity);
  if (fields < 0) return false;
  const auto mode = (fields & kExact) != 0 ? KeyboardMode::kExact : KeyboardMode::kDefault;
  if ((fields & kTyped) != 0) {
    const int count = fields >> kTypedCountShift;
    for (int i = 0; i < count && i < kTypedCapacity; ++i) {
      const std::uint32_t c = typed_[i];
      keyboard_.Type(c & kCodePoint, (c & kCapital) != 0, mode, events_);
    }
    return true;
  }
  BrowserKey k;
  k.down = (fields & kDown) != 0;
  k.key = key;
  k.code = code;
  k.location = fields & 0x0F;
  k.shift = (fields & kShift) != 0;
  k.ctrl = (fields & kCtrl) != 0;
  k.alt = (fields & kAlt) != 0;
  k.altGraph = (fields & kAltGraph) != 0;
  k.capsLock = (fields & kCapsLock) != 0;
  k.numLock = (fields & kNumLock) != 0;
  keyboard_.MapInto(k, mode, events_);
  return true;
}

bool WebTerminal::TakeArrival(std::vector<pc::KeyEvent>& events) {
  events.clear();
  while (events_.empty()) {
    if (!TakeBrowserKey()) return false;
  }
  events.swap(events_);
  events_.clear();
  return true;
}

void WebTerminal::Wait(std::int64_t deadlineMs) {
  beepRung_ = false;
  if (!events_.empty()) return;
  lt_wait(static_cast<double>(deadlineMs));
}

void WebTerminal::Present(const pc::TextScreen& screen) {
  if (beforeFrame_ != nullptr) beforeFrame_(beforeFrameContext_);
  std::size_t i = 0;
  for (int row = 1; row <= pc::kRows; ++row) {
    for (int column = 1; column <= pc::kColumns; ++column) {
      const pc::Cell cell = screen.At(row, column);
      const auto glyph = static_cast<std::uint32_t>(pc::Cp437ToUnicode(cell.code)) & 0xFFFFu;
      frame_[i++] = static_cast<std::uint32_t>(cell.code) |
                    (static_cast<std::uint32_t>(cell.attribute) << 8) | (glyph << 16);
    }
  }
  lt_present(frame_, screen.CursorRow(), screen.CursorColumn(), screen.CursorVisible() ? 1 : 0);
}

std::int64_t WebTerminal::MonotonicMs() { return static_cast<std::int64_t>(std::floor(lt_now())); }

terminal::TimeOfDay WebTerminal::LocalTime() {
  int f[4] = {};
  lt_local_time(f);
  return {f[0], f[1], f[2], f[3]};
}

// The first beep between two waits rings; the others of a burst (a paste's refused
// keys) are that tone, as the page plays at most one per 100 ms anyway.
void WebTerminal::Beep() {
  if (beepRung_) return;
  beepRung_ = true;
  lt_beep();
}

void WebTerminal::Resume(std::uint8_t keyboardStatus) {
  keyboard_.Resume((keyboardStatus & pc::status::kCapsLock) != 0,
                   (keyboardStatus & pc::status::kNumLock) != 0);
  events_.clear();
}

void AnnounceEnd(int status) { lt_end(status); }

namespace {
void (*atTheEnd)(void*, const pc::ProgramEnd&) = nullptr;
void* atTheEndContext = nullptr;
}  // namespace

void AtTheEnd(void (*fn)(void*, const pc::ProgramEnd&), void* context) {
  atTheEnd = fn;
  atTheEndContext = context;
}

int EndStatus(pc::EndReason reason) { return reason == pc::EndReason::kBreak ? 1 : 0; }

void AnnounceArrows(std::string_view labels) {
  lt_arrows(labels.data(), static_cast<int>(labels.size()));
}

}  // namespace lt::web

// The web edition is built without exceptions: an end anywhere in the game is told to
// the page where it happens, and the program sleeps for good in lt_halt. The page keeps
// the last screen and drops the program (a new game is a new instance), so no frame
// below needs unwinding: nothing of the browser backend has to be given back.
void lt::pc::EndWithoutUnwinding(const ProgramEnd& end) {
  if (web::atTheEnd != nullptr) {
    web::atTheEnd(web::atTheEndContext, end);
  } else {
    web::AnnounceEnd(web::EndStatus(end.reason));
  }
  lt_halt();
  std::abort();  // lt_halt does not return
}

// What goes out to the player's terminal, apart from what comes in: the bytes queued
// and not yet taken (written without blocking, the rest from the waits), the one frame
// held back while the terminal has not taken the last (made from the newest screen once
// it has), the bell and its gap, the mark of the keyboard protocol's push, the drain at
// the end, and the hand-back bytes kept ready in the raw mode for every way out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/text_screen.hpp"
#include "terminal/ansi/ansi_renderer.hpp"
#include "terminal/posix/raw_mode.hpp"

namespace lt::terminal {

// The bytes that finish the escape sequence, control string or UTF-8 character that
// offset `cut` of `bytes` falls inside of; empty where it falls between two. `bytes`
// starts at the start of one, as the queue does.
std::string_view RestOfSequence(std::string_view bytes, std::size_t cut);

// The hand-back after the renderer's modes: the keypad's numeric mode, the protocol's
// flags popped (for while they are pushed) and, once a drawing ends on parkRow (0:
// none), the cursor parked on a fresh line below it.
std::string HandBackBytes(std::string_view modes, int parkRow, bool popping);

class OutputQueue {
 public:
  // The smallest terminal the game's rows 1-24 fit on.
  static constexpr int kMinColumns = pc::kColumns;
  static constexpr int kMinRows = pc::kScrollRows;
  // The bell rings at most once per this gap, however many beeps come meanwhile: a
  // beep within the gap rings when the gap ends.
  static constexpr std::int64_t kBellGapMs = 100;

  // Writes through the raw mode's output; the hand-back is ready from here on.
  OutputQueue(RawMode& rawMode, OutputMode mode);
  OutputQueue(const OutputQueue&) = delete;
  OutputQueue& operator=(const OutputQueue&) = delete;

  // The text shown instead of the drawing on a terminal of this size.
  static std::string TooSmallMessage(int columns, int rows);

  // ---- Screens. Each throws ProgramEnd when the terminal fails.
  // The screen as it stands: the first one after everything queued ahead of it, later
  // ones as the changes, held while the terminal has not taken the last.
  void Present(const pc::TextScreen& screen);
  // The whole screen again, or the message when the terminal is too small for it.
  void Redraw();
  // The terminal's size as last read; 0 or less: not known, taken as large enough.
  void SetSize(int columns, int rows);
  // The message shows instead of the drawing.
  bool TooSmall() const { return tooSmall_; }

  // ---- Bytes of the backend's own, ahead of what follows.
  void Queue(std::string_view bytes);  // written with the next write
  void Send(std::string_view bytes);   // written now, as far as the terminal takes them
  // The protocol's push: marked as gone out in the same write that completes it.
  void SendPush(std::string_view push);
  bool PushWaiting() const { return pushEnd_ != std::string::npos; }

  // ---- The bell: marked here, rung with the next frame or from the next wait.
  void Beep() { bellPending_ = true; }
  // From a wait with nothing else to send: the bell, when one is due and its gap has passed.
  void RingDueBell(std::int64_t now);
  // How long a wait may block before a bell held back by the gap is due; -1: none is.
  std::int64_t BellDueInMs(std::int64_t now) const;

  // ---- The waits and the end.
  bool Waiting() const { return !unsent_.empty(); }  // bytes the terminal has not taken
  // Writes what the terminal takes now, without waiting; once all has gone, a held
  // frame is made and sent too. False when the terminal failed.
  bool Flush();
  // Waits, at most until the deadline, for the terminal to take all that is still to
  // go; true when all has gone.
  bool Drain(std::int64_t deadlineMs);
  // After a hand-back: it ended whatever it cut short, so what waited is dropped (the
  // full redraw replaces it) and the keypad's application mode is queued again.
  void AfterHandBack();

 private:
  void DrawDue();
  void DrawFrame(const pc::TextScreen& screen);
  void UpdateHandBack(int parkRow);
  void AppendBell(std::string& bytes, std::int64_t now);
  void FlushOrFail();
  void MarkRest();

  RawMode& rawMode_;
  AnsiRenderer renderer_;
  pc::TextScreen last_;  // the model as last presented, for full redraws and held frames
  bool presented_ = false;
  int columns_ = kMinColumns;
  int rows_ = pc::kRows;
  bool tooSmall_ = false;
  int parkRow_ = 0;           // the row the hand-back parks the cursor below; 0: nothing drawn
  bool handBackSet_ = false;  // the raw mode has hand-back bytes for parkRow_
  // Output the terminal has not taken yet; while there is any, frames wait (frameHeld_)
  // and the next one is made from last_ once it has gone, so at most one frame is held.
  std::string unsent_;
  std::size_t unsentFrom_ = 0;               // unsent_ before this offset has been written
  std::size_t pushEnd_ = std::string::npos;  // where a push waiting in unsent_ ends
  bool frameHeld_ = false;
  bool bellPending_ = false;
  std::int64_t lastBellMs_ = -kBellGapMs;
};

}  // namespace lt::terminal

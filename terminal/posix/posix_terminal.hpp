// The player's real terminal: raw-mode input decoded into PC key events, frames of
// the screen model written in one write each and never waited for, waits that block
// in one poll, the monotonic clock and the local time of day. Handles resizes, Ctrl+Z
// and continue, terminals too small for the game and terminals that stop reading, the
// keypad in application mode, and the kitty keyboard protocol where the terminal speaks it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/key_event.hpp"
#include "pc/text_screen.hpp"
#include "terminal/ansi/ansi_renderer.hpp"
#include "terminal/ansi/conventions.hpp"
#include "terminal/ansi/key_decoder.hpp"
#include "terminal/ansi/keyboard_protocol.hpp"
#include "terminal/posix/raw_mode.hpp"
#include "terminal/terminal.hpp"

namespace lt::terminal {

class PosixTerminal final : public Terminal {
 public:
  // The smallest terminal the game's rows 1-24 fit on.
  static constexpr int kMinColumns = pc::kColumns;
  static constexpr int kMinRows = pc::kScrollRows;
  // At the end, the longest wait for a terminal slow to read the last frame.
  static constexpr std::int64_t kLastFrameWaitMs = 1000;

  // Takes the terminal on inFd (keys) and outFd (screen) in raw mode, written and
  // read in the character set and with the colours the conventions give. Null with a
  // one-line message (no program name, no full stop) when either is not a terminal
  // or raw mode cannot be had.
  static std::unique_ptr<PosixTerminal> Open(int inFd, int outFd, std::string& error,
                                             const Conventions& conventions = {});
  // Hands the terminal back: the last frame sent (a terminal that does not read gets
  // a bounded wait, kLastFrameWaitMs, then loses what it has not read), modes
  // restored, colours reset, the keypad in numeric mode, cursor shown and parked on a
  // fresh line below the drawing, which stays on the screen.
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  // What one read brought, decoded: one arrival.
  bool TakeArrival(std::vector<pc::KeyEvent>& events) override;
  void Wait(std::int64_t deadlineMs) override;
  void Present(const pc::TextScreen& screen) override;
  std::int64_t MonotonicMs() override;
  TimeOfDay LocalTime() override;
  // Rings the bell with the next frame or from the next wait, at most once per
  // kBellGapMs however many beeps come meanwhile: a beep within the gap rings when
  // the gap ends.
  void Beep() override;
  static constexpr std::int64_t kBellGapMs = 100;

  // The text shown instead of the drawing on a terminal of this size.
  static std::string TooSmallMessage(int columns, int rows);

 private:
  PosixTerminal(int inFd, int outFd, std::unique_ptr<RawMode> rawMode,
                const Conventions& conventions);

  void TakeNews();
  void WriteDue();
  enum class ReadResult { kBytes, kNoBytes, kWouldBlock };

  ReadResult ReadInput();
  void Feed(const std::uint8_t* bytes, std::size_t count);
  void ExpireEscape(std::int64_t now);
  void Collect();
  void Suspend();
  void AskForProtocol();
  void PushProtocol();
  void ReadSize();
  void Redraw();
  void DrawDue();
  void DrawFrame(const pc::TextScreen& screen);
  void UpdateHandBack(int parkRow);
  int PollTimeout(std::int64_t now, std::int64_t deadlineMs) const;
  void AppendBell(std::string& bytes, std::int64_t now);
  void Send(std::string_view bytes);
  bool Flush();
  bool Drain(std::int64_t deadlineMs);

  int in_;
  int out_;
  std::unique_ptr<RawMode> rawMode_;
  bool utf8_;
  KeyDecoder decoder_;
  AnsiRenderer renderer_;
  std::vector<pc::KeyEvent> pending_;  // decoded, not yet taken
  std::int64_t lastByteMs_ = 0;        // when the decoder was last fed
  std::int64_t lastEmptyReadMs_ = -1;  // when a read last found nothing
  std::int64_t elapsedFed_ = 0;        // time since then already given to the decoder
  pc::TextScreen last_;                // the model as last presented, for full redraws
  bool presented_ = false;
  int columns_ = kMinColumns;
  int rows_ = pc::kRows;
  bool tooSmall_ = false;
  int parkRow_ = 0;  // the row the hand-back parks the cursor below; 0: nothing drawn
  // Output the terminal has not taken yet; while there is any, frames wait (frameDue_)
  // and the next one is made from last_ once it has gone, so at most one frame is held.
  std::string unsent_;
  std::size_t unsentFrom_ = 0;               // unsent_ before this offset has been written
  std::size_t pushEnd_ = std::string::npos;  // where a push waiting in unsent_ ends
  bool frameDue_ = false;
  bool bellPending_ = false;
  bool pushDue_ = false;    // the protocol's push, at the next write
  bool redrawDue_ = false;  // a full redraw after a resize or continue, at the next write
  std::int64_t lastBellMs_ = -kBellGapMs;
  ProtocolDetection protocol_;
  bool handBackSet_ = false;  // the raw mode has hand-back bytes for parkRow_
};

}  // namespace lt::terminal

// The player's real terminal: raw-mode input read and decoded into PC key events in one
// place, which never writes or stops the process; frames of the screen model written in
// one write each and never waited for, from Present and the waits only; waits that
// block in one poll, the monotonic clock and the local time of day. Handles resizes,
// Ctrl+Z and continue, terminals too small for the game and terminals that stop
// reading, the keypad in application mode, and the kitty keyboard protocol where the
// terminal speaks it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pc/key_event.hpp"
#include "pc/program_end.hpp"
#include "pc/text_screen.hpp"
#include "terminal/ansi/conventions.hpp"
#include "terminal/ansi/key_decoder.hpp"
#include "terminal/ansi/keyboard_protocol.hpp"
#include "terminal/posix/output_queue.hpp"
#include "terminal/posix/raw_mode.hpp"
#include "terminal/terminal.hpp"

namespace lt::terminal {

class PosixTerminal final : public Terminal {
 public:
  // At the end, the longest wait for a terminal slow to read the last frame.
  static constexpr std::int64_t kLastFrameWaitMs = 1000;

  // Takes the terminal on inFd (keys) and outFd (screen) in raw mode, written and
  // read in the character set and with the colours the conventions give. Null with a
  // one-line message (no program name, no full stop) when either is not a terminal
  // or raw mode cannot be had.
  static std::unique_ptr<PosixTerminal> Open(int inFd, int outFd, std::string& error,
                                             const Conventions& conventions = {});
  // Open's message when inFd or outFd is not a terminal; null when both are. A caller
  // asks before it reads anything that could be the terminal itself.
  static const char* Missing(int inFd, int outFd);
  // Hands the terminal back: the last frame sent (a terminal that does not read gets
  // a bounded wait, kLastFrameWaitMs, then loses what it has not read), modes
  // restored, colours reset, the keypad in numeric mode, cursor shown and parked on a
  // fresh line below the drawing, which stays on the screen.
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  // What one read brought, decoded: one arrival. Never writes and never stops the
  // process: a Ctrl+Z among the bytes is carried out by the next wait or Present.
  bool TakeArrival(std::vector<pc::KeyEvent>& events) override;
  void Wait(std::int64_t deadlineMs) override;
  void Present(const pc::TextScreen& screen) override;
  std::int64_t MonotonicMs() override;
  TimeOfDay LocalTime() override;
  // Rings the bell with the next frame or from the next wait, at most once per
  // OutputQueue::kBellGapMs however many beeps come meanwhile.
  void Beep() override;

  // How to go on after an end the game did not give, appended to its line (a
  // signal's too, whose line is prepared now for the handlers). None by default.
  void SetEndHint(std::string_view hint);
  // The end the program takes: after the hand-back, its line (EndLine) goes to the
  // standard error, for the ends that are not the game's own.
  void SetEnd(const pc::ProgramEnd& end);

 private:
  PosixTerminal(int inFd, int outFd, std::unique_ptr<RawMode> rawMode,
                const Conventions& conventions);

  enum class ReadResult { kBytes, kNoBytes, kWouldBlock };

  ReadResult ReadInput();
  void LookAtTheEnd();
  void Feed(const std::uint8_t* bytes, std::size_t count);
  void ExpireEscape(std::int64_t now);
  void Collect();
  void TakeNews();
  void CarryOutDue();
  void Suspend();
  void AskForProtocol();
  void PushProtocol();
  bool ReadSize();
  int PollTimeout(std::int64_t now, std::int64_t deadlineMs) const;

  int in_;
  int out_;
  std::unique_ptr<RawMode> rawMode_;
  OutputQueue output_;
  KeyDecoder decoder_;
  std::vector<pc::KeyEvent> pending_;  // decoded, not yet taken
  std::int64_t lastByteMs_ = 0;        // when the decoder was last fed
  std::int64_t lastEmptyReadMs_ = -1;  // when a read last found nothing
  std::int64_t elapsedFed_ = 0;        // time since then already given to the decoder
  ProtocolDetection protocol_;
  // The terminal is the controlling one and its resizes come as SIGWINCH; otherwise
  // each wait reads the size, at least every kSizeLookMs.
  bool resizesSignalled_;
  int columns_ = -1;  // the size as last read; 0 when the terminal does not say
  int rows_ = -1;
  // What the input side made due, carried out by the next wait or Present: the
  // suspension (Ctrl+Z), the protocol's push, a full redraw after a resize or continue.
  bool suspendDue_ = false;
  bool pushDue_ = false;
  bool redrawDue_ = false;
  std::string endHint_;
  std::string endLine_;  // written after the hand-back
};

}  // namespace lt::terminal

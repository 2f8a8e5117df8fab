// Terminal bytes to PC key events. Pure: bytes come in through Feed, the time that
// passes with no byte through Elapse, and key events go out; no clock, no file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/key_event.hpp"

namespace lt::terminal {

class KeyDecoder {
 public:
  // A lone ESC becomes the Esc key once this long has passed without a next byte.
  static constexpr int kEscapeTimeoutMs = 50;

  void Feed(std::uint8_t byte);
  // Time passed since the last byte fed (adds up over calls until the next byte).
  void Elapse(int milliseconds);
  // True while an unfinished sequence (an ESC, a CSI or SS3 sequence, or part of a
  // UTF-8 character) is held back.
  bool Holding() const;

  // The events decoded so far, oldest first; the decoder forgets them.
  std::vector<console::KeyEvent> TakeEvents();
  // How many typed characters were refused (no code page 437 code) since the last call.
  int TakeRefusals();

 private:
  void Emit(const std::vector<console::KeyEvent>& events);
  void FinishEscape();  // the held sequence ends: decode what it is
  void DecodeSequence();

  std::string held_;  // bytes of an unfinished sequence
  int heldMs_ = 0;
  std::vector<console::KeyEvent> events_;
  int refusals_ = 0;
};

}  // namespace lt::terminal

// The browser behind the console: key events taken from the page's queue and mapped
// to PC key events, frames handed to the page's canvas, waits that give the page's
// event loop back until a key arrives or the deadline passes, the clocks and the beep.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "terminal/terminal.hpp"
#include "web/keyboard_map.hpp"

namespace lt::web {

class WebTerminal final : public terminal::Terminal {
 public:
  // One browser key event is one arrival: the PC events of that one press or release.
  bool TakeArrival(std::vector<pc::KeyEvent>& events) override;
  void Wait(std::int64_t deadlineMs) override;
  void Present(const pc::TextScreen& screen) override;
  std::int64_t MonotonicMs() override;
  terminal::TimeOfDay LocalTime() override;
  void Beep() override;

  // The game was played on before this backend took it over (a resumed game): its
  // keyboard holds no key, the PC's lock states are those of the status byte given,
  // and the browser's count again at the next key event.
  void Resume(std::uint8_t keyboardStatus);

 private:
  bool TakeBrowserKey();  // maps the page's next key event; false when none is queued

  KeyboardMap keyboard_;
  std::deque<pc::KeyEvent> events_;
  std::uint32_t frame_[pc::kRows * pc::kColumns] = {};
};

// Tells the page that the program has ended; the last screen stays.
void AnnounceEnd(int status);

}  // namespace lt::web

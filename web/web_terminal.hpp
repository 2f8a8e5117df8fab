// The browser behind the console: key events taken from the page's queue and mapped
// to PC key events, frames handed to the page's canvas, waits that give the page's
// event loop back until a key arrives or the deadline passes, the clocks and the beep.
#pragma once

#include <cstdint>
#include <vector>

#include "terminal/terminal.hpp"
#include "web/keyboard_map.hpp"

namespace lt::web {

class WebTerminal final : public terminal::Terminal {
 public:
  // One browser key event is one arrival: the PC events of that one press or release;
  // so is each part of a text typed into the page's field that the page hands over.
  bool TakeArrival(std::vector<pc::KeyEvent>& events) override;
  void Wait(std::int64_t deadlineMs) override;
  void Present(const pc::TextScreen& screen) override;
  std::int64_t MonotonicMs() override;
  terminal::TimeOfDay LocalTime() override;
  void Beep() override;

 private:
  static constexpr int kTypedCapacity = 4096;  // characters of a typed text taken at once

  bool TakeBrowserKey();  // maps the page's next key event or typed text; false: none queued

  KeyboardMap keyboard_;
  std::vector<pc::KeyEvent> events_;
  std::uint32_t typed_[kTypedCapacity] = {};  // characters of a typed text, as the page gives them
  bool beepRung_ = false;                     // since the last wait
  std::uint32_t frame_[pc::kRows * pc::kColumns] = {};
};

// Tells the page that the program has ended; the last screen stays.
void AnnounceEnd(int status);

}  // namespace lt::web

// The browser behind the console: key events taken from the page's queue (one browser
// key event, one arrival; a part of a typed text, one arrival) and mapped to PC key
// events, frames handed to the page's canvas with a hook before each, waits that give
// the page's event loop back until a key arrives or the deadline passes, the clocks and
// the beep; the keyboard taken over at a resume; the end and the arrows' meaning told to
// the page, the end through a hook where one is set.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "pc/program_end.hpp"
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

  // Runs fn(context) before each frame goes to the page: for what the page shows beside
  // the screen of the same moment (main.cpp: what the arrows do now).
  void BeforeEachFrame(void (*fn)(void*), void* context) {
    beforeFrame_ = fn;
    beforeFrameContext_ = context;
  }

  // The game was played on before this backend took it over (a resumed game): its
  // keyboard holds no key, the PC's lock states are those of the status byte given,
  // and the browser's count again at the next key event.
  void Resume(std::uint8_t keyboardStatus);

 private:
  static constexpr int kTypedCapacity = 4096;  // characters of a typed text taken at once

  bool TakeBrowserKey();  // maps the page's next key event or typed text; false: none queued

  KeyboardMap keyboard_;
  std::vector<pc::KeyEvent> events_;
  std::uint32_t typed_[kTypedCapacity] = {};  // characters of a typed text, as the page gives them
  bool beepRung_ = false;                     // since the last wait
  std::uint32_t frame_[pc::kRows * pc::kColumns] = {};
  void (*beforeFrame_)(void*) = nullptr;
  void* beforeFrameContext_ = nullptr;
};

// Tells the page that the program has ended; the last screen stays.
void AnnounceEnd(int status);

// What the program does when the game ends, wherever it ends (main.cpp: the journal
// finished, then the page told); without it the page is told of the end.
void AtTheEnd(void (*fn)(void*, const pc::ProgramEnd&), void* context);

// The status the page is told: 1 after Ctrl+Break, 0 after every other end.
int EndStatus(pc::EndReason reason);

// Tells the page what the four arrows do now: the labels of the handlers of the traps
// of up, down, left and right, each ended by a newline ("menu up\n..."); an empty
// label for a trap that is off, "-" for one that catches its key for no handler yet.
void AnnounceArrows(std::string_view labels);

}  // namespace lt::web

// What the page says of a resumed game, read from what passes between the console and
// the journal while the journal replays: the day on the last screen that showed one
// (the main screen's and the price list's "Day = N"). Neither the game nor the console
// is asked. In front of the journal, it hands every call on unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pc/key_event.hpp"
#include "pc/text_screen.hpp"
#include "terminal/journal/journal_terminal.hpp"
#include "terminal/terminal.hpp"

namespace lt::web {

// The whole number after the first "Day = " of the screen, if it shows one.
std::optional<int> DayShown(const pc::TextScreen& screen);

class ResumeWatch final : public terminal::Terminal {
 public:
  explicit ResumeWatch(terminal::journal::JournalTerminal& journal) : journal_(journal) {}

  // The day of the last screen presented in the replay that showed one; 0 (the day
  // of the title) before any.
  int Day() const { return day_; }

  bool TakeArrival(std::vector<pc::KeyEvent>& events) override {
    return journal_.TakeArrival(events);
  }
  void Wait(std::int64_t deadlineMs) override { journal_.Wait(deadlineMs); }
  void Pause(std::int64_t untilMs) override { journal_.Pause(untilMs); }
  void Present(const pc::TextScreen& screen) override;
  std::int64_t MonotonicMs() override { return journal_.MonotonicMs(); }
  terminal::TimeOfDay LocalTime() override { return journal_.LocalTime(); }
  void Beep() override { journal_.Beep(); }

 private:
  terminal::journal::JournalTerminal& journal_;
  int day_ = 0;
};

}  // namespace lt::web

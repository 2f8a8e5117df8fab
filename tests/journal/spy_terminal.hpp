// A terminal between the journal and the live backend that notes what the live backend
// was asked and what it was given to show: the screens presented (a screen equal to
// the one before counts once) and when, arrivals taken, waits, pauses and beeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/text_screen.hpp"
#include "terminal/terminal.hpp"

namespace lt::testing {

inline bool SameScreen(const pc::TextScreen& a, const pc::TextScreen& b) {
  if (a.CursorRow() != b.CursorRow() || a.CursorColumn() != b.CursorColumn() ||
      a.CursorVisible() != b.CursorVisible()) {
    return false;
  }
  for (int row = 1; row <= pc::kRows; ++row) {
    for (int column = 1; column <= pc::kColumns; ++column) {
      if (!(a.At(row, column) == b.At(row, column))) return false;
    }
  }
  return true;
}

class SpyTerminal final : public terminal::Terminal {
 public:
  explicit SpyTerminal(terminal::Terminal& live) : live_(live) {}

  bool TakeArrival(std::vector<pc::KeyEvent>& events) override {
    ++polls;
    if (!live_.TakeArrival(events)) return false;
    ++arrivals;
    return true;
  }
  void Wait(std::int64_t deadlineMs) override {
    ++waits;
    live_.Wait(deadlineMs);
  }
  void Pause(std::int64_t untilMs) override {
    ++pauses;
    live_.Pause(untilMs);
  }
  void Present(const pc::TextScreen& screen) override {
    ++presents;
    if (screens.empty() || !SameScreen(screens.back(), screen)) {
      screens.push_back(screen);
      times.push_back(live_.MonotonicMs());
    }
    live_.Present(screen);
  }
  std::int64_t MonotonicMs() override { return live_.MonotonicMs(); }
  terminal::TimeOfDay LocalTime() override { return live_.LocalTime(); }
  void Beep() override {
    ++beeps;
    live_.Beep();
  }

  std::vector<pc::TextScreen> screens;
  std::vector<std::int64_t> times;  // the live clock when each of them was first presented
  std::size_t polls = 0;
  std::size_t arrivals = 0;
  std::size_t waits = 0;
  std::size_t pauses = 0;
  std::size_t presents = 0;
  std::size_t beeps = 0;

 private:
  terminal::Terminal& live_;
};

}  // namespace lt::testing

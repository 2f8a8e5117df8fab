// Scripts of whole game days as a player plays them on the headless backend: the
// title ended by a Shift press, a day's prices opened and locked, a move walked from
// the start cell to the word "Bathroom".
#pragma once

#include <cstdint>

#include "pc/key_event.hpp"
#include "support/headless_terminal.hpp"

namespace lt::testing {

namespace scan = pc::scan;

// A press that ends a timed wait and queues nothing.
inline void PressShift(terminal::HeadlessTerminal& t) {
  t.AtNextWait({pc::Press(scan::kLeftShift), pc::Release(scan::kLeftShift)});
}

inline void PressTimes(terminal::HeadlessTerminal& t, std::uint8_t key, int times) {
  for (int i = 0; i < times; ++i) t.Press(key);
}

// From a fresh main screen (line 1 highlighted, highlight 0): line n, then the space bar.
inline void SelectFromFreshMenu(terminal::HeadlessTerminal& t, int line) {
  PressTimes(t, scan::kDown, line);
  t.Press(scan::kSpace);
}

// The map walk from row 11, column 40: left to the doorway's column 13, up into the
// Bathroom, left to column 11 and up onto the word; the arrival's wait runs out.
inline void WalkToBathroom(terminal::HeadlessTerminal& t) {
  PressTimes(t, scan::kLeft, 27);
  PressTimes(t, scan::kUp, 5);
  PressTimes(t, scan::kLeft, 2);
  t.Press(scan::kUp);
  t.LetTimePass();
}

// Main menu line 4, the instruction screen's Enter, the walk.
inline void Move(terminal::HeadlessTerminal& t) {
  SelectFromFreshMenu(t, 4);
  t.Type("\r");
  WalkToBathroom(t);
}

// After a move the day loop passes until the space bar opens the price list (choice
// is 1 on every pass); its Enter brings back the main screen.
inline void OpenPriceList(terminal::HeadlessTerminal& t) {
  t.Press(scan::kSpace);
  t.Type("\r");
}

// The whole game with no trade: 46 moves, then the game-over screen's Enter.
inline void PlayIdleGame(terminal::HeadlessTerminal& t) {
  PressShift(t);
  Move(t);
  for (int day = 1; day <= 45; ++day) {
    OpenPriceList(t);
    Move(t);
  }
  t.Type("\r");
}

}  // namespace lt::testing

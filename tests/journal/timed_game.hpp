// A whole game as a player plays it against the clock: each arrival of keys at a moment
// of the fake clock (one group per arrival), so that waits really pass time and the
// journal writes its clock marks. The script reaches every place a game can be cut
// at: the title's animation and wait, a half-typed answer with Insert on, the day
// loop's passes after a move, the arrival's 5-second wait, a screen run from a nested
// handler (the map's, pressed inside the Lunch Lady's question), the game-over screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "pc/key_event.hpp"
#include "support/headless_terminal.hpp"

namespace lt::testing {

class TimedGame {
 public:
  using Events = std::vector<pc::KeyEvent>;
  static constexpr std::int64_t kKeyGapMs = 120;  // between two keys of the player

  // The arrivals that lead into the places a test cuts at: the index of the arrival
  // after which the game is there.
  enum Moment : std::uint8_t {
    kInsertPressed,    // the buy's quantity "3", the cursor before it, Insert on
    kFirstWalkEnded,   // the Up onto "Bathroom" of the first move
    kNestedArrival,    // the Lunch Lady's answer, after which the map's handler starts a day
    kTenthWalkEnded,   // the Up onto "Bathroom" of the tenth move
    kGameOverReached,  // the last move's last key: the game-over screen waits
    kMoments
  };

  TimedGame() { Play(); }
  std::size_t At(Moment moment) const { return moments_[moment]; }

  // Arrivals from the index on, at their moments (later by `shift` on the backend's clock).
  void LoadInto(terminal::HeadlessTerminal& t, std::size_t from = 0, std::int64_t shift = 0) const {
    for (std::size_t i = from; i < groups_.size(); ++i) {
      t.AtTime(groups_[i].first + shift, groups_[i].second);
    }
  }
  std::size_t Arrivals() const { return groups_.size(); }

 private:
  void Idle(std::int64_t ms) { now_ += ms; }
  void Arrive(Events group) {
    now_ += kKeyGapMs;
    groups_.emplace_back(now_, std::move(group));
  }
  void Key(std::uint8_t scan, bool extended = false) {
    Arrive({pc::Press(scan, extended), pc::Release(scan, extended)});
  }
  void Keys(std::uint8_t scan, int times) {
    for (int i = 0; i < times; ++i) Key(scan);
  }
  void Type(const char* text) {
    for (const char* c = text; *c != 0; ++c) Arrive(pc::EventsForCharacter(*c));
  }
  void Select(int line) {  // from a fresh main screen: the first press shows line 1 again
    Keys(pc::scan::kDown, line);
    Key(pc::scan::kSpace);
  }
  void Walk() {  // from the start cell onto the word "Bathroom"; its wait runs out
    Keys(pc::scan::kLeft, 27);
    Keys(pc::scan::kUp, 5);
    Keys(pc::scan::kLeft, 2);
    Key(pc::scan::kUp);
    Idle(6000);
  }
  void Move() {
    Select(4);
    Type("\r");
    Walk();
  }
  void PriceList() {  // after a move: the space bar opens it and settles the prices
    Key(pc::scan::kSpace);
    Type("\r");
  }

  void Play() {
    Idle(18000);  // the banner, then the introduction's 15 seconds run out
    Key(pc::scan::kLeftShift);
    Select(2);  // buy: item 7, "3" typed, Home, Insert, "0" inserted before it: 3 units
    Type("7\r3");
    Key(pc::scan::kHome);
    Key(pc::scan::kInsert);
    Reached(kInsertPressed);
    Type("0\r\r");
    Move();
    Reached(kFirstWalkEnded);
    Idle(3000);  // the day loop's passes wait for the space bar
    PriceList();
    // The Lunch Lady; the map's keys pressed in her question walk the marker off the
    // word "Bathroom" and back once the answer is in: another day, its arrival screen
    // shown from the map's handler inside hers.
    Select(5);
    Key(pc::scan::kRight);
    Key(pc::scan::kLeft);
    Type("1\r");
    Reached(kNestedArrival);
    Idle(6000);
    Type("500\r\r");
    PriceList();
    for (int day = 2; day <= 45; ++day) {
      Move();
      if (day == 9) Reached(kTenthWalkEnded);
      if (day < 45) PriceList();
    }
    Reached(kGameOverReached);
    Idle(2000);
    Type("\r");  // the game-over screen
  }

  void Reached(Moment moment) { moments_[moment] = groups_.size() - 1; }

  std::vector<std::pair<std::int64_t, Events>> groups_;
  std::size_t moments_[kMoments] = {};
  std::int64_t now_ = 0;
};

}  // namespace lt::testing

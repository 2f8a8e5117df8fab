// What every screen and handler works with: the console, the one GameState, the table
// of the seven menu screens that main fills in, and the game's steps (assignments and
// tests that first give a pending handler its turn).
//
// A step is an assignment to a GameState field or a test. Each goes through Set,
// Let or Test below, which first give a pending key handler its turn (PollTraps)
// and only then work out the value or the condition, so that the step sees what
// the handler left. Console operations are step points of their own.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/single.hpp"
#include "game/core/game_state.hpp"

namespace lt::core {

class Game;
using ScreenEntry = void (*)(Game&);

// The seven screens of the main menu, by choice 1..7.
struct ScreenTable {
  ScreenEntry priceList = nullptr;  // 1
  ScreenEntry buy = nullptr;        // 2
  ScreenEntry sell = nullptr;       // 3
  ScreenEntry move = nullptr;       // 4
  ScreenEntry lunchLady = nullptr;  // 5
  ScreenEntry piggyBank = nullptr;  // 6
  ScreenEntry desk = nullptr;       // 7
};

class Game {
 public:
  Game(console::Console& console, const ScreenTable& table) : con(console), screens(table) {}

  console::Console& con;
  GameState s;
  ScreenTable screens;

  // An assignment of a constant.
  void Set(float& field, double constant) {
    con.Step();
    field = console::ToSingle(constant);
  }
  void Set(std::string& field, std::string_view constant) {
    con.Step();
    field.assign(constant);
  }
  // An assignment of a value worked out after the step point: value() returns a double.
  template <class F>
  void Let(float& field, F&& value) {
    con.Step();
    field = console::ToSingle(static_cast<double>(value()));
  }
  template <class F>
  void LetText(std::string& field, F&& value) {
    con.Step();
    field = value();
  }
  // An assignment to an element of a 1-based item table (held, paidPrice): the index
  // and the value are both worked out after the step point.
  template <class Index, class F>
  void LetAt(std::array<float, kItems + 1>& table, Index&& index, F&& value) {
    con.Step();
    table[TablePosition(static_cast<double>(index()))] =
        console::ToSingle(static_cast<double>(value()));
  }
  // The table position of an item number; a number outside 1..7 lands on entry 0,
  // which no screen shows.
  static std::size_t TablePosition(double number) {
    const int at = console::ToWhole(number);
    return at >= 1 && at <= kItems ? static_cast<std::size_t>(at) : 0;
  }
  // A test, made after the step point on the values of that moment.
  template <class F>
  bool Test(F&& condition) {
    con.Step();
    return static_cast<bool>(condition());
  }
  // A counting loop "for counter = first to last", the counter a GameState field:
  // its assignment, its test before each pass and its increment are steps, and the
  // body reads the counter as it stands (a handler may have changed it).
  template <class Body>
  void CountIn(float& counter, double first, double last, Body&& body) {
    Set(counter, first);
    while (Test([&] { return counter <= last; })) {
      body();
      Let(counter, [&] { return static_cast<double>(counter) + 1.0; });
    }
  }
};

// A handler of a key trap, bound with BindTrap: runs fn on the game. The label says
// what it does, for the editions that show the player what a key does now.
template <void (*Fn)(Game&)>
console::TrapHandler Handler(Game& game, std::string_view label = {}) {
  return console::TrapHandler{[](void* g) { Fn(*static_cast<Game*>(g)); }, &game, label};
}

// 1-based tables that print items can index with a field read when printed.
inline console::Value Element(const std::array<float, kItems + 1>& table, const float& index) {
  return console::Value::Element(table.data(), table.size(), index);
}

}  // namespace lt::core

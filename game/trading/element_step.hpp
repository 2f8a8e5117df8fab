// The steps the trading screens need beyond those of core::Game: assignments to an
// element of a 1-based table (held, paidPrice) whose index, like the value, is
// worked out after the step point, so both see what a handler left there.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "console/single.hpp"
#include "game/core/game.hpp"

namespace lt::trading {

using ItemTable = std::array<float, core::kItems + 1>;

// The table position of an item number; a number outside 1..7 lands on entry 0,
// which no screen shows.
inline std::size_t TablePosition(double number) {
  const int at = console::ToWhole(number);
  return at >= 1 && at <= core::kItems ? static_cast<std::size_t>(at) : 0;
}

// table[index()] := value().
template <class Index, class F>
void LetElement(core::Game& g, ItemTable& table, Index&& index, F&& value) {
  g.con.Step();
  table[TablePosition(static_cast<double>(index()))] =
      console::ToSingle(static_cast<double>(value()));
}

// table[index()] := table[index()] + amount().
template <class Index, class F>
void AddToElement(core::Game& g, ItemTable& table, Index&& index, F&& amount) {
  g.con.Step();
  float& element = table[TablePosition(static_cast<double>(index()))];
  element = console::ToSingle(static_cast<double>(element) + static_cast<double>(amount()));
}

// The item number of the code an answer holds (0 when it holds none).
inline double ItemOfCode(const std::string& answer) {
  return core::ItemCatalogue::NumberOfCode(answer);
}

}  // namespace lt::trading

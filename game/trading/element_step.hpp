// What the trading screens add to the game's steps: adding to an element of an item
// table (its index and amount worked out after the step point), and the item
// number of a code.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "console/single.hpp"
#include "game/core/game.hpp"

namespace lt::trading {

using ItemTable = std::array<float, core::kItems + 1>;

// table[index()] := table[index()] + amount(), one step.
template <class Index, class F>
void AddToElement(core::Game& g, ItemTable& table, Index&& index, F&& amount) {
  g.LetAt(table, index, [&] {
    return static_cast<double>(table[core::Game::TablePosition(static_cast<double>(index()))]) +
           static_cast<double>(amount());
  });
}

// The item number of the code an answer holds (0 when it holds none).
inline double ItemOfCode(const std::string& answer) {
  return core::ItemCatalogue::NumberOfCode(answer);
}

}  // namespace lt::trading

// Whole screen rows as the trading tests expect them: texts placed at their
// columns on an 80-column row of blanks, and the comparison of a set of rows.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/game_fixture.hpp"

namespace lt::trading::testing {

using Placed = std::pair<int, std::string_view>;  // column, text

// An 80-column row holding each text from its column.
inline std::string RowOf(std::initializer_list<Placed> parts) {
  std::string row(80, ' ');
  for (const auto& [column, text] : parts) {
    row.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  }
  return row.substr(0, 80);
}

struct ExpectedRow {
  int row;
  std::string text;  // the whole row
};

// Compares whole rows; `blank` lists rows that must hold nothing at all.
inline void ExpectRows(const lt::testing::GameFixture& f, const std::vector<ExpectedRow>& rows,
                       std::initializer_list<int> blank = {}) {
  for (const ExpectedRow& r : rows) EXPECT_EQ(f.Row(r.row), r.text) << "row " << r.row;
  for (const int r : blank) EXPECT_EQ(f.Row(r), RowOf({})) << "row " << r;
}

}  // namespace lt::trading::testing

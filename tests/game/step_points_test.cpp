// Handlers run exactly at step points: a trapped key injected at each step of a small
// sequence in turn runs its handler there, and the rest of the sequence sees the
// values the handler left.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/game_fixture.hpp"

namespace lt::testing {
namespace {

using console::Number;
using console::Text;

// The handler of the quit key in this test: it sets the cash to 100.
void SetCashTo100(core::Game& g) { g.Set(g.s.cash, 100); }

struct Sequence {
  // The five steps: an assignment, a print, a computed assignment, a test and the
  // print that depends on it.
  static void Run(core::Game& g) {
    g.Set(g.s.cash, 1);
    g.con.PrintLine({Number(g.s.cash)});
    g.Let(g.s.cash, [&] { return static_cast<double>(g.s.cash) + 1; });
    if (g.Test([&] { return g.s.cash == 2; })) g.con.PrintLine({Text("two")});
  }
};

TEST(StepPoints, AHandlerRunsExactlyAtTheStepItWasPressedAt) {
  struct Case {
    int step;  // 1-based within the sequence; 0: no key
    const char* row1;
    const char* row2;
    float cash;
  };
  const Case kCases[] = {
      {0, " 1", "two", 2}, {1, " 1", "two", 2}, {2, " 100", "", 101},
      {3, " 1", "", 101},  {4, " 1", "", 100},  {5, " 1", "two", 100},
  };
  for (const Case& c : kCases) {
    GameFixture f;
    f.term.LogSteps(true);
    f.console.DefineKey(15, std::string_view("\x00\x10", 2));
    f.console.BindTrap(15, core::Handler<SetCashTo100>(f.game));
    f.console.ArmTrap(15);
    const std::uint64_t before = 3;  // the three operations above were steps 1 to 3
    ASSERT_EQ(f.term.Steps(), before);
    if (c.step > 0)
      f.term.AtStep(before + 1 + static_cast<std::uint64_t>(c.step), {pc::Press(pc::scan::kQ)});
    f.console.Locate(1, 1);  // step 4 of the run, before the sequence
    Sequence::Run(f.game);
    const std::string step =
        "step " + std::to_string(before + 1 + static_cast<std::uint64_t>(c.step));
    if (c.step > 0) {
      const auto& log = f.term.Log();
      const auto at = std::find(log.begin(), log.end(), step);
      ASSERT_NE(at, log.end()) << c.step;
      ASSERT_NE(at + 1, log.end()) << c.step;
      EXPECT_EQ(*(at + 1), "handler 15 start") << "at step " << c.step;
    }
    auto trimmed = [&](int row) {
      std::string text = f.Row(row);
      while (!text.empty() && text.back() == ' ') text.pop_back();
      return text;
    };
    EXPECT_EQ(trimmed(1), c.row1) << "key at step " << c.step;
    EXPECT_EQ(trimmed(2), c.row2) << "key at step " << c.step;
    EXPECT_EQ(f.s.cash, c.cash) << "key at step " << c.step;
  }
}

}  // namespace
}  // namespace lt::testing

// Where printed characters land: the tab rule, the fit rule, the column-81 state,
// scrolling of rows 1 to 24 with row 25 untouched, colours, and half-to-even rows.
#include <gtest/gtest.h>

#include <limits>

#include "console/console.hpp"
#include "support/headless_terminal.hpp"

namespace lt::console {
namespace {

class ScreenOutput : public ::testing::Test {
 protected:
  terminal::HeadlessTerminal term;
  // Members are built in declaration order, and con's initializer takes both term and its address,
  // so term has to stay declared above con. GoogleTest builds a new fixture for every test, so
  // cursor, colours and screen contents start afresh each time.
  Console con{term, &term};
  const pc::TextScreen& screen() { return con.Screen(); }
};

TEST_F(ScreenOutput, TabToFromBeyondTheColumnEndsTheLine) {
  // Column 15 lies to the left of column 20, so the tab ends row 5 and X lands at column 15 of row
  // 6, behind fourteen blanks.
  con.Locate(5, 20);
  con.Print({Tab(15), Text("X")});
  EXPECT_EQ(screen().CursorRow(), 6);
  EXPECT_EQ(screen().At(6, 15).code, 'X');
  EXPECT_EQ(screen().RowText(6).substr(0, 14), std::string(14, ' '));

  // A tab to the column the cursor already stands on moves nothing: only a cursor strictly beyond
  // the target ends the line.
  con.Locate(8, 78);
  con.Print({Tab(78)});
  EXPECT_EQ(screen().CursorRow(), 8);
  EXPECT_EQ(screen().CursorColumn(), 78);
}

TEST_F(ScreenOutput, TabTargetWrapsModulo80AndClampsBelowOne) {
  struct Case {
    int from;
    int tab;
    int row;
    int column;
  };
  // Targets wrap as (tab - 1) mod 80 + 1: 81 gives 1, 95 gives 15, and 80 stays 80 instead of
  // becoming 0. Targets 0 and -3 clamp to 1, which is behind column 5, so the cursor drops to row
  // 4.
  const Case kCases[] = {
      {1, 81, 3, 1}, {1, 95, 3, 15}, {5, 0, 4, 1}, {5, -3, 4, 1}, {80, 80, 3, 80}};
  for (const Case& c : kCases) {
    con.Locate(3, c.from);
    con.Print({Tab(c.tab)});
    EXPECT_EQ(screen().CursorRow(), c.row) << c.from << " tab " << c.tab;
    EXPECT_EQ(screen().CursorColumn(), c.column) << c.from << " tab " << c.tab;
  }
}

TEST_F(ScreenOutput, FitRuleMovesATextThatDoesNotFitToTheNextRow) {
  // Columns 75 to 80 offer six places for ten characters, so the whole text moves down and none of
  // it stays on row 4.
  con.Locate(4, 75);
  con.Print({Text("0123456789")});
  EXPECT_EQ(screen().RowText(5).substr(0, 10), "0123456789");
  EXPECT_EQ(screen().CursorColumn(), 11);

  // Columns 71 to 80 are exactly ten places. The text stays, and the cursor rests at 81 on row 10
  // rather than at the start of row 11.
  con.Locate(10, 71);
  con.Print({Text("0123456789")});
  EXPECT_EQ(screen().RowText(10).substr(70), "0123456789");
  EXPECT_EQ(screen().CursorRow(), 10);
  EXPECT_EQ(screen().CursorColumn(), 81);
}

TEST_F(ScreenOutput, FitRuleAppliesToFreeFormatNumbersButNotToTemplates) {
  con.Locate(4, 78);
  con.Print({Number(1234)});  // " 1234 " is six characters, three columns left
  EXPECT_EQ(screen().RowText(5).substr(0, 6), " 1234 ");
  con.Locate(7, 78);
  // The template yields four blanks and 42. Three blanks fill columns 78 to 80, and the fourth
  // opens row 8.
  con.Print({Using("######", 42)});  // a template prints on, wrapping at column 81
  EXPECT_EQ(screen().RowText(7).substr(77), "   ");
  EXPECT_EQ(screen().RowText(8).substr(0, 3), " 42");
}

TEST_F(ScreenOutput, Column81WaitsForTheNextCharacter) {
  // Ending the line from column 81 moves down one row, to 4. If the wrap had happened with the
  // asterisk, the line end would lead to row 5.
  con.Locate(3, 80);
  con.Print({Text("*")});
  EXPECT_EQ(screen().CursorColumn(), 81);
  con.EndLine();
  EXPECT_EQ(screen().CursorRow(), 4);
  EXPECT_EQ(screen().CursorColumn(), 1);

  con.Locate(6, 80);
  con.Print({Text("*")});
  con.Print({Using("#", 7)});  // a template's character, with no fit rule before it
  EXPECT_EQ(screen().At(7, 1).code, '7');

  con.Locate(9, 1);
  con.PrintLine({Text(std::string(80, 'x').c_str())});  // exactly 80 then a line end: one row
  EXPECT_EQ(screen().CursorRow(), 10);
}

TEST_F(ScreenOutput, EndLineOnRow24ScrollsAndKeepsRow25) {
  // The mark on row 25 goes in first, so that both the scroll and the later clearing have
  // something they could destroy.
  con.Locate(25, 1);
  con.Print({Text("K")});
  con.Locate(1, 1);
  con.Print({Text("first")});
  con.Locate(2, 1);
  con.Print({Text("second")});
  con.Locate(24, 1);
  // The line end on row 24 moves rows 2 to 24 up by one: "first" is lost, "bottom" ends on row 23,
  // row 24 becomes blank and the cursor stays there.
  con.PrintLine({Text("bottom")});
  EXPECT_EQ(screen().RowText(1).substr(0, 6), "second");
  EXPECT_EQ(screen().RowText(23).substr(0, 6), "bottom");
  EXPECT_EQ(screen().RowText(24), std::string(80, ' '));
  EXPECT_EQ(screen().At(25, 1).code, 'K');
  EXPECT_EQ(screen().CursorRow(), 24);

  con.ClearScreen();
  EXPECT_EQ(screen().At(25, 1).code, 'K');
}

TEST_F(ScreenOutput, ClearScreenFillsWithTheCurrentBackground) {
  con.SetColor(0, 7);
  con.ClearScreen();
  for (const int row : {1, 12, 24}) {
    EXPECT_EQ(screen().At(row, 40).Background(), 7);
    EXPECT_EQ(screen().At(row, 40).Foreground(), 0);
  }
  EXPECT_EQ(screen().CursorRow(), 1);
  EXPECT_EQ(screen().CursorColumn(), 1);
}

TEST_F(ScreenOutput, ColoursApplyToLaterCharactersOnly) {
  con.Locate(2, 1);
  con.Print({Text("a")});
  con.SetColor(4, 0);
  con.Print({Text("b")});
  // 20 is 16 + 4: the 16 turns blinking on and leaves colour 4, so b and c report the same
  // foreground.
  con.SetColor(20, 8);  // a blinking red on background 8, which shows as 0
  con.Print({Text("c")});
  EXPECT_EQ(screen().At(2, 1).Foreground(), 7);
  EXPECT_EQ(screen().At(2, 2).Foreground(), 4);
  EXPECT_EQ(screen().At(2, 3).Foreground(), 4);
  EXPECT_TRUE(screen().At(2, 3).Blink());
  EXPECT_EQ(screen().At(2, 3).Background(), 0);
  EXPECT_FALSE(screen().At(2, 2).Blink());
}

TEST_F(ScreenOutput, ComputedRowsAndColumnsRoundHalfToEven) {
  struct Case {
    float column;
    int expected;
  };
  // 28.5 tells this rule from rounding halves up, which would give 29; 29.5 and 35.5 go up because
  // 30 and 36 are even.
  const Case kCases[] = {{29.5f, 30}, {28.5f, 28}, {35.5f, 36}, {12.4f, 12}, {12.6f, 13}};
  for (const Case& c : kCases) {
    con.Locate(3, c.column);
    EXPECT_EQ(screen().CursorColumn(), c.expected) << c.column;
  }
  const float row = 10.5f;
  con.Locate(row);
  EXPECT_EQ(screen().CursorRow(), 10);
}

// A row or column field that holds NaN or an infinity places the cursor at the edge.
TEST_F(ScreenOutput, RowsAndColumnsThatAreNotNumbersOrInfiniteStayOnTheScreen) {
  struct Case {
    float row;
    float column;
    int expectedRow;
    int expectedColumn;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN ends at row and column 1 like minus infinity, while plus infinity stops at the last row or
  // column.
  const Case kCases[] = {{nan, nan, 1, 1}, {inf, -inf, pc::kRows, 1}, {-inf, inf, 1, pc::kColumns}};
  for (const Case& c : kCases) {
    con.Locate(c.row, c.column);
    EXPECT_EQ(screen().CursorRow(), c.expectedRow) << c.row << "," << c.column;
    EXPECT_EQ(screen().CursorColumn(), c.expectedColumn) << c.row << "," << c.column;
  }
}

TEST_F(ScreenOutput, GameTextsAreReadWhenTheStatementRuns) {
  std::string location = "Bathroom";
  float day = 3;
  const std::string_view table[] = {"", "one", "two"};
  float index = 2;
  con.Locate(5, 1);
  // The number brings its own blanks, " 3 ", which separate it from both neighbours. Index 2
  // counts from zero and picks "two".
  con.PrintLine({Text("Prices for "), Text(location), Number(day), TextAt(table, 3, index)});
  EXPECT_EQ(screen().RowText(5).substr(0, 25), "Prices for Bathroom 3 two");
}

}  // namespace
}  // namespace lt::console

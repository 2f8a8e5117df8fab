// The game on terminals of other kinds: one whose erase fills with its default colours
// (GNU screen's default), played beside one that erases in the colours selected and
// showing the same cells from the title to the game over; and a keypad in application
// mode, whose forms drive the main menu, the map and a line input.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tests/e2e/pty_harness.hpp"
#include "tests/support/vterm_screen.hpp"

namespace lt::e2e {
namespace {

using lt::testing::VtermScreen;

constexpr std::string_view kF12 = "\x1b[24~";  // ends the title's wait, and nothing else
constexpr std::string_view kDown = "\x1b[B";
constexpr std::string_view kUp = "\x1b[A";
constexpr std::string_view kLeft = "\x1b[D";

std::string Spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

std::string Free(int value) { return (value < 0 ? "-" : " ") + std::to_string(std::abs(value)); }

bool ShowsIntroduction(const PtyProcess& p) {
  return p.Row(4) == Spaces(28) + "Welcome the Lockertrade" &&
         p.Row(13) == Spaces(14) + "is greater.  Take Caution, and Sell Well" && !p.CursorVisible();
}

bool ShowsMainScreen(const PtyProcess& p, int day, int line) {
  if (p.Row(7) != Spaces(35) + "Day = " + Free(day)) return false;
  for (int n = 1; n <= 8; ++n) {
    const bool highlighted = p.Cell(8 + n, 31).background == ansi::kWhite;
    if (p.Row(8 + n).substr(0, 30) != Spaces(28) + (n == line ? "* " : "  ") ||
        highlighted != (n == line)) {
      return false;
    }
  }
  return p.Row(17).empty() && !p.CursorVisible();
}

bool ShowsMap(const PtyProcess& p, int row, int column) {
  const std::string position = "Col = " + Free(column) + "  Row = " + Free(row) + " ";
  return p.Row(21).rfind("│" + position, 0) == 0 && p.Cell(row, column).text == "*" &&
         !p.CursorVisible();
}

bool TypingAt(const PtyProcess& p, int row, int column) {
  return p.CursorVisible() && p.CursorRow() == row && p.CursorColumn() == column;
}

bool ShowsGameOver(const PtyProcess& p) {
  return p.Row(11) == Spaces(35) + "Game Over" && p.Row(18) == "Hit <ENTER> to continue?" &&
         TypingAt(p, 18, 26);
}

// The first cell where the two differ, or nothing.
std::optional<std::string> FirstDifference(const PtyProcess& shown, const VtermScreen& other) {
  for (int row = 1; row <= shown.Rows(); ++row) {
    for (int column = 1; column <= shown.Columns(); ++column) {
      const ScreenCell cell = shown.Cell(row, column);
      const VtermScreen::Look look = other.At(row, column);
      const std::string text = look.character == 0 ? " " : Utf8(look.character);
      if (cell.text != text || cell.foreground != look.foreground ||
          cell.background != look.background || cell.bold != look.bold ||
          cell.blink != look.blink || cell.reverse != look.reverse) {
        return "row " + std::to_string(row) + " column " + std::to_string(column) + ": \"" +
               cell.text + "\" fg " + std::to_string(cell.foreground) + " bg " +
               std::to_string(cell.background) + " against \"" + text + "\" fg " +
               std::to_string(look.foreground) + " bg " + std::to_string(look.background);
      }
    }
  }
  return std::nullopt;
}

// The whole output so far, on an emulator without background erase.
std::optional<std::string> ShownWithoutBackgroundErase(const PtyProcess& program,
                                                       const PtyProcess& reference) {
  VtermScreen screen(25, 80, false);
  screen.Feed(program.Output());
  return FirstDifference(reference, screen);
}

// Two games side by side, the same keys to both: on a terminal type without bce
// (screen-256color) and with it (xterm-256color).
struct SideBySide {
  PtyProcess without{LT_GAME_BINARY, Term("screen-256color")};
  PtyProcess with{LT_GAME_BINARY, Term("xterm-256color")};
  int checkpoints = 0;
  int faultsOfTheErase = 0;  // where the bce game's bytes show wrong without bce

  static PtyOptions Term(const std::string& name) {
    PtyOptions options;
    options.environment = {"TERM=" + name};
    return options;
  }

  void Send(std::string_view keys) {
    without.Send(keys);
    with.Send(keys);
  }
  void SendAndWaitUntilRead(std::string_view keys) {
    ASSERT_TRUE(without.SendAndWaitUntilRead(keys));
    ASSERT_TRUE(with.SendAndWaitUntilRead(keys));
  }

  // Both show the state; the game without bce then shows on a terminal without bce
  // exactly what the game with bce shows on its terminal.
  void Check(const std::string& what, const std::function<bool(const PtyProcess&)>& shows) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(with.WaitUntil([&] { return shows(with); })) << with.Text();
    ASSERT_TRUE(without.WaitUntil([&] { return shows(without); })) << without.Text();
    std::optional<std::string> difference;
    EXPECT_TRUE(without.WaitUntil([&] {
      with.Pump(0);
      difference = ShownWithoutBackgroundErase(without, with);
      return !difference;
    })) << *difference;
    if (ShownWithoutBackgroundErase(with, with)) ++faultsOfTheErase;
    ++checkpoints;
  }
};

TEST(GameWithoutBackgroundErase, ShowsTheCellsOfATerminalWithItFromTheTitleToTheGameOver) {
  SideBySide games;
  games.Check("introduction", ShowsIntroduction);
  games.Send(kF12);
  games.Check("main screen", [](const PtyProcess& p) { return ShowsMainScreen(p, 0, 1); });
  games.SendAndWaitUntilRead(kDown);  // the first press shows line 1 again
  const long long before = games.with.BytesWritten();
  games.Send(kDown);
  games.Check("highlight moved", [](const PtyProcess& p) { return ShowsMainScreen(p, 0, 2); });
  const long long moveWith = games.with.BytesWritten() - before;
  std::printf("highlight move: %lld bytes with background erase\n", moveWith);
  EXPECT_EQ(moveWith, 46) << "the frame bytes on a terminal with bce changed";
  games.Send(kDown);
  games.Check("line 3", [](const PtyProcess& p) { return ShowsMainScreen(p, 0, 3); });
  games.Send(kDown);
  games.Check("line 4", [](const PtyProcess& p) { return ShowsMainScreen(p, 0, 4); });
  games.Send(" ");
  games.Check("instructions", [](const PtyProcess& p) { return TypingAt(p, 12, 53); });
  games.Send("\r");
  int row = 11;
  int column = 40;
  games.Check("map", [&](const PtyProcess& p) { return ShowsMap(p, row, column); });
  // The walk to the Bathroom: through the doorway onto the word.
  const struct {
    std::string_view key;
    int times;
  } kWalk[] = {{kLeft, 27}, {kUp, 5}, {kLeft, 2}};
  for (const auto& leg : kWalk) {
    for (int i = 0; i < leg.times; ++i) {
      (leg.key == kLeft ? column : row) -= 1;
      games.Send(leg.key);
      games.Check("map step", [&](const PtyProcess& p) { return ShowsMap(p, row, column); });
    }
  }
  games.Send(kUp);
  games.Check("arrival", [](const PtyProcess& p) { return p.Row(13) == Spaces(36) + "Bathroom"; });
  games.Send(kF12);
  games.Check("day 1", [](const PtyProcess& p) { return ShowsMainScreen(p, 1, 1); });
  // The space bar opens the price list (its prices differ between the two games); q
  // caught in its Enter wait brings the game over when the list returns.
  games.Send(" ");
  for (PtyProcess* p : {&games.without, &games.with}) {
    ASSERT_TRUE(p->WaitUntil([&] { return TypingAt(*p, 17, 26); })) << p->Text();
  }
  games.SendAndWaitUntilRead("q");
  games.Send("\r");
  games.Check("game over", ShowsGameOver);
  std::printf("%d screens compared; the bytes made for bce show wrong without it on %d\n",
              games.checkpoints, games.faultsOfTheErase);
  EXPECT_GT(games.faultsOfTheErase, 0) << "no screen where the erase's colours matter";
  games.Send("\r");
  EXPECT_TRUE(games.without.WaitForExit().has_value());
  EXPECT_TRUE(games.with.WaitForExit().has_value());
}

// ---- The keypad in application mode ------------------------------------------------

namespace keypad {
constexpr std::string_view k1 = "\x1bOq";
constexpr std::string_view k2 = "\x1bOr";
constexpr std::string_view k4 = "\x1bOt";
constexpr std::string_view k6 = "\x1bOv";
constexpr std::string_view k7 = "\x1bOw";
constexpr std::string_view k8 = "\x1bOx";
constexpr std::string_view kPoint = "\x1bOn";
constexpr std::string_view kEnter = "\x1bOM";
}  // namespace keypad

void Await(PtyProcess& p, const std::string& what, const std::function<bool()>& done) {
  ASSERT_TRUE(p.WaitUntil(done)) << "no " << what << " on\n" << p.Text();
}

// The mode is asked for before the first frame. Keypad 2 and 8 move the highlight and
// the marker as the keypad's cursor keys do (4 and 6 on the map too); in a line input
// the keys are the editing keys, the game's Num Lock being off, and the keypad's Enter
// ends the line.
TEST(GameKeypad, ApplicationModeFormsDriveTheMenuTheMapAndALineInput) {
  PtyProcess p(LT_GAME_BINARY);
  Await(p, "introduction", [&] { return ShowsIntroduction(p); });
  EXPECT_LT(p.Output().find("\x1b="), p.Output().find("\x1b[2J")) << "the mode after a frame";
  p.Send(kF12);
  Await(p, "main screen", [&] { return ShowsMainScreen(p, 0, 1); });
  ASSERT_TRUE(p.SendAndWaitUntilRead(keypad::k2));
  EXPECT_TRUE(ShowsMainScreen(p, 0, 1));  // the first press shows line 1 again
  p.Send(keypad::k2);
  Await(p, "line 2", [&] { return ShowsMainScreen(p, 0, 2); });
  ASSERT_TRUE(p.SendAndWaitUntilRead(keypad::k8));
  EXPECT_TRUE(ShowsMainScreen(p, 0, 2));  // a change of direction
  p.Send(keypad::k8);
  Await(p, "line 1", [&] { return ShowsMainScreen(p, 0, 1); });
  ASSERT_TRUE(p.SendAndWaitUntilRead(keypad::k2));
  p.Send(keypad::k2);
  Await(p, "line 2 again", [&] { return ShowsMainScreen(p, 0, 2); });

  p.Send(" ");
  Await(p, "buy prompt", [&] { return TypingAt(p, 17, 29); });
  p.Send("71");
  Await(p, "71 typed", [&] { return p.Row(17) == "What would you like to buy? 71"; });
  p.Send(keypad::k4);      // Left, over the 1
  p.Send(keypad::kPoint);  // Del
  Await(p, "the 1 deleted",
        [&] { return p.Row(17) == "What would you like to buy? 7" && TypingAt(p, 17, 30); });
  p.Send(keypad::k7);  // Home
  Await(p, "cursor home", [&] { return TypingAt(p, 17, 29); });
  p.Send(keypad::k1);  // End
  Await(p, "cursor at the end", [&] { return TypingAt(p, 17, 30); });
  p.Send(keypad::kEnter);
  Await(p, "quantity prompt", [&] { return TypingAt(p, 19, 26); });
  p.Send("1");
  p.Send(keypad::kEnter);
  Await(p, "purchase",
        [&] { return p.Row(20) == "Press <ENTER> to continue" && TypingAt(p, 20, 26); });
  p.Send(keypad::kEnter);
  Await(p, "main screen after buying", [&] { return ShowsMainScreen(p, 0, 1); });

  ASSERT_TRUE(p.SendAndWaitUntilRead(keypad::k2));
  for (int line = 2; line <= 4; ++line) {
    p.Send(keypad::k2);
    Await(p, "line " + std::to_string(line), [&] { return ShowsMainScreen(p, 0, line); });
  }
  p.Send(" ");
  Await(p, "instructions", [&] { return TypingAt(p, 12, 53); });
  p.Send(keypad::kEnter);
  Await(p, "map", [&] { return ShowsMap(p, 11, 40); });
  const struct {
    std::string_view key;
    int row;
    int column;
  } kSteps[] = {
      {keypad::k4, 11, 39}, {keypad::k8, 10, 39}, {keypad::k6, 10, 40}, {keypad::k2, 11, 40}};
  for (const auto& step : kSteps) {
    p.Send(step.key);
    Await(p, "marker at " + std::to_string(step.row) + "," + std::to_string(step.column),
          [&] { return ShowsMap(p, step.row, step.column); });
  }
  p.Signal(SIGTERM);
  ASSERT_TRUE(p.WaitForExit().has_value());
  EXPECT_EQ(p.KeypadModes(), "=>");
}

}  // namespace
}  // namespace lt::e2e

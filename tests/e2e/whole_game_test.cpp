// Whole games of the real program in a pseudo-terminal, played as a player plays them
// and read back from the emulator: the title, days of trading worked out from the
// prices on the screen, the money screens, 46 moves to the net total, one game inside
// GNU screen compared cell for cell with the game alone; and the other ways out (q,
// also on a terminal that stopped reading, "8. Quit", Ctrl+C, a hang-up), bursts of
// keys sent in one write, answers meant for other programs at a line input and the main
// menu (OSC 52 answers of 5,000 and 20,000 bytes among them), and a terminal that
// becomes too small (keys dropped, Ctrl+C still a Break).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/pty_harness.hpp"
#include "tests/support/vterm_screen.hpp"

namespace lt::e2e {
namespace {

namespace key {
constexpr std::string_view kUp = "\x1b[A";
constexpr std::string_view kDown = "\x1b[B";
constexpr std::string_view kLeft = "\x1b[D";
constexpr std::string_view kEnter = "\r";
constexpr std::string_view kSpace = " ";
constexpr std::string_view kCtrlC = "\x03";
// No trap catches it and every line input ignores it: it ends a timed wait harmlessly.
constexpr std::string_view kF12 = "\x1b[24~";
}  // namespace key

struct Item {
  const char* name;
  double base;
  double range;
};
constexpr Item kItems[] = {
    {"Rolex", 200000, 400001},
    {"Gold Earrings", 140000, 40001},
    {"Stereo System", 80000, 20001},
    {"T.V.", 40000, 20001},
    {"Portable Cd Player", 16000, 20001},
    {"Miniuature T.V.", 9000, 2001},
    {"Spitwad Launcher", 2000, 2001},
};
constexpr int kSpitwad = 7;

constexpr const char* kMenuLines[] = {
    "1. Price List", "2. Buy",  "3. Sell", "4. Move", "5. Lunch Lady(loan shark)",
    "6. Penny Bank", "7. Desk", "8. Quit",
};
constexpr const char* kIntroduction[] = {
    "In this game, you are a SCHOOL TEACHER, and you sell/buy",
    "confiscated materials to other teachers and/or",
    "students. You have 45 days to make as much money",
    "as possible.  Beware of the principal, or you",
    "might get caught.  Also, you may sell inside the",
    "office for higher prices, but your chance of being",
    "is greater.  Take Caution, and Sell Well",
};

std::string Spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

std::string Repeated(std::string_view piece, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += piece;
  return text;
}

// The text of `width` cells from the given one.
std::string At(const PtyProcess& p, int row, int column, int width) {
  std::string text;
  for (int c = column; c < column + width; ++c) text += p.Cell(row, c).text;
  return text;
}

// A number as the money templates show it, without the padding: 12,345.00 or -5.00.
std::string Dollars(double value) {
  const long long cents = std::llround(std::fabs(value) * 100);
  std::string whole = std::to_string(cents / 100);
  for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3) {
    whole.insert(static_cast<std::size_t>(i), ",");
  }
  const long long rest = cents % 100;
  return (value < 0 ? "-" : "") + whole + (rest < 10 ? ".0" : ".") + std::to_string(rest);
}

std::string RightAligned(const std::string& text, int width) {
  return Spaces(width - static_cast<int>(text.size())) + text;
}

// A whole number in free format, without its trailing space: " 45", "-2".
std::string Free(double value) {
  return (value < 0 ? "-" : " ") + std::to_string(std::llround(std::fabs(value)));
}

// The value of a money or quantity field as the screen shows it.
double Amount(const std::string& text) {
  std::string digits;
  for (const char c : text) {
    if (c != ' ' && c != ',' && c != '$') digits += c;
  }
  std::size_t used = 0;
  const double value = digits.empty() ? 0 : std::stod(digits, &used);
  if (used == 0 || used != digits.size()) throw std::runtime_error("no amount in: " + text);
  return value;
}

PtyOptions Size(int rows) {
  PtyOptions options;
  options.rows = rows;
  return options;
}

// Application keypad mode was set at the start, and the last hand-back reset it
// (one that a terminal reading nothing never took is not seen).
void ExpectKeypadModeReset(const PtyProcess& p) {
  const std::string modes = p.KeypadModes();
  ASSERT_FALSE(modes.empty());
  EXPECT_EQ(modes.front(), '=') << modes;
  EXPECT_EQ(modes.back(), '>') << modes;
}

// The terminal as the player gets it back: the modes found at the start, colours
// reset, the cursor shown at the start of the row below the drawing.
void ExpectHandedBack(const PtyProcess& p, int parkRow) {
  const termios now = p.Modes();
  const termios& before = p.ModesBefore();
  EXPECT_EQ(now.c_lflag, before.c_lflag);
  EXPECT_EQ(now.c_iflag, before.c_iflag);
  EXPECT_EQ(now.c_oflag, before.c_oflag);
  EXPECT_EQ(now.c_cflag, before.c_cflag);
  EXPECT_EQ(now.c_cc[VMIN], before.c_cc[VMIN]);
  EXPECT_EQ(now.c_cc[VTIME], before.c_cc[VTIME]);
  EXPECT_TRUE(p.CursorVisible());
  EXPECT_TRUE(p.PenIsReset());
  EXPECT_EQ(p.CursorRow(), parkRow);
  EXPECT_EQ(p.CursorColumn(), 1);
  EXPECT_FALSE(p.UsedAlternateScreen());
  ExpectKeypadModeReset(p);
}

void ExpectEnded(PtyProcess& p, bool exited, int codeOrSignal) {
  const auto status = p.WaitForExit();
  ASSERT_TRUE(status.has_value()) << p.Text();
  EXPECT_EQ(status->exited, exited);
  EXPECT_EQ(exited ? status->code : status->signal, codeOrSignal);
}

struct PriceList {
  double prices[8] = {};
  double money = 0;
};

struct Desk {
  double held[8] = {};
  double paid[8] = {};
  double money = 0;
};

// The program in a terminal and the script of a player: every step sends its keys and
// waits until the screen shows their effect; a step whose screen does not come ends
// the scenario with the screen in the message.
class Player {
 public:
  explicit Player(int rows = 25) : term(LT_GAME_BINARY, Size(rows)) {}
  explicit Player(PtyOptions options, const std::string& binary = LT_GAME_BINARY)
      : term(binary, options) {}

  PtyProcess term;
  int day = 0;
  // Called with what was awaited each time the screen has shown it.
  std::function<void(const std::string& what)> afterAwait;
  bool readsSeen = true;  // the game runs as the terminal's job, whose reads can be seen

  void Await(const std::string& what, const std::function<bool()>& done) {
    if (!term.WaitUntil(done)) throw std::runtime_error("no " + what + " on\n" + term.Text());
    if (afterAwait) afterAwait(what);
  }

  // The cursor shown where a line input waits for the next character.
  bool TypingAt(int row, int column) const {
    return term.CursorVisible() && term.CursorRow() == row && term.CursorColumn() == column;
  }

  // ---- The title.
  bool ShowsBanner() const {
    const std::string blocks = Repeated("█", 11);
    if (term.Row(11) != Spaces(23) + blocks + "    BY    " + blocks) return false;
    if (term.Row(12) != Spaces(23) + blocks + "  ZORBLAX " + blocks) return false;
    for (int row = 10; row <= 13; ++row) {
      for (const int column : {24, 34, 55}) {
        const ScreenCell cell = term.Cell(row, column);
        if (cell.text != "█" || cell.foreground != ansi::kRed) return false;
      }
    }
    return term.Row(10) == Spaces(23) + Repeated("█", 32) && term.Row(13) == term.Row(10);
  }

  bool ShowsIntroduction() const {
    if (term.Row(4) != Spaces(28) + "Welcome the Lockertrade") return false;
    for (int i = 0; i < 7; ++i) {
      if (term.Row(7 + i) != Spaces(14) + kIntroduction[i]) return false;
    }
    const ScreenCell cell = term.Cell(13, 15);
    return cell.foreground == ansi::kWhite && cell.background == ansi::kBlack &&
           term.Row(14).empty() && !term.CursorVisible();
  }

  // Every frame is looked at, so a banner that the next frame soon replaces is seen.
  void WatchTitle() {
    struct Unwatch {
      PtyProcess& term;
      ~Unwatch() { term.WatchFrames(nullptr); }
    };
    bool bannerFirst = false;
    bool introduction = false;
    const Unwatch unwatch{term};
    term.WatchFrames([&] {
      if (!introduction && ShowsBanner()) bannerFirst = true;
      if (ShowsIntroduction()) introduction = true;
    });
    Await("introduction", [&] { return ShowsIntroduction(); });
    EXPECT_TRUE(bannerFirst) << "no red banner before the introduction";
  }

  // The key ends the 15-second wait (a wait's patience is shorter); the main screen of
  // day 0 follows.
  void EndTitleWith(std::string_view keys) {
    term.Send(keys);
    AwaitMainScreen(1);
  }

  void StartGame() {
    WatchTitle();
    EndTitleWith(key::kF12);
  }

  // ---- The main screen.
  bool ShowsMainScreen(int line) const {
    if (term.Row(4) != Spaces(22) + "│          Lockertrade           │") return false;
    if (term.Row(7) != Spaces(35) + "Day = " + Free(day)) return false;
    if (term.Cell(7, 36).foreground != ansi::kRed) return false;
    for (int n = 1; n <= 8; ++n) {
      const std::string mark = n == line ? "* " : "  ";
      if (term.Row(8 + n) != Spaces(28) + mark + kMenuLines[n - 1]) return false;
      const ScreenCell cell = term.Cell(8 + n, 31);
      const bool highlighted = cell.foreground == ansi::kBlack && cell.background == ansi::kWhite;
      if (highlighted != (n == line)) return false;
    }
    return term.Row(17).empty() && term.Row(21).empty();
  }

  void AwaitMainScreen(int line) {
    Await("main screen of day " + std::to_string(day) + " with line " + std::to_string(line),
          [&] { return ShowsMainScreen(line) && !term.CursorVisible(); });
  }

  // From a fresh main screen: cursor down to the line (the first press shows line 1
  // again), then the space bar.
  void Select(int line) {
    if (line > 1) {
      if (!readsSeen) {  // the game is not the terminal's own process: nothing to wait for
        term.Send(key::kDown);
      } else if (!term.SendAndWaitUntilRead(key::kDown)) {
        throw std::runtime_error("first down not read");
      }
      EXPECT_TRUE(ShowsMainScreen(1)) << term.Text();
    }
    for (int n = 2; n <= line; ++n) {
      term.Send(key::kDown);
      AwaitMainScreen(n);
    }
    term.Send(key::kSpace);
  }

  void PressEnterForMainScreen() {
    term.Send(key::kEnter);
    AwaitMainScreen(1);
  }

  // ---- Trading.
  // `queued`: what the type-ahead queue holds for the list's Enter wait.
  PriceList OpenPriceList(const std::string& queued = "") {
    Select(1);
    Await("price list", [&] {
      return term.Row(15) == Spaces(13) + "Day = " + Free(day) &&
             term.Row(17) == "Press <ENTER> to continue" + queued &&
             TypingAt(17, 26 + static_cast<int>(queued.size()));
    });
    EXPECT_EQ(term.Row(4), Spaces(31) + "Prices for Bathroom");
    PriceList list;
    for (int k = 1; k <= 7; ++k) {
      const Item& item = kItems[k - 1];
      EXPECT_EQ(At(term, 6 + k, 14, static_cast<int>(std::string(item.name).size())), item.name);
      const double price = Amount(At(term, 6 + k, 60, 10));
      EXPECT_EQ(At(term, 6 + k, 60, 10), RightAligned(Dollars(price), 10));
      EXPECT_EQ(price, std::floor(price)) << item.name;
      EXPECT_GE(price, item.base) << item.name;
      EXPECT_LE(price, item.base + item.range - 1) << item.name;
      list.prices[k] = price;
    }
    EXPECT_EQ(At(term, 14, 14, 10), "Your money");
    EXPECT_EQ(term.Cell(14, 55).text, "$");
    list.money = Amount(At(term, 14, 55, 15));
    PressEnterForMainScreen();
    return list;
  }

  void ExpectItemMenu() const {
    for (int k = 1; k <= 7; ++k) {
      EXPECT_EQ(term.Row(6 + k), Spaces(28) + "(" + std::to_string(k) + ") " + kItems[k - 1].name);
    }
    EXPECT_EQ(term.Row(14), Spaces(28) + "(8) Return to Main Menu");
  }

  void Buy(int item, int quantity) {
    Select(2);
    Await("buy prompt",
          [&] { return term.Row(17) == "What would you like to buy?" && TypingAt(17, 29); });
    ExpectItemMenu();
    term.Send(std::to_string(item) + "\r");
    Await("quantity prompt",
          [&] { return term.Row(19) == "How many would you like?" && TypingAt(19, 26); });
    term.Send(std::to_string(quantity) + "\r");
    Await("purchase",
          [&] { return term.Row(20) == "Press <ENTER> to continue" && TypingAt(20, 26); });
    PressEnterForMainScreen();
  }

  void Sell(int item, int quantity) {
    Select(3);
    Await("sell prompt",
          [&] { return term.Row(17) == "What would you like to sell?" && TypingAt(17, 30); });
    ExpectItemMenu();
    term.Send(std::to_string(item) + "\r");
    Await("quantity prompt",
          [&] { return term.Row(18) == "How many would you like to sell?" && TypingAt(18, 33); });
    term.Send(std::to_string(quantity) + "\r");
    Await("sale", [&] { return term.Row(19) == "Hit <ENTER> to continue" && TypingAt(19, 24); });
    PressEnterForMainScreen();
  }

  Desk ReadDesk() {
    Select(7);
    Await("desk", [&] { return term.Row(15) == "Hit <ENTER> to continue" && TypingAt(15, 24); });
    Desk desk;
    for (int k = 1; k <= 7; ++k) {
      const Item& item = kItems[k - 1];
      EXPECT_EQ(At(term, 4 + k, 10, static_cast<int>(std::string(item.name).size())), item.name);
      desk.held[k] = Amount(At(term, 4 + k, 35, 6));
      desk.paid[k] = Amount(At(term, 4 + k, 46, 9));
    }
    EXPECT_EQ(At(term, 13, 10, 10), "Your money");
    desk.money = Amount(At(term, 13, 55, 15));
    PressEnterForMainScreen();
    return desk;
  }

  // ---- The Lunch Lady.
  void OpenLunchLady() {
    Select(5);
    Await("Lunch Lady's menu", [&] {
      return term.Row(4) == Spaces(22) + "│          Loan Shark            │" &&
             term.Row(8) == Spaces(29) + "1. Borrow" &&
             term.Row(10) == Spaces(29) + "3. Main Menu" &&
             term.Row(12) == Spaces(7) + "What is your choice?" && TypingAt(12, 29);
    });
  }

  // Returns the debt the borrow screen shows before the loan.
  double Borrow(int amount) {
    OpenLunchLady();
    term.Send("1\r");
    Await("borrow question", [&] {
      return term.Row(7) == Spaces(15) + "Lunch Lady:  'How much would you like to borrow?'" &&
             TypingAt(7, 66);
    });
    EXPECT_EQ(At(term, 5, 28, 13), "Your debt is ");
    const double debt = Amount(At(term, 5, 41, 9));
    term.Send(std::to_string(amount) + "\r");
    Await("loan", [&] {
      return term.Row(8) == Spaces(38) + "OK" && term.Row(9) == "Hit <ENTER> to continue" &&
             TypingAt(9, 24);
    });
    PressEnterForMainScreen();
    return debt;
  }

  void Repay(int amount) {
    OpenLunchLady();
    term.Send("2\r");
    Await("repay question", [&] {
      return term.Row(7) == Spaces(13) + "Lunch Lady: 'I didn't think you would ever repay me'" &&
             term.Row(8) == Spaces(19) + "Lunch Lady: 'How much are you repaying?'" &&
             TypingAt(8, 60);
    });
    term.Send(std::to_string(amount) + "\r");
    Await("repayment", [&] {
      return term.Row(9) == Spaces(36) + "Thanks!" && term.Row(10) == "Hit <ENTER> to continue" &&
             TypingAt(10, 24);
    });
    PressEnterForMainScreen();
  }

  // ---- The piggy bank: menu, then actions, then "3" and Enter.
  void AwaitPiggyMenu() {
    Await("piggy bank's menu", [&] {
      return term.Row(4) == Spaces(23) + "│           Piggy Bank          │" &&
             term.Row(8) == Spaces(37) + "1. Deposit" &&
             term.Row(10) == Spaces(37) + "3. Main Menu" &&
             term.Row(12) == Spaces(16) + "What is your choice?" && term.Row(14).empty() &&
             TypingAt(12, 38);
    });
  }

  // Deposit ("1") or removal ("2") of the amount; returns the balance its screen showed.
  double PiggyAction(const char* choice, int amount) {
    const bool deposit = std::string_view(choice) == "1";
    term.Send(std::string(choice) + "\r");
    const std::string question = deposit ? Spaces(22) + "How much would you like to put in?"
                                         : Spaces(21) + "How much would you like to take out?";
    Await("piggy bank's question",
          [&] { return term.Row(14) == question && TypingAt(14, deposit ? 57 : 58); });
    EXPECT_EQ(At(term, 12, 26, 22), "Money in the piggy is ");
    const double balance = Amount(term.Row(12).substr(47));
    term.Send(std::to_string(amount) + "\r");
    AwaitPiggyMenu();
    return balance;
  }

  void LeavePiggyBank() {
    term.Send("3\r");
    Await("piggy bank's Enter wait",
          [&] { return term.Row(13) == "Hit <ENTER> to continue" && TypingAt(13, 24); });
    PressEnterForMainScreen();
  }

  // ---- The move.
  bool ShowsMap(int row, int column) const {
    const std::string line = Repeated("─", 78);
    const std::string position = "Col = " + Free(column) + "  Row = " + Free(row) + " ";
    if (term.Row(2) != line || term.Row(23) != line) return false;
    if (term.Row(21) != "│" + position + Spaces(76 - static_cast<int>(position.size())) + "│") {
      return false;
    }
    const std::string text = term.Text();  // one marker, on its cell
    return term.Cell(row, column).text == "*" && text.find('*') == text.rfind('*') &&
           term.Cell(5, 4).foreground == ansi::kRed && !term.CursorVisible();
  }

  void Step(std::string_view arrow, int times, int& row, int& column) {
    for (int i = 0; i < times; ++i) {
      if (arrow == key::kLeft) --column;
      if (arrow == key::kUp) --row;
      term.Send(arrow);
      Await("map with the marker at row " + std::to_string(row) + ", column " +
                std::to_string(column),
            [&] { return ShowsMap(row, column); });
    }
  }

  bool ShowsArrival() const {
    for (int row = 1; row <= term.Rows(); ++row) {
      if (term.Row(row) != (row == 13 ? Spaces(36) + "Bathroom" : "")) return false;
    }
    return !term.CursorVisible();
  }

  // Line 4, the instruction screen's Enter, the walk from row 11, column 40 through the
  // doorway onto the word "Bathroom"; F12 ends the arrival's wait. The main screen of
  // the new day follows, or on day 46 the game-over screen.
  void Move() {
    Select(4);
    Await("instruction screen", [&] {
      return term.Row(11) == Spaces(29) + "USE THE NUMPAD ARROWS" &&
             term.Row(12) == Spaces(27) + "HIT <ENTER> TO CONTINUE?" && TypingAt(12, 53);
    });
    term.Send(key::kEnter);
    int row = 11;
    int column = 40;
    Await("map", [&] { return ShowsMap(row, column); });
    Step(key::kLeft, 27, row, column);
    Step(key::kUp, 5, row, column);
    Step(key::kLeft, 2, row, column);
    term.Send(key::kUp);
    Await("arrival", [&] { return ShowsArrival(); });
    ++day;
    term.Send(key::kF12);
    if (day <= 45) AwaitMainScreen(1);
  }
};

// ---- A whole game ----------------------------------------------------------------------

class WholeGame : public ::testing::TestWithParam<int> {};

// The money the test works out from what the screens showed, checked against the
// screens that show it.
struct Books {
  double cash = 0;
  double debt = 0;
  double bank = 0;
};

// The title (its banner watched frame by frame where the terminal passes the frames on
// as they came), then trades, loans, savings and 46 moves, up to the game-over screen
// with the net total the test worked out.
void PlayToTheNetTotal(Player& player, bool watchBanner) {
  PtyProcess& term = player.term;
  if (watchBanner) {
    player.WatchTitle();
  } else {
    player.Await("introduction", [&] { return player.ShowsIntroduction(); });
  }
  // The key that ends the title's wait stays queued: the first line input shows it.
  player.EndTitleWith("x");
  const PriceList dayZero = player.OpenPriceList("x");
  Books books{dayZero.money, 0, 0};
  EXPECT_EQ(books.cash, 10000);

  const double price = dayZero.prices[kSpitwad];
  const int bought = static_cast<int>(std::min(5.0, std::floor(books.cash / price)));
  ASSERT_GE(bought, 2);
  player.Buy(kSpitwad, bought);
  books.cash -= bought * price;
  const Desk afterBuying = player.ReadDesk();
  for (int k = 1; k <= 7; ++k) {
    SCOPED_TRACE(kItems[k - 1].name);
    EXPECT_EQ(afterBuying.held[k], k == kSpitwad ? bought : 0);
    EXPECT_EQ(afterBuying.paid[k], k == kSpitwad ? price : 0);
  }
  EXPECT_EQ(afterBuying.money, books.cash);

  player.Sell(kSpitwad, 1);
  books.cash += price;

  books.debt = player.Borrow(2500);
  EXPECT_EQ(books.debt, 5000);
  books.cash += 2500;
  books.debt += 2500;
  player.Repay(1000);
  books.cash -= 1000;
  books.debt -= 1000;

  player.Select(6);
  player.AwaitPiggyMenu();
  EXPECT_EQ(player.PiggyAction("1", 3000), 0);
  EXPECT_EQ(player.PiggyAction("2", 500), 3000);
  EXPECT_EQ(player.PiggyAction("1", 0), 2500);
  player.LeavePiggyBank();
  books.bank = 2500;
  books.cash -= 2500;

  const Desk afterSelling = player.ReadDesk();
  EXPECT_EQ(afterSelling.held[kSpitwad], bought - 1);
  EXPECT_EQ(afterSelling.paid[kSpitwad], 0);
  EXPECT_EQ(afterSelling.money, books.cash);
  const PriceList again = player.OpenPriceList();  // locked since the first look
  for (int k = 1; k <= 7; ++k) EXPECT_EQ(again.prices[k], dayZero.prices[k]);
  EXPECT_EQ(again.money, books.cash);

  player.Move();
  const PriceList dayOne = player.OpenPriceList();
  EXPECT_EQ(dayOne.money, books.cash);
  player.Sell(kSpitwad, bought - 1);
  books.cash += (bought - 1) * dayOne.prices[kSpitwad];
  EXPECT_EQ(player.Borrow(0), books.debt);
  EXPECT_EQ(player.ReadDesk().money, books.cash);

  player.Move();
  for (int day = 2; day <= 45; ++day) {
    EXPECT_EQ(player.OpenPriceList().money, books.cash);
    player.Move();
  }

  player.Await("game-over screen", [&] {
    return term.Row(18) == "Hit <ENTER> to continue?" && player.TypingAt(18, 26);
  });
  const double net = static_cast<float>(static_cast<float>(books.cash - books.debt) + books.bank);
  EXPECT_EQ(term.Row(11), Spaces(35) + "Game Over");
  EXPECT_EQ(term.Cell(11, 36).foreground, ansi::kRed);
  EXPECT_EQ(term.Row(12), Spaces(9) + "Your Net Total = " + RightAligned(Dollars(books.cash), 14));
  EXPECT_EQ(term.Row(13),
            Spaces(9) + "Money owed     = " + Spaces(4) + RightAligned(Dollars(books.debt), 10));
  EXPECT_EQ(term.Row(14), Spaces(9) + "Money is bank  = " + RightAligned(Dollars(books.bank), 14));
  EXPECT_EQ(term.Row(15), Spaces(26) + "--------------");
  EXPECT_EQ(term.Row(16), Spaces(26) + RightAligned(Dollars(net), 14));
}

TEST_P(WholeGame, FromTheTitleThroughTradesLoansSavingsAndFortySixMovesToTheNetTotal) {
  Player player(GetParam());
  PtyProcess& term = player.term;
  PlayToTheNetTotal(player, true);
  term.Send(key::kEnter);
  ExpectEnded(term, true, 0);
  EXPECT_EQ(term.Row(11), Spaces(35) + "Game Over");
  EXPECT_EQ(term.Bells(), 0);
  ExpectHandedBack(term, 19);
}

INSTANTIATE_TEST_SUITE_P(TerminalRows, WholeGame, ::testing::Values(25, 24));

// ---- Inside GNU screen -----------------------------------------------------------------

// A folder of the test's own, removed with it.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    char name[] = "/tmp/lt-screen-XXXXXX";
    if (mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = name;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The processes of a screen session, ended with the test whatever happened: the server
// (its socket is named by its process id) and everything under it.
class ScreenSessions {
 public:
  explicit ScreenSessions(std::string sockets) : sockets_(std::move(sockets)) {}
  ~ScreenSessions() {
    std::error_code ignored;
    for (const auto& socket : std::filesystem::directory_iterator(sockets_, ignored)) {
      const pid_t server = static_cast<pid_t>(std::atoi(socket.path().filename().c_str()));
      if (server <= 0) continue;
      std::vector<pid_t> tree = {server};
      for (std::size_t i = 0; i < tree.size(); ++i) {
        for (const pid_t child : ChildrenOf(tree[i])) tree.push_back(child);
      }
      for (const pid_t pid : tree) kill(pid, SIGKILL);
    }
  }
  ScreenSessions(const ScreenSessions&) = delete;
  ScreenSessions& operator=(const ScreenSessions&) = delete;

 private:
  static std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> children;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
      const pid_t pid = static_cast<pid_t>(std::atoi(entry.path().filename().c_str()));
      if (pid <= 0) continue;
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      std::getline(stat, line);
      const std::size_t close = line.rfind(')');  // after the name, which may hold spaces
      if (close == std::string::npos) continue;
      char state = 0;
      int ppid = 0;
      std::istringstream(line.substr(close + 1)) >> state >> ppid;
      if (ppid == parent) children.push_back(pid);
    }
    return children;
  }

  std::string sockets_;
};

// The first cell where the terminal shows something other than the emulator, or nothing.
std::optional<std::string> FirstDifference(const PtyProcess& term,
                                           const lt::testing::VtermScreen& alone) {
  for (int row = 1; row <= term.Rows(); ++row) {
    for (int column = 1; column <= term.Columns(); ++column) {
      const ScreenCell shown = term.Cell(row, column);
      const lt::testing::VtermScreen::Look look = alone.At(row, column);
      const std::string text = look.character == 0 ? " " : Utf8(look.character);
      if (shown.text != text || shown.foreground != look.foreground ||
          shown.background != look.background || shown.bold != look.bold ||
          shown.blink != look.blink || shown.reverse != look.reverse) {
        return "row " + std::to_string(row) + " column " + std::to_string(column) + ": \"" +
               shown.text + "\" fg " + std::to_string(shown.foreground) + " bg " +
               std::to_string(shown.background) + " inside screen, \"" + text + "\" fg " +
               std::to_string(look.foreground) + " bg " + std::to_string(look.background) +
               " alone";
      }
    }
  }
  return std::nullopt;
}

// Debian's screen with its default settings (no ~/.screenrc; -ln only keeps it from
// the login records), TERM=xterm outside. The game inside runs under script(1), whose
// log holds every byte the game wrote: fed to an emulator of its own, they show the
// game as it looks outside screen. At every screen the player waits for, the terminal
// shows through screen exactly what the game shows alone, cell for cell.
TEST(GameInScreen, AWholeGameInsideScreenWithDefaultSettingsMatchesTheGameAlone) {
  const TemporaryFolder folder;
  const std::string sockets = folder.Path() + "/sockets";
  mkdir(sockets.c_str(), 0700);
  const std::string log = folder.Path() + "/game.log";
  PtyOptions options;
  options.arguments = {"-ln", "script", "-qfc", LT_GAME_BINARY, log};
  options.environment = {"TERM=xterm",           "TERMINFO",      "HOME=" + folder.Path(),
                         "SCREENDIR=" + sockets, "SHELL=/bin/sh", "SCREENRC",
                         "SYSSCREENRC"};
  const ScreenSessions sessions(sockets);
  Player player(options, LT_SCREEN_BINARY);
  player.readsSeen = false;
  lt::testing::VtermScreen alone(25, 80);
  std::size_t fed = 0;
  const auto feed = [&] {
    std::ifstream file(log, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    const std::size_t start = bytes.find('\n');  // after script's own first line
    if (start == std::string::npos) return;
    fed = std::max(fed, start + 1);
    alone.Feed(std::string_view(bytes).substr(fed));
    fed = bytes.size();
  };
  int checked = 0;
  player.afterAwait = [&](const std::string& what) {
    std::optional<std::string> difference;
    const bool same = player.term.WaitUntil([&] {
      feed();
      difference = FirstDifference(player.term, alone);
      return !difference;
    });
    if (!same) throw std::runtime_error(what + ": " + *difference + "\n" + player.term.Text());
    ++checked;
  };
  PlayToTheNetTotal(player, false);
  std::printf("%d screens compared cell for cell\n", checked);
  EXPECT_GT(checked, 400);
  player.term.Send(key::kEnter);
  ASSERT_TRUE(player.term.WaitForExit().has_value());
}

// ---- Other ways out --------------------------------------------------------------------

struct QuitCase {
  const char* name;
  int line;  // selected with the space bar, or 0: q pressed
  bool mainScreenKept;
  int parkRow;
};
void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.name; }
const QuitCase kQuitCases[] = {
    {"QAtTheMainMenu", 0, true, 17},
    {"TheSpaceBarOn8Quit", 8, false, 2},  // nothing drawn: parked below row 1
};

class QuitAtTheMainMenuEndsAtOnceAndKeepsTheScreen : public ::testing::TestWithParam<QuitCase> {};

TEST_P(QuitAtTheMainMenuEndsAtOnceAndKeepsTheScreen, Game) {
  const QuitCase& c = GetParam();
  Player player;
  player.StartGame();
  if (c.line == 0) {
    player.term.Send("q");
  } else {
    player.Select(c.line);
  }
  ExpectEnded(player.term, true, 0);
  EXPECT_EQ(player.ShowsMainScreen(1), c.mainScreenKept) << player.term.Text();
  if (!c.mainScreenKept) {
    EXPECT_EQ(player.term.Text(), std::string(25, '\n'));
  }
  ExpectHandedBack(player.term, c.parkRow);
}

INSTANTIATE_TEST_SUITE_P(GameExit, QuitAtTheMainMenuEndsAtOnceAndKeepsTheScreen,
                         ::testing::ValuesIn(kQuitCases),
                         [](const ::testing::TestParamInfo<QuitCase>& param) {
                           return std::string(param.param.name);
                         });

struct BreakCase {
  const char* name;
  std::function<void(Player&)> reachInput;
  const char* typed;
  int row;
  std::string shown;  // the row before Ctrl+C
};
void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }
const BreakCase kBreakCases[] = {
    {"TheBuyScreensItem", [](Player& p) { p.Select(2); }, "12", 17,
     "What would you like to buy? 12"},
    {"ThePiggyBanksDeposit",
     [](Player& p) {
       p.Select(6);
       p.AwaitPiggyMenu();
       p.term.Send("1\r");
     },
     "250", 14, Spaces(22) + "How much would you like to put in?250"},
    {"ThePriceListsEnterWait", [](Player& p) { p.Select(1); }, "", 17, "Press <ENTER> to continue"},
};

class CtrlCInALineInputPrintsBreakAfterTheTypedText : public ::testing::TestWithParam<BreakCase> {};

TEST_P(CtrlCInALineInputPrintsBreakAfterTheTypedText, Game) {
  const BreakCase& c = GetParam();
  Player player;
  player.StartGame();
  c.reachInput(player);
  player.term.Send(c.typed);
  player.Await("typed text", [&] {
    return player.term.Row(c.row) == c.shown &&
           player.TypingAt(c.row, static_cast<int>(c.shown.size()) + 1);
  });
  player.term.Send(key::kCtrlC);
  ExpectEnded(player.term, true, 0);
  EXPECT_EQ(player.term.Row(c.row), c.shown + "*Break*");
  ExpectHandedBack(player.term, c.row + 1);
}

INSTANTIATE_TEST_SUITE_P(GameExit, CtrlCInALineInputPrintsBreakAfterTheTypedText,
                         ::testing::ValuesIn(kBreakCases),
                         [](const ::testing::TestParamInfo<BreakCase>& param) {
                           return std::string(param.param.name);
                         });

TEST(GameExit, QuitInsideASelectedScreenShowsTheGameOverScreenWhenItReturns) {
  Player player;
  player.StartGame();
  player.Select(2);
  player.Await("buy prompt", [&] { return player.TypingAt(17, 29); });
  // Caught by its trap, not typed; its handler runs after the line input.
  ASSERT_TRUE(player.term.SendAndWaitUntilRead("q"));
  EXPECT_EQ(player.term.Row(17), "What would you like to buy?");
  player.term.Send("8\r");
  player.Await("game-over screen", [&] {
    return player.term.Row(18) == "Hit <ENTER> to continue?" && player.TypingAt(18, 26);
  });
  EXPECT_EQ(player.term.Row(11), Spaces(35) + "Game Over");
  EXPECT_EQ(player.term.Row(12), Spaces(9) + "Your Net Total =      10,000.00");
  EXPECT_EQ(player.term.Row(13), Spaces(9) + "Money owed     =       5,000.00");
  EXPECT_EQ(player.term.Row(14), Spaces(9) + "Money is bank  =           0.00");
  EXPECT_EQ(player.term.Row(16), Spaces(26) + "      5,000.00");
  player.term.Send(key::kEnter);
  ExpectEnded(player.term, true, 0);
  ExpectHandedBack(player.term, 19);
}

// In the buy screen's line input, with an answer half typed.
void ReachBuyAnswer(Player& player) {
  player.StartGame();
  player.Select(2);
  player.term.Send("1");
  player.Await("typed answer", [&] {
    return player.term.Row(17) == "What would you like to buy? 1" && player.TypingAt(17, 30);
  });
}

TEST(GameExit, HangUpInALineInputEndsTheProgramAtOnce) {
  Player player;
  ReachBuyAnswer(player);
  player.term.HangUp();
  ExpectEnded(player.term, true, 1);  // the input ended
  EXPECT_EQ(player.term.ErrorOutput(),
            "lockertrade: the terminal hung up; the game is kept: run lockertrade to go on\n");
  // The terminal is gone with its modes; what was shown before stays.
  EXPECT_EQ(player.term.Row(17), "What would you like to buy? 1");
}

TEST(GameExit, HangUpSignalInALineInputHandsTheTerminalBack) {
  Player player;
  ReachBuyAnswer(player);
  player.term.Signal(SIGHUP);
  ExpectEnded(player.term, false, SIGHUP);
  EXPECT_EQ(player.term.Row(17), "What would you like to buy? 1");
  ExpectHandedBack(player.term, 18);
}

// Until the program's output stands still: the terminal holds bytes it has not read,
// and the program has written nothing more for a while.
bool OutputStalled(PtyProcess& p) {
  long long written = -2;
  auto since = std::chrono::steady_clock::now();
  return p.WaitUntil([&] {
    const long long now = p.BytesWritten();
    if (now != written) {
      written = now;
      since = std::chrono::steady_clock::now();
      return false;
    }
    return p.UnreadOutput() > 0 &&
           std::chrono::steady_clock::now() - since >= std::chrono::milliseconds(300);
  });
}

// q on a terminal that has stopped reading (its output filled by the redraws of a
// resize storm): the game ends within its bounds, and once the terminal reads again
// the hand-back has come through in full, the flags popped.
TEST(GameExit, QuitWhileTheTerminalReadsNothingHandsItBackOnceItReadsAgain) {
  PtyOptions options;
  options.answers = TerminalAnswers::kProtocol;
  Player player(options);
  player.StartGame();
  ASSERT_EQ(player.term.Keyboard().Depth(), 1u);
  player.term.Freeze(true);
  for (int i = 0; i < 400; ++i) {
    player.term.Resize(i % 2 == 0 ? 30 : 25, i % 2 == 0 ? 100 : 80);
    player.term.Pump(1);
  }
  ASSERT_TRUE(OutputStalled(player.term));
  player.term.Send("q");
  ExpectEnded(player.term, true, 0);
  player.term.Freeze(false);
  ASSERT_TRUE(player.term.WaitUntil([&] {
    return player.term.Keyboard().Depth() == 0 && player.term.CursorVisible();
  })) << player.term.Text();
  player.term.Pump(0);
  EXPECT_EQ(player.term.Keyboard().Pops(), 1);
  ExpectHandedBack(player.term, 17);
}

// ---- Answers meant for other programs on the same terminal ----------------------------

// What a terminal answers to another program's queries, as it sends them: a background
// colour (OSC 11), the cursor style (DCS DECRQSS, with the q of DECSCUSR), a capability
// (DCS XTGETTCAP) and a graphics answer (APC). None of it is a key.
constexpr std::string_view kForeignAnswers[] = {
    "\x1b]11;rgb:0000/0000/0000\x07",
    "\x1b]11;rgb:ffff/ffff/dddd\x1b\\",
    "\x1bP1$r2 q\x1b\\",
    "\x1bP1+r544e=787465726d\x1b\\",
    "\x1b_Gi=31;OK\x1b\\",
};

TEST(GameKeys, AnswersForOtherProgramsTypeNothingAndRingNoBell) {
  Player player;
  ReachBuyAnswer(player);
  for (const std::string_view answer : kForeignAnswers) {
    SCOPED_TRACE(answer.substr(1));
    ASSERT_TRUE(player.term.SendAndWaitUntilRead(answer));
    EXPECT_EQ(player.term.Row(17), "What would you like to buy? 1");
    EXPECT_TRUE(player.TypingAt(17, 30));
  }
  EXPECT_EQ(player.term.Bells(), 0);
  player.term.Send("2");  // keys are typed as before
  player.Await("typed answer", [&] {
    return player.term.Row(17) == "What would you like to buy? 12" && player.TypingAt(17, 31);
  });
}

TEST(GameKeys, AnswersForOtherProgramsDoNothingAtTheMainMenu) {
  Player player;
  player.StartGame();
  std::string all;
  for (const std::string_view answer : kForeignAnswers) all += answer;
  ASSERT_TRUE(player.term.SendAndWaitUntilRead(all));
  EXPECT_TRUE(player.ShowsMainScreen(1)) << player.term.Text();  // the q in one did not quit
  EXPECT_EQ(player.term.Bells(), 0);
  player.Select(2);  // the menu answers its keys as before
  player.Await("buy prompt", [&] { return player.TypingAt(17, 29); });
  EXPECT_EQ(player.term.Bells(), 0);
}

// A clipboard's content as a terminal answers OSC 52 (base64, with many a q in it),
// of the given length in all: longer than the part of a string the game keeps to give
// back if it turns out to be none.
std::string ClipboardAnswer(std::size_t length) {
  std::string answer = "\x1b]52;c;";
  while (answer.size() < length - 1) answer += "cXVpdCBx/q+Qq0";
  answer.resize(length - 1);
  return answer + "\x07";
}

TEST(GameKeys, LongAnswersForOtherProgramsTypeNothingAtTheMenuOrInAnAnswer) {
  for (const std::size_t length : {std::size_t{5000}, std::size_t{20000}}) {
    SCOPED_TRACE(::testing::Message() << length << " bytes");
    Player player;
    player.StartGame();
    ASSERT_TRUE(player.term.SendAndWaitUntilRead(ClipboardAnswer(length)));
    EXPECT_TRUE(player.ShowsMainScreen(1)) << player.term.Text();  // its q did not quit
    player.Select(2);
    player.Await("buy prompt", [&] { return player.TypingAt(17, 29); });
    player.term.Send("1");
    player.Await("typed answer", [&] {
      return player.term.Row(17) == "What would you like to buy? 1" && player.TypingAt(17, 30);
    });
    ASSERT_TRUE(player.term.SendAndWaitUntilRead(ClipboardAnswer(length)));
    EXPECT_EQ(player.term.Row(17), "What would you like to buy? 1");
    EXPECT_TRUE(player.TypingAt(17, 30));
    EXPECT_EQ(player.term.Bells(), 0);
    player.term.Send("2");  // the game goes on: keys are typed as before
    player.Await("typed answer", [&] {
      return player.term.Row(17) == "What would you like to buy? 12" && player.TypingAt(17, 31);
    });
    player.term.Send(key::kCtrlC);
    ExpectEnded(player.term, true, 0);
  }
}

// ---- Keys that keep the map's handlers after a move -----------------------------------

TEST(GameMove, CursorLeftAtTheMainMenuAfterAMoveWalksTheMarkerAlongTheWordAndArrivesAgain) {
  Player player;
  player.StartGame();
  player.Move();
  // The marker stands on column 11 of the word; one step left keeps it on the word.
  player.term.Send(key::kLeft);
  player.Await("second arrival", [&] { return player.ShowsArrival(); });
  player.day = 2;
  player.term.Send(key::kF12);
  player.AwaitMainScreen(1);
  EXPECT_EQ(player.OpenPriceList().money, 10000);
  player.term.Send("q");
  ExpectEnded(player.term, true, 0);
  ExpectHandedBack(player.term, 17);
}

// ---- Keys that arrive together ---------------------------------------------------------

// Each burst goes to the terminal in one write, as a paste, a batching link or
// `tmux send-keys` brings it; the game acts on its keys one after another, as if they
// had been typed one at a time. Prints the figures of a burst of 100 map moves.
TEST(GameBurst, EachBurstInOneWriteActsAsItsKeysTypedOneByOne) {
  Player player;
  PtyProcess& term = player.term;
  player.StartGame();
  // Four downs on a fresh main screen: line 4 (the first shows line 1 again).
  ASSERT_TRUE(term.SendInOneWrite(Repeated(key::kDown, 4)));
  player.AwaitMainScreen(4);
  // Down and the space bar from line 4: the Lunch Lady, not the move.
  ASSERT_TRUE(term.SendInOneWrite(std::string(key::kDown) + std::string(key::kSpace)));
  player.Await("Lunch Lady's menu", [&] {
    return term.Row(4) == Spaces(22) + "│          Loan Shark            │" &&
           term.Row(12) == Spaces(7) + "What is your choice?" && player.TypingAt(12, 29);
  });
  // Typed answers for two line inputs, whole and in order: "3" (the main menu) and
  // the Enter of her last wait.
  ASSERT_TRUE(term.SendInOneWrite("3\r\r"));
  player.AwaitMainScreen(1);
  // Four downs, the space bar, the instruction screen's Enter and ten lefts: the map,
  // its marker ten columns left of the start.
  ASSERT_TRUE(term.SendInOneWrite(Repeated(key::kDown, 4) + std::string(key::kSpace) +
                                  std::string(key::kEnter) + Repeated(key::kLeft, 10)));
  player.Await("map with the marker at column 30", [&] { return player.ShowsMap(11, 30); });

  // 100 moves: 28 lefts to column 2, then 72 rights to column 74; only all of them
  // together end there.
  constexpr std::string_view kRight = "\x1b[C";
  const auto written = std::chrono::steady_clock::now();
  ASSERT_TRUE(term.SendInOneWrite(Repeated(key::kLeft, 28) + Repeated(kRight, 72)));
  player.Await("map after 100 moves", [&] { return player.ShowsMap(11, 74); });
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - written).count();
  std::printf(
      "[ figure ] 100 map moves in one write of 300 bytes: marker at row 11, column 74; "
      "%.1f ms from the write to the last frame\n",
      ms);
  RecordProperty("burst_100_moves_ms", std::to_string(ms));

  // The rest of the walk onto the word and the key that ends the arrival's wait.
  ASSERT_TRUE(term.SendInOneWrite(Repeated(key::kLeft, 61) + Repeated(key::kUp, 5) +
                                  Repeated(key::kLeft, 2) + std::string(key::kUp) +
                                  std::string(key::kF12)));
  player.day = 1;
  player.AwaitMainScreen(1);
  // The price list and its Enter, line 2, the buy screen, "ab" and Ctrl+C: the break
  // acts after the line editor has taken the keys before it.
  ASSERT_TRUE(term.SendInOneWrite(std::string(key::kSpace) + std::string(key::kEnter) +
                                  Repeated(key::kDown, 2) + std::string(key::kSpace) + "ab" +
                                  std::string(key::kCtrlC)));
  ExpectEnded(term, true, 0);
  EXPECT_EQ(term.Row(17), "What would you like to buy? ab*Break*");
  EXPECT_EQ(term.Bells(), 0);
  ExpectHandedBack(term, 18);
}

// ---- A terminal that speaks the kitty keyboard protocol -------------------------------

namespace protocol_key {
constexpr std::string_view kLoneShift = "\x1b[57441;130u";  // with Num Lock on
constexpr std::string_view kKeypad2 = "\x1b[57401;129;50u";
constexpr std::string_view kKeypad8 = "\x1b[57407;129;56u";
constexpr std::string_view kKeypad7 = "\x1b[57406;129;55u";
constexpr std::string_view kSpace = "\x1b[32;129;32u";
constexpr std::string_view kEnter = "\x1b[13;129u";
constexpr std::string_view kQ = "\x1b[113;129;113u";
constexpr std::string_view kCtrlC = "\x1b[99;133u";
}  // namespace protocol_key

// Num Lock on, as most desktops start: a lone Shift ends the introduction's wait, the
// keypad's arrows move the highlight, its other digits type, the space bar selects, and
// Q or Ctrl+C end the game with the flags popped.
class WithNumLockOnTheKeypadPlaysAndEveryEndPopsTheFlags : public ::testing::TestWithParam<bool> {};

TEST_P(WithNumLockOnTheKeypadPlaysAndEveryEndPopsTheFlags, Game) {
  const bool breakInLineInput = GetParam();
  PtyOptions options;
  options.answers = TerminalAnswers::kProtocol;
  Player player(options);
  player.WatchTitle();
  ASSERT_TRUE(player.term.WaitUntil([&] { return player.term.Keyboard().Depth() == 1; }));
  player.EndTitleWith(protocol_key::kLoneShift);
  ASSERT_TRUE(player.term.SendAndWaitUntilRead(protocol_key::kKeypad2));
  EXPECT_TRUE(player.ShowsMainScreen(1)) << player.term.Text();  // the first press
  player.term.Send(protocol_key::kKeypad2);
  player.AwaitMainScreen(2);
  ASSERT_TRUE(player.term.SendAndWaitUntilRead(protocol_key::kKeypad8));
  EXPECT_TRUE(player.ShowsMainScreen(2)) << player.term.Text();  // a change of direction
  player.term.Send(protocol_key::kKeypad8);
  player.AwaitMainScreen(1);
  player.term.Send(protocol_key::kSpace);
  // Keypad 8 is caught by its trap in the Enter wait; keypad 7 types its digit.
  player.term.Send(protocol_key::kKeypad8);
  player.term.Send(protocol_key::kKeypad7);
  player.Await("price list with the digit typed", [&] {
    return player.term.Row(17) == "Press <ENTER> to continue7" && player.TypingAt(17, 27);
  });
  player.term.Send(protocol_key::kEnter);
  player.AwaitMainScreen(1);
  if (breakInLineInput) {
    player.Select(2);
    player.Await("buy prompt", [&] { return player.TypingAt(17, 29); });
    player.term.Send(protocol_key::kCtrlC);
    ExpectEnded(player.term, true, 0);
    EXPECT_EQ(player.term.Row(17), "What would you like to buy? *Break*");
    ExpectHandedBack(player.term, 18);
  } else {
    player.term.Send(protocol_key::kQ);
    ExpectEnded(player.term, true, 0);
    ExpectHandedBack(player.term, 17);
  }
  EXPECT_EQ(player.term.Keyboard().Depth(), 0u);
  EXPECT_EQ(player.term.Keyboard().Pops(), 1);
}

INSTANTIATE_TEST_SUITE_P(GameProtocol, WithNumLockOnTheKeypadPlaysAndEveryEndPopsTheFlags,
                         ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& param) {
                           return std::string(param.param ? "CtrlCInALineInput" : "QAtTheMainMenu");
                         });

// ---- A terminal too small for the game -------------------------------------------------

// While the message shows, keys are dropped with a bell: the highlight stays where the
// player last saw it. Once the screen shows again the game goes on from there.
TEST(GameResize, TooSmallShowsTheMessageDropsTheKeysAndTheGameGoesOn) {
  Player player;
  player.StartGame();
  struct Small {
    int rows;
    int columns;
  };
  for (const Small s : {Small{24, 79}, Small{23, 80}}) {
    player.term.Resize(s.rows, s.columns);
    const std::string message = "Lockertrade needs a terminal of at least 80x24 (this one is " +
                                std::to_string(s.columns) + "x" + std::to_string(s.rows) + ").";
    player.Await("too-small message", [&] { return player.term.Row(1) == message; });
    EXPECT_EQ(player.term.Text(), message + std::string(static_cast<std::size_t>(s.rows), '\n'));
    const int bells = player.term.Bells();
    ASSERT_TRUE(player.term.SendAndWaitUntilRead(std::string(key::kDown) + "q"));
    EXPECT_TRUE(player.term.WaitUntil([&] { return player.term.Bells() > bells; }));
    EXPECT_EQ(player.term.Row(1), message);
  }
  player.term.Resize(24, 80);
  player.AwaitMainScreen(1);
  player.term.Resize(25, 80);
  // The first press on the fresh main screen shows line 1 again, the second line 2.
  player.term.Send(key::kDown);
  player.term.Send(key::kDown);
  player.AwaitMainScreen(2);
  player.term.Send(key::kSpace);
  player.Await("buy prompt", [&] {
    return player.term.Row(17) == "What would you like to buy?" && player.TypingAt(17, 29);
  });
  player.ExpectItemMenu();
  player.term.Send("8\r");
  player.AwaitMainScreen(1);
  player.term.Send("q");
  ExpectEnded(player.term, true, 0);
  ExpectHandedBack(player.term, 17);
}

// Ctrl+C is still the game's Break while the message shows: the program ends at once,
// the message kept; the typed answer's other keys never reached the game.
TEST(GameResize, CtrlCWhileTooSmallStillBreaks) {
  Player player;
  ReachBuyAnswer(player);
  player.term.Resize(20, 70);
  player.Await("too-small message", [&] { return player.term.Shows("this one is 70x20"); });
  player.term.Send("2\r\x03");
  ExpectEnded(player.term, true, 0);
  EXPECT_TRUE(player.term.Shows("this one is 70x20"));
  EXPECT_EQ(player.term.ErrorOutput(), "");
}

}  // namespace
}  // namespace lt::e2e

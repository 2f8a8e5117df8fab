// The terminal edition's conventions, on the real program in a pseudo-terminal: the
// arguments it answers (--help, --version) and refuses, a failed write of the answer
// and a closed pipe as standard error, TERM=dumb and an unset TERM, the locale's
// character set out and in (7-bit output with DEC line drawing, typed bytes of a
// single-byte set, a C locale's Cyrillic letter) and NO_COLOR.
#include <gtest/gtest.h>
#include <termios.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/pty_harness.hpp"

namespace lt::e2e {
namespace {

using Environment = std::map<std::string, std::optional<std::string>>;

constexpr std::string_view kDown = "\x1b[B";
constexpr std::string_view kF12 = "\x1b[24~";  // ends the title's wait, and nothing else
constexpr std::string_view kCtrlC = "\x03";
constexpr char kBox[] = "│          Lockertrade           │";

// A change without a value is passed on as the bare name, which stands for an unset variable. An
// empty value becomes "NAME=", so the tests can tell unset from empty.
PtyOptions Options(std::vector<std::string> arguments, const Environment& changes = {}) {
  PtyOptions options;
  options.arguments = std::move(arguments);
  for (const auto& [name, value] : changes) {
    options.environment.push_back(value ? name + "=" + *value : name);
  }
  return options;
}

std::string Spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

std::size_t BytesAbove127(std::string_view bytes) {
  // Without the cast, a byte such as 0xe9 would be negative where char is signed and would never
  // count as above 127.
  return static_cast<std::size_t>(std::count_if(
      bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) > 127; }));
}

// Whether any SGR sequence in the bytes selects a colour (30-49, 90-107).
bool SelectsColour(std::string_view bytes) {
  for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos;
       at = bytes.find("\x1b[", at + 2)) {
    // The parameters run up to the first character that is neither a digit nor a semicolon.
    // Sequences that do not end in m there, such as cursor moves or those with a question mark,
    // are skipped.
    const std::size_t end = bytes.find_first_not_of("0123456789;", at + 2);
    if (end == std::string_view::npos || bytes[end] != 'm') continue;
    std::string_view params = bytes.substr(at + 2, end - at - 2);
    while (!params.empty()) {
      // Parameters are taken one at a time: "1;31" gives 1, then 31, which is a colour. An empty
      // parameter counts as 0, the reset, and is handled apart because stoi throws on an empty
      // string.
      const std::size_t semicolon = std::min(params.find(';'), params.size());
      const int value = semicolon == 0 ? 0 : std::stoi(std::string(params.substr(0, semicolon)));
      if ((value >= 30 && value <= 49) || (value >= 90 && value <= 107)) return true;
      // After the last parameter there is no semicolon to remove, and the minimum keeps
      // remove_prefix from going past the end.
      params.remove_prefix(std::min(semicolon + 1, params.size()));
    }
  }
  return false;
}

// Compares the local, input and output flags with those from before the start, so a program that
// changed echo or line mode without restoring it is caught.
void ExpectModesUntouched(const PtyProcess& p) {
  const termios now = p.Modes();
  EXPECT_EQ(now.c_lflag, p.ModesBefore().c_lflag);
  EXPECT_EQ(now.c_iflag, p.ModesBefore().c_iflag);
  EXPECT_EQ(now.c_oflag, p.ModesBefore().c_oflag);
}

void ExpectExit(PtyProcess& p, int code) {
  const auto status = p.WaitForExit();
  // The ASSERT protects the dereferences below, but it returns from this helper only. The calling
  // test goes on after a failure here, as it does with the Reach helpers.
  ASSERT_TRUE(status.has_value()) << p.Text();
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, code);
}

// The main screen of day 0 with the highlight on `line`.
bool ShowsMainScreen(const PtyProcess& p, int line) {
  // The eight menu lines stand on rows 9 to 16, with the mark at column 29 and the text from
  // column 31. Every row is checked, so a half-drawn change with two marks or none does not match.
  // The cursor must be hidden as well.
  if (p.Row(4) != Spaces(22) + kBox || p.Row(7) != Spaces(35) + "Day =  0") return false;
  for (int n = 1; n <= 8; ++n) {
    if (p.Row(8 + n).substr(0, 30) != Spaces(28) + (n == line ? "* " : "  ")) return false;
  }
  return !p.CursorVisible();
}

// The title to its end, where any key ends the introduction's wait.
void ReachMainScreen(PtyProcess& p) {
  ASSERT_TRUE(p.WaitForText("Welcome the Lockertrade"))
      << p.Text() << p.ErrorOutput() << "(" << p.Output().size() << " bytes written)";
  p.Send(kF12);
  ASSERT_TRUE(p.WaitUntil([&] { return ShowsMainScreen(p, 1); })) << p.Text();
}

// From a fresh main screen to the buy screen's first answer.
void ReachBuyAnswer(PtyProcess& p) {
  ReachMainScreen(p);
  // As the screen looks the same after this press, no wait for its contents could tell that the
  // key has arrived. The helper therefore waits until the program has read it.
  ASSERT_TRUE(p.SendAndWaitUntilRead(kDown));  // the first press shows line 1 again
  p.Send(kDown);
  ASSERT_TRUE(p.WaitUntil([&] { return ShowsMainScreen(p, 2); })) << p.Text();
  p.Send(" ");
  // The prompt has 27 characters and a blank follows, so the answer starts at column 29. Waiting
  // for the text, the visible cursor and its column together makes sure that the program is ready
  // for typing.
  ASSERT_TRUE(p.WaitUntil([&] {
    return p.Row(17) == "What would you like to buy?" && p.CursorVisible() &&
           p.CursorColumn() == 29;
  })) << p.Text();
}

// ---- Arguments ---------------------------------------------------------------------------

TEST(GameArguments, HelpAndVersionPrintOnStandardOutputAndExitZero) {
  struct Case {
    const char* argument;
    std::vector<std::string> lines;  // each on the terminal, whole
  };
  const Case kCases[] = {
      {"--help",
       {"Usage: lockertrade [--new | --replay FILE | --help | --version]",
        "Keys: Up and Down choose at the main menu and Space selects; q quits at once.",
        "The manual: man 6 lockertrade (doc/lockertrade.6 in the source), and the"}},
      {"--version", {std::string("lockertrade ") + LT_VERSION}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.argument);
    PtyProcess p(LT_GAME_BINARY, Options({c.argument}));
    ExpectExit(p, 0);
    for (const std::string& line : c.lines) {
      EXPECT_NE(p.Output().find(line + "\r\n"), std::string::npos) << p.Output();
    }
    EXPECT_EQ(p.Output().find('\x1b'), std::string::npos) << "an escape sequence";
    EXPECT_EQ(p.ErrorOutput(), "");
    ExpectModesUntouched(p);
  }
}

TEST(GameArguments, AnyOtherArgumentPrintsTheUsageOnStandardErrorAndExitsTwo) {
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  const Case kCases[] = {
      {{"--frobnicate"}, "lockertrade: unknown argument '--frobnicate'\n"},
      {{"-h"}, "lockertrade: unknown argument '-h'\n"},
      {{"help"}, "lockertrade: unknown argument 'help'\n"},
      {{""}, "lockertrade: unknown argument ''\n"},
      {{"--help", "--version"},
       "lockertrade: at most one argument is taken (two for --replay FILE)\n"},
      {{"--version", "extra"},
       "lockertrade: at most one argument is taken (two for --replay FILE)\n"},
      {{"--replay"}, "lockertrade: --replay needs the FILE of the game to play back\n"},
      {{"--new", "extra"}, "lockertrade: at most one argument is taken (two for --replay FILE)\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.message);
    PtyProcess p(LT_GAME_BINARY, Options(c.arguments));
    ExpectExit(p, 2);
    EXPECT_EQ(p.ErrorOutput().rfind(std::string(c.message) + "Usage: lockertrade", 0), 0u)
        << p.ErrorOutput();
    EXPECT_NE(p.ErrorOutput().find("man 6 lockertrade"), std::string::npos);
    EXPECT_EQ(p.Output(), "") << "nothing on the terminal";
    ExpectModesUntouched(p);
  }
}

// A failed write of the answer is reported, as the standard tools report it; an error
// message that cannot be written (standard error a pipe nobody reads any more) ends the
// program with its status all the same, not with SIGPIPE. Run from a shell, which
// prints the status on the terminal.
TEST(GameArguments, AFailedWriteIsReportedAndAClosedPipeIsNoSignal) {
  const std::string game = LT_GAME_BINARY;
  // Standard error a FIFO whose one reader has gone: opened for reading and writing,
  // then for writing, then the reader closed.
  const std::string closedPipe =
      "d=$(mktemp -d); mkfifo \"$d/p\"; exec 3<>\"$d/p\" 4>\"$d/p\" 3>&-; rm -r \"$d\"; ";
  struct Case {
    const char* name;
    std::string command;
    const char* status;
    const char* error;
  };
  const Case kCases[] = {
      {"--help on a full disk", game + " --help >/dev/full", "status 1",
       "lockertrade: write error: No space left on device\n"},
      {"--version on a full disk", game + " --version >/dev/full", "status 1",
       "lockertrade: write error: No space left on device\n"},
      {"--help with standard output closed", game + " --help >&-", "status 1",
       "lockertrade: write error: Bad file descriptor\n"},
      {"an unknown argument, standard error a closed pipe", closedPipe + game + " -x 2>&4",
       "status 2", ""},
      {"no terminal, standard error a closed pipe", closedPipe + game + " </dev/null 2>&4",
       "status 2", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PtyProcess p("/bin/sh", Options({"-c", c.command + "; echo status $?"}));
    ASSERT_TRUE(p.WaitForText(c.status)) << p.Text() << p.ErrorOutput();
    ExpectExit(p, 0);
    EXPECT_EQ(p.ErrorOutput(), c.error);
  }
}

// ---- TERM --------------------------------------------------------------------------------

TEST(GameTerminalType, DumbTerminalGetsOneLineOnStandardErrorStatusTwoAndNoEscape) {
  PtyProcess p(LT_GAME_BINARY, Options({}, {{"TERM", "dumb"}}));
  ExpectExit(p, 2);
  // The whole of standard error is compared, so the usage must not follow here, although the
  // status is 2 as for a wrong argument.
  EXPECT_EQ(p.ErrorOutput(),
            "lockertrade: TERM=dumb: this terminal cannot place its cursor, which the game "
            "needs\n");
  EXPECT_EQ(p.Output(), "");
  ExpectModesUntouched(p);
}

TEST(GameTerminalType, UnsetTermKeepsTheAnsiScreen) {
  PtyProcess p(LT_GAME_BINARY, Options({}, {{"TERM", std::nullopt}}));
  ReachMainScreen(p);
  // The red D of "Day" and the white background of the first menu line show that colours are sent
  // even without TERM.
  EXPECT_EQ(p.Cell(7, 36).foreground, ansi::kRed);
  EXPECT_EQ(p.Cell(9, 31).background, ansi::kWhite);
  p.Send("q");
  ExpectExit(p, 0);
}

// ---- The locale --------------------------------------------------------------------------

// The C locale: the title and the main screen in 7-bit bytes, the banner's blocks as
// red spaces in reverse video, the boxes in DEC line drawing (which the emulator shows
// as the same characters), and the terminal in ASCII again at the end.
TEST(GameLocale, CLocaleSendsNoByteAbove127AndDrawsTheSameScreens) {
  PtyProcess p(LT_GAME_BINARY, Options({}, {{"LC_ALL", "C"}}));
  bool banner = false;
  // The banner is gone by the time the main screen can be examined, so every frame on the way is
  // watched and a match is remembered. Columns 34 and 39 of row 11 are a block and a gap, which
  // rules out a row that is reversed throughout.
  p.WatchFrames([&] {
    const ScreenCell block = p.Cell(10, 24);
    if (p.Row(11).find("BY") != std::string::npos && block.text == " " && block.reverse &&
        block.foreground == ansi::kRed && p.Cell(11, 34).reverse && !p.Cell(11, 39).reverse) {
      banner = true;
    }
  });
  ReachMainScreen(p);
  // The callback refers to a local variable and is needed for the title only, so it is removed
  // once the main screen stands.
  p.WatchFrames(nullptr);
  EXPECT_TRUE(banner) << "no banner of reverse-video spaces";
  EXPECT_EQ(
      p.Row(3), Spaces(22) + "┌" + [] {
        std::string line;
        for (int i = 0; i < 32; ++i) line += "─";
        return line;
      }() + "┐");
  EXPECT_EQ(p.Cell(7, 36).foreground, ansi::kRed);
  std::cout << "LC_ALL=C: " << BytesAbove127(p.Output()) << " bytes above 127 in the "
            << p.Output().size() << " bytes of the title and the main screen\n";
  EXPECT_EQ(BytesAbove127(p.Output()), 0u);
  // This sequence selects the DEC line drawing set. It shows that the boxes were really drawn with
  // it and not merely with plain ASCII characters.
  EXPECT_NE(p.Output().find("\x1b(0"), std::string::npos);
  p.Send("q");
  ExpectExit(p, 0);
  // Counted again because the output has grown by whatever the program sends while it ends.
  EXPECT_EQ(BytesAbove127(p.Output()), 0u);
  EXPECT_TRUE(p.PenIsReset());
  // In the line drawing set these three letters are a corner, a horizontal and a vertical line. If
  // the program had left that set selected, the row would show box pieces instead of letters.
  p.Emulate("lqx");  // as ASCII, not as line drawing
  EXPECT_EQ(p.Row(17), "lqx");
}

// The locale is named by the first non-empty of LC_ALL, LC_CTYPE and LANG, whether or
// not the machine has it installed.
struct LocaleVariablesCase {
  const char* name;
  Environment environment;
  bool utf8;
};
// GoogleTest finds this overload through the type's namespace and prints the name in messages
// instead of the bytes of the struct.
void PrintTo(const LocaleVariablesCase& c, std::ostream* os) { *os << c.name; }

// Stands above the table that copies it, because objects at namespace scope are initialised in the
// order of their definitions within a file.
const std::optional<std::string> kUnset;
// Each row isolates one step of the choice. An empty LC_ALL is passed over, and then LC_CTYPE=C
// wins over a UTF-8 LANG. The spelling "C.utf8" counts as UTF-8 too, and with nothing set the
// output is 7-bit.
const LocaleVariablesCase kLocaleVariablesCases[] = {
    {"LangAloneNotInstalled",
     {{"LC_ALL", kUnset}, {"LC_CTYPE", kUnset}, {"LANG", "en_US.UTF-8"}},
     true},
    {"EmptyLcAllCInLcCtype", {{"LC_ALL", ""}, {"LC_CTYPE", "C"}, {"LANG", "C.UTF-8"}}, false},
    {"LcAllOverLcCtype", {{"LC_ALL", "C.utf8"}, {"LC_CTYPE", "POSIX"}}, true},
    {"AnotherCharacterSet", {{"LC_ALL", "de_DE.ISO-8859-1"}}, false},
    {"NothingSet", {{"LC_ALL", kUnset}, {"LC_CTYPE", kUnset}, {"LANG", kUnset}}, false},
};

class TheFirstNonEmptyLocaleVariableDecidesOnUtf8
    : public ::testing::TestWithParam<LocaleVariablesCase> {};

TEST_P(TheFirstNonEmptyLocaleVariableDecidesOnUtf8, Game) {
  const LocaleVariablesCase& c = GetParam();
  PtyProcess p(LT_GAME_BINARY, Options({}, c.environment));
  ReachMainScreen(p);
  // The two checks are opposites: with UTF-8 the boxes are sent as multi-byte characters and line
  // drawing is never selected; otherwise no byte exceeds 127 and line drawing must appear.
  EXPECT_EQ(BytesAbove127(p.Output()) > 0, c.utf8);
  EXPECT_EQ(p.Output().find("\x1b(0") == std::string::npos, c.utf8);
  p.Send("q");
  ExpectExit(p, 0);
}

INSTANTIATE_TEST_SUITE_P(GameLocale, TheFirstNonEmptyLocaleVariableDecidesOnUtf8,
                         ::testing::ValuesIn(kLocaleVariablesCases),
                         [](const ::testing::TestParamInfo<LocaleVariablesCase>& param) {
                           // The name becomes part of the test's name, so it has to be unique in
                           // the table and may hold only letters and digits.
                           return std::string(param.param.name);
                         });

// A byte above 127 is read in the locale's single-byte set where code page 437 has its
// character (and shown as the ASCII stand-in of it); the others beep and type nothing.
struct TypedByteCase {
  const char* name;
  const char* locale;
  const char* typed;
  const char* shown;
  int bells;
};
void PrintTo(const TypedByteCase& c, std::ostream* os) { *os << c.name; }

const TypedByteCase kTypedByteCases[] = {
    {"EAcuteInTheCLocale", "C",
     "\xe9"
     "1",
     "1", 1},
    {"EAcuteInLatin1", "fr_FR.ISO-8859-1",
     "\xe9"
     "1",
     "e1", 0},  // é
    {"CurrencySignInLatin1", "fr_FR.ISO-8859-1",
     "\xa4"
     "1",
     "1", 1},  // ¤: not in code page 437
    {"EuroSignInLatin9", "fr_FR.ISO-8859-15",
     "\xa4"
     "1",
     "1", 1},  // €: not either
    {"CCedillaInLatin9", "fr_FR.ISO-8859-15",
     "\xc7"
     "1",
     "C1", 0},  // Ç
    {"EAcuteInUtf8", "C.UTF-8",
     "\xc3\xa9"
     "1",
     "é1", 0},
    // A C locale on a UTF-8 terminal: the Cyrillic capital En (D0 9D) holds the byte of
    // the 8-bit OSC, which introduces nothing here; the Space after it arrives.
    {"CyrillicCapitalThenSpaceInTheCLocale", "C",
     "\xd0\x9d"
     " 1",
     " 1", 1},
};

class TypedBytesAbove127AreReadInTheLocalesSingleByteSet
    : public ::testing::TestWithParam<TypedByteCase> {};

TEST_P(TypedBytesAbove127AreReadInTheLocalesSingleByteSet, Game) {
  const TypedByteCase& c = GetParam();
  PtyProcess p(LT_GAME_BINARY, Options({}, {{"LC_ALL", c.locale}}));
  ReachBuyAnswer(p);
  p.Send(c.typed);
  const std::string row = std::string("What would you like to buy? ") + c.shown;
  EXPECT_TRUE(p.WaitUntil([&] { return p.Row(17) == row; })) << p.Text();
  // The bells are read only after the row has shown the 1, which was typed behind the byte in
  // question, so a beep for that byte has had its turn.
  EXPECT_EQ(p.Bells(), c.bells);
  // Ctrl-C has to end the game as a normal exit with status 0: ExpectExit also fails if a signal
  // killed the process.
  p.Send(kCtrlC);
  ExpectExit(p, 0);
}

INSTANTIATE_TEST_SUITE_P(GameLocale, TypedBytesAbove127AreReadInTheLocalesSingleByteSet,
                         ::testing::ValuesIn(kTypedByteCases),
                         [](const ::testing::TestParamInfo<TypedByteCase>& param) {
                           return std::string(param.param.name);
                         });

// ---- NO_COLOR ----------------------------------------------------------------------------

TEST(GameColour, NoColorDrawsBoldHeadingsAndAReverseHighlightAndStaysPlayable) {
  PtyProcess p(LT_GAME_BINARY, Options({}, {{"NO_COLOR", "1"}}));
  ReachMainScreen(p);
  // A colour of -1 means that none was selected, so this checks for the terminal's default colours
  // with neither bold nor reverse.
  const auto expectPlain = [&](int row, int column) {
    const ScreenCell cell = p.Cell(row, column);
    EXPECT_EQ(cell.foreground, -1) << row << "," << column;
    EXPECT_EQ(cell.background, -1) << row << "," << column;
    EXPECT_FALSE(cell.bold || cell.reverse) << row << "," << column;
  };
  // Without colours the heading that is otherwise red turns bold, and the menu highlight that
  // otherwise has a white background turns reverse. Each cell is checked for the other attribute
  // too, so the two roles cannot be mixed up.
  const ScreenCell day = p.Cell(7, 36);
  EXPECT_TRUE(day.bold);
  EXPECT_EQ(day.foreground, -1);
  EXPECT_FALSE(day.reverse);
  EXPECT_TRUE(p.Cell(9, 31).reverse);
  EXPECT_FALSE(p.Cell(9, 31).bold);
  // Row 10 is the second menu line, not highlighted yet, and column 34 of row 4 is the L in the
  // box.
  expectPlain(10, 31);
  expectPlain(4, 34);
  ASSERT_TRUE(p.SendAndWaitUntilRead(kDown));
  p.Send(kDown);
  ASSERT_TRUE(p.WaitUntil([&] { return ShowsMainScreen(p, 2); })) << p.Text();
  EXPECT_TRUE(p.Cell(10, 31).reverse);
  expectPlain(9, 31);
  // The output holds everything sent since the start, so this covers the title as well as both
  // menu states.
  EXPECT_FALSE(SelectsColour(p.Output())) << "a colour was selected";
  p.Send(" ");  // the buy screen, then back
  ASSERT_TRUE(p.WaitForText("What would you like to buy?")) << p.Text();
  p.Send("8\r");
  ASSERT_TRUE(p.WaitUntil([&] { return ShowsMainScreen(p, 1); })) << p.Text();
  EXPECT_TRUE(p.Cell(9, 31).reverse);
  p.Send("q");
  ExpectExit(p, 0);
  EXPECT_TRUE(p.PenIsReset());
}

TEST(GameColour, EmptyNoColorKeepsTheColours) {
  // An empty value counts like an unset one. The checks below are the reverse of the test before:
  // the heading is red and not bold, and the highlight is black on white.
  PtyProcess p(LT_GAME_BINARY, Options({}, {{"NO_COLOR", ""}}));
  ReachMainScreen(p);
  EXPECT_TRUE(SelectsColour(p.Output()));
  EXPECT_EQ(p.Cell(7, 36).foreground, ansi::kRed);
  EXPECT_FALSE(p.Cell(7, 36).bold);
  EXPECT_EQ(p.Cell(9, 31).foreground, ansi::kBlack);
  EXPECT_EQ(p.Cell(9, 31).background, ansi::kWhite);
  p.Send("q");
  ExpectExit(p, 0);
}

}  // namespace
}  // namespace lt::e2e

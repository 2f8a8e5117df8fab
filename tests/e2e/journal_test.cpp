// The real program's journal in a pseudo-terminal: a game cut by a hang-up, a signal or
// SIGKILL in a half-typed answer says how to go on (where it can) and starts again at
// the same screen, the cursor where it was, and goes on as the same game; a terminal that became
// too small shows the size message first; --new starts afresh and keeps the unfinished game aside;
// a second game of the same user is refused, naming the process; an unreadable, a cut, a foreign
// journal and one of another version are each told and kept; a game that ended by its own rules
// leaves its journal as the last game, and the next start is a new game; a game that cannot be
// saved plays on and says so once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/pty_harness.hpp"

namespace lt::e2e {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDown = "\x1b[B";
constexpr std::string_view kInsert = "\x1b[2~";
constexpr std::string_view kHome = "\x1b[H";
constexpr std::string_view kF12 = "\x1b[24~";  // ends a timed wait, types nothing

class StateFolder {
 public:
  StateFolder() {
    char name[] = "/tmp/lt-journal-XXXXXX";
    if (mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = name;
  }
  ~StateFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  StateFolder(const StateFolder&) = delete;
  StateFolder& operator=(const StateFolder&) = delete;

  PtyOptions Options(std::vector<std::string> arguments = {}, int rows = 25) const {
    PtyOptions options;
    options.rows = rows;
    options.arguments = std::move(arguments);
    options.environment = {"XDG_STATE_HOME=" + path_};
    return options;
  }
  std::string Folder() const { return path_ + "/lockertrade"; }
  std::string Game() const { return Folder() + "/game.journal"; }
  std::string LastGame() const { return Folder() + "/last-game.journal"; }
  std::string Aside() const { return Folder() + "/aside.journal"; }

 private:
  std::string path_;
};

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const std::string& path, std::string_view bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

int Mode(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

// From the start to the buy screen's quantity, "2" typed (two Spitwad Launchers cost at
// most 8,002 of the 10,000 in cash), the cursor moved before it and Insert on: a
// half-typed answer.
void PlayIntoAnAnswer(PtyProcess& p) {
  ASSERT_TRUE(p.WaitForText("Welcome the Lockertrade")) << p.Text();
  p.Send(kF12);
  ASSERT_TRUE(p.WaitForText("* 1. Price List")) << p.Text();
  ASSERT_TRUE(p.SendAndWaitUntilRead(kDown));  // the first press shows line 1 again
  p.Send(kDown);
  ASSERT_TRUE(p.WaitForText("* 2. Buy"));
  p.Send(" ");
  ASSERT_TRUE(p.WaitForText("What would you like to buy?"));
  p.Send("7\r");
  ASSERT_TRUE(p.WaitForText("How many would you like?"));
  p.Send("2");
  ASSERT_TRUE(p.WaitForText("How many would you like? 2"));
  ASSERT_TRUE(p.SendAndWaitUntilRead(kHome));
  ASSERT_TRUE(p.SendAndWaitUntilRead(kInsert));
  ASSERT_EQ(p.CursorColumn(), 26);
}

struct Shown {
  std::string text;
  int row;
  int column;
};
Shown ShownOn(const PtyProcess& p) { return {p.Text(), p.CursorRow(), p.CursorColumn()}; }

// The resumed game, at the screen where the first one stopped, goes on as the same
// game: "0" inserted before the "2" buys two.
void ResumeAndGoOn(const StateFolder& state, const Shown& before) {
  PtyProcess again(LT_GAME_BINARY, state.Options());
  ASSERT_TRUE(again.WaitUntil([&] {
    return again.Text() == before.text && again.CursorRow() == before.row &&
           again.CursorColumn() == before.column;
  })) << again.Text();
  EXPECT_FALSE(again.Shows("ZORBLAX"));
  again.Send("0\r");
  ASSERT_TRUE(again.WaitForText("How many would you like? 02")) << again.Text();
  ASSERT_TRUE(again.WaitForText("Press <ENTER> to continue")) << again.Text();
  again.Send("\r");
  ASSERT_TRUE(again.WaitForText("* 1. Price List")) << again.Text();
  again.Send("q");
  const auto status = again.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->code, 0);
  EXPECT_EQ(again.ErrorOutput(), "");
  EXPECT_FALSE(fs::exists(state.Game()));
  EXPECT_TRUE(fs::exists(state.LastGame()));
}

TEST(Journal, AGameCutByAHangUpASignalOrAKillStartsAgainAtTheSameScreenAndGoesOn) {
  struct Case {
    const char* name;
    int signal;  // 0: the terminal hangs up
    const char* told;
  };
  const Case kCases[] = {
      {"hang-up", 0,
       "lockertrade: the terminal hung up; the game is kept: run lockertrade to go on\n"},
      {"SIGTERM", SIGTERM,
       "lockertrade: ended by SIGTERM: Terminated; the game is kept: run lockertrade to go on\n"},
      {"SIGKILL", SIGKILL, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const StateFolder state;
    Shown before;
    {
      PtyProcess p(LT_GAME_BINARY, state.Options());
      PlayIntoAnAnswer(p);
      before = ShownOn(p);
      if (c.signal == 0) {
        p.HangUp();
      } else {
        p.Signal(c.signal);
      }
      ASSERT_TRUE(p.WaitForExit().has_value());
      EXPECT_EQ(p.ErrorOutput(), c.told);
    }
    EXPECT_EQ(Mode(state.Folder()), 0700);
    EXPECT_EQ(Mode(state.Game()), 0600);
    ResumeAndGoOn(state, before);
  }
}

TEST(Journal, AResumeOnATerminalNowTooSmallShowsTheSizeMessageFirst) {
  const StateFolder state;
  Shown before;
  {
    PtyProcess p(LT_GAME_BINARY, state.Options());
    PlayIntoAnAnswer(p);
    before = ShownOn(p);
    p.Signal(SIGKILL);
    ASSERT_TRUE(p.WaitForExit().has_value());
  }
  PtyProcess again(LT_GAME_BINARY, state.Options({}, 20));
  ASSERT_TRUE(again.WaitForText("Lockertrade needs a terminal of at least 80x24")) << again.Text();
  again.Resize(25, 80);
  ASSERT_TRUE(again.WaitUntil([&] { return again.Text() == before.text; })) << again.Text();
}

TEST(Journal, NewStartsAfreshAndKeepsTheUnfinishedGameAside) {
  const StateFolder state;
  {
    PtyProcess p(LT_GAME_BINARY, state.Options());
    PlayIntoAnAnswer(p);
    p.Signal(SIGKILL);
    ASSERT_TRUE(p.WaitForExit().has_value());
  }
  const std::string unfinished = Contents(state.Game());
  ASSERT_FALSE(unfinished.empty());
  PtyProcess fresh(LT_GAME_BINARY, state.Options({"--new"}));
  ASSERT_TRUE(fresh.WaitForText("ZORBLAX")) << fresh.Text();
  ASSERT_TRUE(fresh.WaitForText("Welcome the Lockertrade"));
  EXPECT_EQ(Contents(state.Aside()), unfinished);
  fresh.Send(kF12);
  ASSERT_TRUE(fresh.WaitForText("* 1. Price List"));
  fresh.Send("q");
  const auto status = fresh.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->code, 0);
  EXPECT_EQ(fresh.ErrorOutput(),
            "lockertrade: the unfinished game is kept aside as " + state.Aside() + "\n");
  // Finished, it is the last game; the next start is a new game.
  EXPECT_TRUE(fs::exists(state.LastGame()));
  EXPECT_FALSE(fs::exists(state.Game()));
  PtyProcess next(LT_GAME_BINARY, state.Options());
  EXPECT_TRUE(next.WaitForText("ZORBLAX")) << next.Text();
}

TEST(Journal, ASecondGameOfTheSameUserIsRefusedNamingTheProcess) {
  const StateFolder state;
  PtyProcess first(LT_GAME_BINARY, state.Options());
  ASSERT_TRUE(first.WaitForText("Welcome the Lockertrade"));
  first.Send(kF12);
  ASSERT_TRUE(first.WaitForText("* 1. Price List"));  // a wait without marks: it writes no more
  const std::string journal = Contents(state.Game());
  for (const char* argument : {"", "--new"}) {
    SCOPED_TRACE(argument);
    std::vector<std::string> arguments;
    if (*argument != 0) arguments.emplace_back(argument);
    PtyProcess second(LT_GAME_BINARY, state.Options(arguments));
    const auto status = second.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code, 2);
    EXPECT_NE(second.ErrorOutput().find("lockertrade: a game is being played already, by process " +
                                        std::to_string(first.Pid())),
              std::string::npos)
        << second.ErrorOutput();
    EXPECT_EQ(second.Text().find_first_not_of(" \n"), std::string::npos)
        << "the terminal untouched";
  }
  // Only the first game writes: its wait's record may still follow the screen it shows.
  EXPECT_EQ(Contents(state.Game()).rfind(journal, 0), 0u);
  EXPECT_FALSE(fs::exists(state.Aside()));
  first.Send(" ");
  EXPECT_TRUE(first.WaitForText("Prices for")) << "the first game plays on";
}

TEST(Journal, AJournalThatCannotBeResumedIsToldAndKept) {
  std::string otherVersion = "LTJ\x01";
  otherVersion += '\x63';  // replay version 99
  otherVersion += std::string(8, 'i');
  std::string cut = "LTJ\x01\x01" + std::string(8, 'i');
  cut += '\x21';  // an arrival of one key, cut after its tag
  struct Case {
    const char* name;
    std::optional<std::string> bytes;  // none: a folder where the file should be
    const char* told;
  };
  const Case kCases[] = {
      {"unreadable", std::nullopt, "cannot be read (it is not a file)"},
      {"cut", cut, "cannot be resumed: it is cut short inside a record at byte 13"},
      {"foreign", std::string("PK\x03\x04 not a journal"),
       "cannot be resumed: it is not a Lockertrade journal"},
      {"another version", otherVersion,
       "cannot be resumed: it was recorded by another version of the game (replay version 99"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const StateFolder state;
    if (c.bytes) {
      Write(state.Game(), *c.bytes);
    } else {
      fs::create_directories(state.Game());
    }
    PtyProcess p(LT_GAME_BINARY, state.Options());
    const auto status = p.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code, 2);
    const std::string expected =
        "lockertrade: the unfinished game in " + state.Game() + " " + c.told;
    EXPECT_EQ(p.ErrorOutput().rfind(expected, 0), 0U) << p.ErrorOutput();
    EXPECT_NE(p.ErrorOutput().find("lockertrade --new starts a new game"), std::string::npos);
    if (c.bytes) {
      EXPECT_EQ(Contents(state.Game()), *c.bytes) << "kept as it was";
    } else {
      EXPECT_TRUE(fs::is_directory(state.Game()));
    }
    EXPECT_EQ(p.Text().find_first_not_of(" \n"), std::string::npos) << "the terminal untouched";
  }
}

TEST(Journal, AGameThatCannotBeSavedPlaysOnAndSaysSoOnceAtTheEnd) {
  // A folder that cannot be made: its parent is a file.
  const StateFolder state;
  Write(state.Folder() + "-file", "x");
  PtyOptions options = state.Options();
  options.environment = {"XDG_STATE_HOME=" + state.Folder() + "-file"};
  PtyProcess p(LT_GAME_BINARY, options);
  ASSERT_TRUE(p.WaitForText("Welcome the Lockertrade")) << p.Text();
  p.Send(kF12);
  ASSERT_TRUE(p.WaitForText("* 1. Price List"));
  p.Send("q");
  const auto status = p.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->code, 0);
  EXPECT_EQ(p.ErrorOutput(), "lockertrade: the game could not be saved: cannot make the folder " +
                                 state.Folder() + "-file/lockertrade (Not a directory)\n");
}

}  // namespace
}  // namespace lt::e2e

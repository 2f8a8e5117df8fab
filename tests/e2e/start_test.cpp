// The real program's start on hostile ground, in a pseudo-terminal: terminfo entries
// that are no files (a FIFO, the terminal itself, a folder), no terminal to play on
// (told before any file is read), a terminal some program left raw, and a second copy
// on a terminal one already plays on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/pty_harness.hpp"
#include "tests/support/terminfo_entry.hpp"

namespace lt::e2e {
namespace {

constexpr std::string_view kF12 = "\x1b[24~";  // ends the title's wait, and nothing else

std::string Spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The main screen of day 0, highlight on line 1.
bool ShowsMainScreen(const PtyProcess& p) {
  return p.Row(4) == Spaces(22) + "│          Lockertrade           │" &&
         p.Row(9) == Spaces(28) + "* 1. Price List" && !p.CursorVisible();
}

// The title to the main screen, then q, which ends the game with status 0.
void PlayToTheMenuAndQuit(PtyProcess& p) {
  ASSERT_TRUE(p.WaitForText("Welcome the Lockertrade")) << p.Text() << p.ErrorOutput();
  p.Send(kF12);
  ASSERT_TRUE(p.WaitUntil([&] { return ShowsMainScreen(p); })) << p.Text();
  p.Send("q");
}

void ExpectExit(PtyProcess& p, int code) {
  const auto status = p.WaitForExit();
  ASSERT_TRUE(status.has_value()) << p.Text();
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, code);
}

// A terminfo folder whose entries are no files: a FIFO nobody writes, the terminal
// (through /dev/tty and /dev/stdin), a folder.
class HostileTerminfo {
 public:
  HostileTerminfo() {
    const std::string x = folder_.Path() + "/x";
    mkdir(x.c_str(), 0700);
    mkfifo((x + "/xfifo").c_str(), 0600);
    symlink("/dev/tty", (x + "/xtty").c_str());
    symlink("/dev/stdin", (x + "/xstdin").c_str());
    mkdir((x + "/xfolder").c_str(), 0700);
  }
  const std::string& Path() const { return folder_.Path(); }

 private:
  testing::TerminfoFolder folder_;
};

PtyOptions WithEntry(const HostileTerminfo& terminfo, const std::string& term) {
  PtyOptions options;
  options.environment = {"TERMINFO=" + terminfo.Path(), "TERMINFO_DIRS=" + terminfo.Path(),
                         "TERM=" + term};
  return options;
}

constexpr const char* kHostileEntries[] = {"xfifo", "xtty", "xstdin", "xfolder"};

// None of them is read, nor waited for: the game draws its title and plays, erasing
// as for a terminal whose entry is not found.
TEST(GameStart, TerminfoEntriesThatAreNoFilesDoNotHoldTheStart) {
  const HostileTerminfo terminfo;
  for (const char* entry : kHostileEntries) {
    SCOPED_TRACE(entry);
    PtyProcess p(LT_GAME_BINARY, WithEntry(terminfo, entry));
    PlayToTheMenuAndQuit(p);
    ExpectExit(p, 0);
    EXPECT_EQ(p.ErrorOutput(), "");
  }
}

// Without a terminal the program says so at once, before it reads any file: a FIFO as
// the entry cannot hold it either.
TEST(GameStart, NoTerminalIsToldBeforeAnyFileIsRead) {
  const HostileTerminfo terminfo;
  struct Case {
    bool inputIsTerminal;
    bool outputIsTerminal;
    const char* message;
  };
  const Case kCases[] = {
      {false, true, "lockertrade: standard input is not a terminal\n"},
      {true, false, "lockertrade: standard output is not a terminal\n"},
      {false, false, "lockertrade: standard input is not a terminal\n"},
  };
  for (const Case& c : kCases) {
    for (const bool fifo : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.message << (fifo ? " with a FIFO as the entry" : ""));
      PtyOptions options = fifo ? WithEntry(terminfo, "xfifo") : PtyOptions{};
      options.inputIsTerminal = c.inputIsTerminal;
      options.outputIsTerminal = c.outputIsTerminal;
      PtyProcess p(LT_GAME_BINARY, options);
      ExpectExit(p, 2);
      EXPECT_EQ(p.ErrorOutput(), c.message);
      EXPECT_EQ(p.Output(), "") << "nothing on the terminal";
    }
  }
}

// Until the terminal shows raw modes, in a shell script: the game there has taken it.
constexpr char kUntilRaw[] = "until stty -a | grep -q -- -icanon; do sleep 0.01; done; ";

// One terminal, one game: a second copy started while the first plays (as a script's
// background job and the next command can start them) is refused, and the first plays
// on. Each has a journal folder of its own, as two users' copies would, so that only
// the terminal's lock can tell them apart.
TEST(GameStart, ASecondCopyOnTheTerminalIsRefusedAndTheFirstPlaysOn) {
  const std::string game = LT_GAME_BINARY;
  PtyOptions options;
  options.arguments = {
      "-c", "one=$(mktemp -d); two=$(mktemp -d); XDG_STATE_HOME=$one " + game + " </dev/tty & " +
                kUntilRaw + "XDG_STATE_HOME=$two " + game +
                "; echo second ended $? >&2; wait $!; echo first ended $? >&2; rm -r \"$one\" "
                "\"$two\""};
  PtyProcess shell("/bin/sh", options);
  ASSERT_TRUE(shell.WaitForErrorText(
      "lockertrade: another copy is running on this terminal (one stopped by Ctrl+Z comes back "
      "with fg)\nsecond ended 2\n"))
      << shell.ErrorOutput();
  PlayToTheMenuAndQuit(shell);
  ASSERT_TRUE(shell.WaitForErrorText("first ended 0")) << shell.ErrorOutput();
  ExpectExit(shell, 0);
}

// Raw modes are no other copy: on a terminal left so (stty raw -echo -iexten min 0, as
// a program that ended without restoring it leaves it) the game starts, plays, and
// hands the terminal back in the modes it found.
TEST(GameStart, ATerminalLeftRawIsTakenAndHandedBackAsFound) {
  const std::string game = LT_GAME_BINARY;
  PtyOptions options;
  options.arguments = {"-c",
                       "saved=$(stty -g); stty raw -echo -iexten min 0; echo found "
                       "$(stty -g) >&2; echo starts; " +
                           game +
                           "; echo ended $? >&2; echo after $(stty -g) >&2; stty "
                           "\"$saved\""};
  PtyProcess shell("/bin/sh", options);
  ASSERT_TRUE(shell.WaitUntil([&] {
    const std::size_t mark = shell.Output().find("starts");
    return mark != std::string::npos &&
           shell.Output().find("Welcome the Lockertrade", mark) != std::string::npos;
  })) << shell.Text()
      << shell.ErrorOutput();
  PlayToTheMenuAndQuit(shell);
  ASSERT_TRUE(shell.WaitForErrorText("ended 0\nafter ")) << shell.ErrorOutput();
  ExpectExit(shell, 0);
  const std::string& errors = shell.ErrorOutput();
  const auto line = [&errors](std::string_view label) {
    const std::size_t at = errors.find(label);
    if (at == std::string::npos) return std::string();
    const std::size_t from = at + label.size();
    return errors.substr(from, errors.find('\n', from) - from);
  };
  EXPECT_NE(line("found "), "") << errors;
  EXPECT_EQ(line("after "), line("found ")) << errors;
}

}  // namespace
}  // namespace lt::e2e

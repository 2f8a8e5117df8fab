// The whole-game journals committed under tests/journal/data, one recorded in front of
// the headless backend, one from the real program in a pseudo-terminal: each replays
// to its end, every screen at every wait the one recorded, and shows the game-over
// screen. When a change of the game or of the console's calls into the terminal stops
// them replaying, the replay version must change and both be recorded again
// (doc/journal.md says how); a journal of another version is not replayed at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "game/whole_game.hpp"
#include "journal/spy_terminal.hpp"
#include "support/headless_terminal.hpp"
#include "terminal/journal/journal_terminal.hpp"

namespace lt::testing {
namespace {

namespace journal = terminal::journal;

std::vector<std::uint8_t> ReadData(const std::string& name) {
  std::ifstream in(std::string(LT_JOURNAL_DATA) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr const char* kRecordAgain =
    "\nThe committed journals no longer replay: change kReplayVersion in "
    "terminal/journal/journal_format.hpp and record them again (doc/journal.md).";

TEST(CommittedJournals, EachReplaysToTheGameOverScreenAtThisReplayVersion) {
  struct Case {
    const char* file;
    const char* netTotal;  // the figure below the rule on the game-over screen
  };
  const Case kCases[] = {
      {"timed_game.journal", "-2,365.00"},
      {"pty_game.journal", nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    const std::vector<std::uint8_t> bytes = ReadData(c.file);
    ASSERT_FALSE(bytes.empty()) << "missing";
    EXPECT_LT(bytes.size(), 64U * 1024);
    std::string error;
    const auto summary = journal::Check(bytes, error);
    ASSERT_TRUE(summary) << error << kRecordAgain;
    EXPECT_EQ(summary->end, pc::EndReason::kGameOver);

    terminal::HeadlessTerminal nobody;  // no key: the journal alone plays the game
    SpyTerminal live(nobody);
    pc::ProgramEnd end;
    {
      journal::JournalTerminal replay(live, nullptr, bytes);
      console::Console console(replay);
      end = PlayWholeGame(console);
      if (auto stopped = replay.Finish(end.reason)) end = *stopped;
      EXPECT_EQ(replay.RecordsReplayed(), summary->records - 1);  // all but the end
    }
    ASSERT_EQ(end.reason, pc::EndReason::kGameOver) << end.detail << kRecordAgain;
    ASSERT_EQ(live.screens.size(), 1U) << "a replay shows only where it ends";
    const std::string shown = live.screens[0].Dump();
    EXPECT_NE(shown.find("Game Over"), std::string::npos) << shown;
    if (c.netTotal != nullptr) {
      EXPECT_NE(shown.find(c.netTotal), std::string::npos) << shown;
    }
  }
}

}  // namespace
}  // namespace lt::testing

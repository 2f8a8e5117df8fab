// Journals across the editions, natively: the game recorded in the page
// (tests/web/data/page-game.journal) replays on the headless backend, as the terminal
// edition replays, to the screen the page showed; the game recorded here is the one
// committed for the page's tests, which replay it to the same screen; and the day the
// page's note of a resume gives, read from the replayed screens. With LT_WRITE_JOURNALS
// set to a folder, the native recording is written there instead of compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "game/whole_game.hpp"
#include "pc/code_page_437.hpp"
#include "support/game_script.hpp"
#include "support/headless_terminal.hpp"
#include "terminal/journal/journal_format.hpp"
#include "terminal/journal/journal_terminal.hpp"
#include "web/resume_watch.hpp"

namespace lt::web {
namespace {

namespace journal = terminal::journal;
using terminal::HeadlessTerminal;

struct MemoryStore final : journal::JournalStore {
  std::vector<std::uint8_t> bytes;
  bool Append(std::span<const std::uint8_t> more) override {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return true;
  }
  bool Sync() override { return true; }
  std::string Failure() const override { return {}; }
};

std::string DataPath(const std::string& name) { return std::string(LT_WEB_JOURNALS) + "/" + name; }

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "no " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "no " << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The screen as the page's text of it shows it (web/screen_text.js): each row in
// Unicode without its trailing blanks, control glyphs and the no-break space as
// blanks, then the cursor's place.
std::string ScreenFile(const pc::TextScreen& screen) {
  std::string text;
  for (int row = 1; row <= pc::kRows; ++row) {
    std::string line;
    int kept = 0;
    for (int column = 1; column <= pc::kColumns; ++column) {
      const char32_t glyph = pc::Cp437ToUnicode(screen.At(row, column).code);
      const char32_t shown = glyph < 32 || glyph == 0xA0 ? U' ' : glyph;
      AppendUtf8(line, shown);
      if (shown != U' ') kept = static_cast<int>(line.size());
    }
    text += line.substr(0, static_cast<std::size_t>(kept)) + "\n";
  }
  text += screen.CursorVisible() ? "cursor " + std::to_string(screen.CursorRow()) + "," +
                                       std::to_string(screen.CursorColumn())
                                 : std::string("cursor none");
  return text + "\n";
}

// A journal replayed on the headless backend, with the page's watch in front, up to the
// hand-over, where the script (empty unless given) takes over.
struct Replay {
  explicit Replay(std::vector<std::uint8_t> bytes)
      : recorder(term, &store, std::move(bytes)), watch(recorder) {}

  // Plays until the script runs out; false if the replay stopped.
  bool Run() {
    try {
      console::Console game(watch);
      const pc::ProgramEnd end = PlayWholeGame(game);
      if (end.reason == pc::EndReason::kReplayStopped) {
        error = end.detail;
        return false;
      }
    } catch (const terminal::ScriptExhausted&) {
    }
    return true;
  }

  HeadlessTerminal term;
  MemoryStore store;  // what is recorded after the hand-over
  journal::JournalTerminal recorder;
  ResumeWatch watch;
  std::string error;
};

std::string WithoutBlanks(std::string text) {
  std::erase(text, ' ');
  return text;
}

TEST(CrossEdition, TheGameRecordedInThePageReplaysNativelyToThePagesScreen) {
  const std::vector<std::uint8_t> bytes = ReadBytes(DataPath("page-game.journal"));
  std::string error;
  const std::optional<journal::Summary> summary = journal::Check(bytes, error);
  ASSERT_TRUE(summary) << error;
  EXPECT_FALSE(summary->end);
  Replay replay(bytes);
  ASSERT_TRUE(replay.Run()) << replay.error;
  EXPECT_FALSE(replay.recorder.Replaying());
  EXPECT_EQ(replay.recorder.RecordsReplayed(), summary->records);
  EXPECT_EQ(replay.watch.Day(), 2);
  EXPECT_EQ(ScreenFile(replay.term.Shown()), ReadText(DataPath("page-game.screen")));
}

TEST(CrossEdition, TheGameRecordedInThePageGoesOnNatively) {
  Replay replay(ReadBytes(DataPath("page-game.journal")));
  replay.term.Type("\r");  // the price list's Enter: the main screen of day 2
  testing::SelectFromFreshMenu(replay.term, 7);
  ASSERT_TRUE(replay.Run()) << replay.error;
  const pc::TextScreen& desk = replay.term.Shown();
  EXPECT_EQ(desk.RowText(15).substr(0, 23), "Hit <ENTER> to continue") << ScreenFile(desk);
  EXPECT_EQ(WithoutBlanks(desk.RowText(11).substr(34, 6)), "1")
      << ScreenFile(desk);  // Spitwad Launchers
}

// The native game the page's tests resume: a purchase of three on day 0, a move, the
// price list of day 1, then the buy prompt with 7 typed.
void PlayNativeGame(HeadlessTerminal& t) {
  testing::PressShift(t);
  testing::SelectFromFreshMenu(t, 2);
  t.Type("7\r3\r\r");
  testing::Move(t);
  testing::OpenPriceList(t);
  testing::SelectFromFreshMenu(t, 2);
  t.Type("7");
}

TEST(CrossEdition, TheNativeGameIsTheCommittedOneAndReplaysToItsScreen) {
  HeadlessTerminal term;
  MemoryStore store;
  journal::JournalOptions options;
  options.markIntervalMs = 0;  // the script counts every wait
  journal::Header header;
  header.gameId = {'n', 'a', 't', 'i', 'v', 'e', '0', '1'};
  std::string screen;
  {
    journal::JournalTerminal recorder(term, &store, header, options);
    PlayNativeGame(term);
    try {
      console::Console game(recorder);
      PlayWholeGame(game);
    } catch (const terminal::ScriptExhausted&) {
    }
    screen = ScreenFile(term.Shown());
  }
  if (const char* folder = std::getenv("LT_WRITE_JOURNALS")) {
    std::ofstream(std::string(folder) + "/native-game.journal", std::ios::binary)
        .write(reinterpret_cast<const char*>(store.bytes.data()),
               static_cast<std::streamsize>(store.bytes.size()));
    std::ofstream(std::string(folder) + "/native-game.screen", std::ios::binary) << screen;
    GTEST_SKIP() << "written to " << folder;
  }
  EXPECT_EQ(store.bytes, ReadBytes(DataPath("native-game.journal")))
      << "the game records otherwise now: write it again with LT_WRITE_JOURNALS (and change the "
         "replay version if the committed journals no longer replay)";
  EXPECT_EQ(screen, ReadText(DataPath("native-game.screen")));

  Replay replay(ReadBytes(DataPath("native-game.journal")));
  ASSERT_TRUE(replay.Run()) << replay.error;
  EXPECT_EQ(ScreenFile(replay.term.Shown()), screen);
}

// ---- The day of the page's note. -----------------------------------------------------

pc::TextScreen ScreenWith(int row, int column, const std::string& text) {
  pc::TextScreen screen;
  screen.Locate(row, column);
  for (const char c : text) screen.PutCharacter(static_cast<std::uint8_t>(c));
  return screen;
}

TEST(ResumeWatch, TheDayIsReadFromTheLabelOnTheScreen) {
  struct Case {
    const char* name;
    pc::TextScreen screen;
    std::optional<int> day;
  };
  const Case kCases[] = {
      {"the main screen's", ScreenWith(7, 36, "Day =  12"), 12},
      {"the price list's", ScreenWith(15, 14, "Day =  0"), 0},
      {"a negative day", ScreenWith(7, 36, "Day = -3"), -3},
      {"at the row's end", ScreenWith(25, 71, "Day =  45"), 45},
      {"the label without a number", ScreenWith(7, 36, "Day = x"), std::nullopt},
      {"another label", ScreenWith(7, 36, "Days =  4"), std::nullopt},
      {"no label", ScreenWith(1, 1, "Lockertrade"), std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DayShown(c.screen), c.day);
  }
}

TEST(ResumeWatch, TheNoteGivesTheDayOfTheLastReplayedScreenThatShowedOne) {
  // The journal of the native game cut where the game waits in its title, in the
  // walk of day 0's move (whose screens show no day) and at day 1's buy prompt.
  const std::vector<std::uint8_t> bytes = ReadBytes(DataPath("native-game.journal"));
  std::string error;
  std::size_t offset = 0;
  ASSERT_TRUE(journal::ReadHeader(bytes, error, offset)) << error;
  journal::Reader reader(bytes, offset);
  journal::Record record;
  std::vector<std::size_t> waitsEnd;
  while (reader.Next(record) == journal::Reader::Status::kRecord) {
    if (record.kind == journal::RecordKind::kWait) waitsEnd.push_back(reader.Offset());
  }
  ASSERT_GT(waitsEnd.size(), 50U);
  const struct {
    std::size_t wait;
    int day;
    bool onTheMap;
  } kCuts[] = {{0, 0, false}, {40, 0, true}, {waitsEnd.size() - 1, 1, false}};
  const auto onTheMap = [](const pc::TextScreen& screen) {  // its frame's line along row 2
    for (int column = 1; column <= 78; ++column) {
      if (screen.At(2, column).code != 196) return false;
    }
    return true;
  };
  for (const auto& cut : kCuts) {
    SCOPED_TRACE(cut.wait);
    const auto end = bytes.begin() + static_cast<std::ptrdiff_t>(waitsEnd[cut.wait]);
    Replay replay(std::vector<std::uint8_t>(bytes.begin(), end));
    ASSERT_TRUE(replay.Run()) << replay.error;
    EXPECT_FALSE(replay.recorder.Replaying());
    EXPECT_EQ(replay.watch.Day(), cut.day);
    EXPECT_EQ(onTheMap(replay.term.Shown()), cut.onTheMap) << ScreenFile(replay.term.Shown());
  }
}

}  // namespace
}  // namespace lt::web

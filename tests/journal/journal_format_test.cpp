// The journal's bytes: records of every kind written and read back as they were, the
// header's refusals (foreign, cut short, another format or replay version, too
// large), damaged and hostile records each told by a message and nothing else, every
// prefix of a real journal either a shorter journal or "cut short", and the screen's
// check value.
#include "terminal/journal/journal_format.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "game/whole_game.hpp"
#include "support/game_script.hpp"
#include "support/headless_terminal.hpp"
#include "support/memory_store.hpp"
#include "terminal/journal/journal_terminal.hpp"

namespace lt::testing {
namespace {

namespace journal = terminal::journal;
using journal::Record;
using journal::RecordKind;
using Bytes = std::vector<std::uint8_t>;

// Builds a valid header of thirteen bytes: three of magic, the format, the replay version in one
// byte and the eight of the game id. Tests damage a copy of it or put records behind it, so the
// first record sits at byte 13, the offset one expected message names.
Bytes HeaderBytes() {
  Bytes out;
  journal::Header header;
  header.gameId = {1, 2, 3, 4, 5, 6, 7, 8};
  journal::Encoder::AppendHeader(out, header);
  return out;
}

// The records go in unchecked, so damaged ones can be set behind a header that is in order and the
// fault told is then theirs.
Bytes WithHeader(const Bytes& records) {
  Bytes out = HeaderBytes();
  out.insert(out.end(), records.begin(), records.end());
  return out;
}

// Decodes with Reader alone, without Check, and is meant for journals expected to be sound. A
// header that fails is reported but does not stop the reading, since EXPECT rather than ASSERT is
// used.
std::vector<Record> ReadAll(const Bytes& bytes) {
  std::string error;
  std::size_t offset = 0;
  EXPECT_TRUE(journal::ReadHeader(bytes, error, offset)) << error;
  journal::Reader reader(bytes, offset);
  std::vector<Record> records;
  // Next refills this one record each time; the list keeps copies, so earlier entries stay as they
  // were read.
  Record record;
  while (reader.Next(record) == journal::Reader::Status::kRecord) records.push_back(record);
  // The loop also stops at a damaged record, so the empty error is what tells a proper end from a
  // failure.
  EXPECT_EQ(reader.Error(), "");
  return records;
}

// Folds the two outcomes of Check into one string, so that a table can compare them: "accepted",
// or the message told.
std::string CheckError(const Bytes& bytes) {
  std::string error;
  return journal::Check(bytes, error) ? "accepted" : error;
}

TEST(JournalFormat, RecordsOfEveryKindReadBackAsWritten) {
  std::vector<pc::KeyEvent> typed = pc::EventsForText("Hello, 12");  // Shift around capitals
  std::vector<pc::KeyEvent> many(40);  // more items than the tag's five bits count
  // Only presses, with the extended flag alternating, so neighbouring events differ and a lost or
  // swapped item shows in the comparison.
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = pc::Press(pc::scan::kDown, i % 2 == 0);
  const std::vector<pc::KeyEvent> odd = {
      pc::Release(pc::scan::kLeftShift),   // a release alone
      pc::Press(pc::scan::kCtrl),          // a press alone
      pc::Press(pc::scan::kUp, true),      // extended
      pc::Release(pc::scan::kUp, true),    // its release: one item
      pc::KeyEvent{0, false, true, 0x82},  // a letter without a key: é in code page 437
      pc::KeyEvent{0, false, false, 0x82},
      pc::KeyEvent{255, true, true, 0},        // the largest scan code, extended
      pc::Press(pc::scan::kScrollLock, true),  // Ctrl+Break
  };
  // The two ends of the range: 23:59:59.99 is hundredth 8,639,999 of the day and midnight is 0.
  const terminal::TimeOfDay lastHundredth{23, 59, 59, 99};
  const terminal::TimeOfDay midnight{0, 0, 0, 0};

  Bytes records;
  // One encoder writes the whole run. Clocks are passed as absolute values but stored as
  // differences from the one before: 5 after 5 gives 0, and 123456789000 after 123456789012 gives
  // -12. Moving a record therefore changes the bytes of those after it.
  journal::Encoder e;
  e.Arrival(records, 0, 5, typed);
  e.Clock(records, 1, 5);             // no difference
  e.Clock(records, 30, 36);           // the tag's largest inline difference
  e.Clock(records, 0, 123456789012);  // a long jump
  e.Clock(records, 7, 123456789000);  // backwards: a clock the backend set back
  e.TimeOfDayReading(records, 2, lastHundredth);
  e.TimeOfDayReading(records, 0, midnight);
  e.Wait(records, 654321, true, 0xBEEF);
  // The marks have to follow the wait directly, because a mark anywhere else is refused as damage.
  // The second also shows that one mark may follow another.
  e.Mark(records, 123456790000);
  e.Mark(records, 123456791000);
  e.Arrival(records, journal::kMaxPolls, 123456791001, many);
  e.Wait(records, 0, false, 0);
  e.Arrival(records, 3, -journal::kMaxClockMs, odd);  // the lowest clock value there is
  e.End(records, 9, pc::EndReason::kBreak);

  const std::vector<Record> read = ReadAll(WithHeader(records));
  // Stops here on a wrong count, since the indexed checks below would otherwise read past the end
  // of the vector.
  ASSERT_EQ(read.size(), 14U);
  EXPECT_EQ(read[0].kind, RecordKind::kArrival);
  EXPECT_EQ(read[0].events, typed);
  EXPECT_EQ(read[0].clock, 5);
  EXPECT_EQ(read[1].clock, 5);
  EXPECT_EQ(read[1].polls, 1U);
  EXPECT_EQ(read[2].clock, 36);
  EXPECT_EQ(read[2].polls, 30U);
  EXPECT_EQ(read[3].clock, 123456789012);
  EXPECT_EQ(read[4].clock, 123456789000);
  EXPECT_EQ(read[5].kind, RecordKind::kTimeOfDay);
  EXPECT_EQ(read[5].time.hours, 23);
  EXPECT_EQ(read[5].time.minutes, 59);
  EXPECT_EQ(read[5].time.seconds, 59);
  EXPECT_EQ(read[5].time.hundredths, 99);
  EXPECT_EQ(read[6].time.hours + read[6].time.minutes + read[6].time.hundredths, 0);
  EXPECT_EQ(read[7].kind, RecordKind::kWait);
  EXPECT_EQ(read[7].polls, 654321U);
  EXPECT_TRUE(read[7].deadline);
  EXPECT_EQ(read[7].check, 0xBEEF);
  EXPECT_EQ(read[8].kind, RecordKind::kMark);
  EXPECT_EQ(read[9].clock, 123456791000);
  EXPECT_EQ(read[10].events, many);
  EXPECT_EQ(read[10].polls, journal::kMaxPolls);
  EXPECT_FALSE(read[11].deadline);
  EXPECT_EQ(read[12].events, odd);
  EXPECT_EQ(read[12].clock, -journal::kMaxClockMs);
  EXPECT_EQ(read[13].kind, RecordKind::kEnd);
  EXPECT_EQ(read[13].end, pc::EndReason::kBreak);
  EXPECT_EQ(read[13].polls, 9U);
}

TEST(JournalFormat, AHeaderThatIsNotOneToReplayIsToldWhy) {
  // Put together by hand so that only the version is wrong: magic and format are right, and the id
  // has its full length, so no earlier or later fault can be told instead.
  Bytes otherVersion = {'L', 'T', 'J', journal::kFormat};
  otherVersion.push_back(static_cast<std::uint8_t>(journal::kReplayVersion + 1));
  otherVersion.resize(otherVersion.size() + journal::kGameIdBytes);
  Bytes otherFormat = HeaderBytes();
  // Byte 3 is the format, right after the three letters of the magic; the message is expected to
  // repeat the 9.
  otherFormat[3] = 9;
  Bytes idCut = HeaderBytes();
  idCut.pop_back();
  Bytes tooLarge = HeaderBytes();
  // One byte over the limit. The added zeros would themselves be unknown records of kind 0, so the
  // expected message also shows that the size is told ahead of them.
  tooLarge.resize(journal::kMaxJournalBytes + 1);
  // Every 0xFF has its top bit set, which says that another byte follows, so the version never
  // ends. This counts as damage and not as a header cut short.
  Bytes endlessVersion = {'L', 'T', 'J', journal::kFormat, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  struct Case {
    const char* name;
    Bytes bytes;
    const char* told;
  };
  const Case kCases[] = {
      {"empty", {}, "it is not a Lockertrade journal"},
      {"a text file", {'h', 'e', 'l', 'l', 'o', '\n'}, "it is not a Lockertrade journal"},
      {"an image",
       {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A},
       "it is not a Lockertrade journal"},
      {"the magic alone", {'L', 'T', 'J'}, "it is cut short inside its header"},
      {"another format", otherFormat, "it is written in journal format 9"},
      {"another replay version", otherVersion, "it was recorded by another version of the game"},
      {"the game id cut", idCut, "it is cut short inside its header"},
      {"a version without end", endlessVersion, "its header is damaged"},
      {"too large", tooLarge, "it is too large"},
  };
  for (const Case& c : kCases) {
    // rfind from position 0 matches only at the start of the message, so a table entry may leave
    // out what follows, such as a byte offset.
    EXPECT_EQ(CheckError(c.bytes).rfind(c.told, 0), 0U) << c.name << ": " << CheckError(c.bytes);
  }
  EXPECT_EQ(CheckError(HeaderBytes()), "accepted");  // a game that has recorded nothing yet
}

TEST(JournalFormat, DamagedAndHostileRecordsAreToldAndNothingElse) {
  // A record's first byte holds its kind in the top three bits and a small value in the lower
  // five: kind 7 with 5 is 0xE5. A small value above 31 would spill into the kind.
  const auto tag = [](RecordKind kind, int small) {
    return static_cast<std::uint8_t>((static_cast<int>(kind) << 5) | small);
  };
  const std::uint8_t arrival1 = tag(RecordKind::kArrival, 1);
  const std::uint8_t wait = tag(RecordKind::kWait, 0);
  struct Case {
    const char* name;
    Bytes records;
    const char* told;
  };
  // Numbers are stored seven bits to a byte, lowest first, with 0x80 set while more follow. The
  // time 0x80 0xAC 0x8F 0x04 is 0 + 44*128 + 15*16384 + 4*2097152 = 8,640,000 hundredths, exactly
  // 24 hours and so one past the last valid time. In the same way the item 0x80 0x0C is 1536, and
  // the six 0x80 and 0x01 of the polls are 2 to the power 42. Cases that should be out of range
  // must be complete, or they would be told as cut short.
  const Case kCases[] = {
      {"kind 0", {0x00}, "it is damaged: an unknown record at byte 13"},
      {"kind 7", {0xE5}, "it is damaged: an unknown record"},
      {"an arrival's polls missing", {arrival1}, "it is cut short inside a record"},
      {"an arrival's key missing", {arrival1, 0, 0}, "it is cut short inside a record"},
      {"a character missing", {arrival1, 0, 0, 0x00}, "it is cut short inside a record"},
      {"an arrival of no keys",
       {tag(RecordKind::kArrival, 0), 0, 0},
       "it is damaged: a value out of range"},
      {"an item beyond the largest",
       {arrival1, 0, 0, 0x80, 0x0C},
       "it is damaged: a value out of range"},
      {"more items than an arrival holds",
       {tag(RecordKind::kArrival, 31), 0, 0xFF, 0xFF, 0x04},
       "it is damaged: a value out of range"},
      {"polls beyond the bound",
       {wait, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 0, 0},
       "it is damaged: a value out of range"},
      {"a varint of eleven bytes",
       {wait, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01},
       "it is damaged: a value out of range"},
      {"a time of day past midnight",
       {tag(RecordKind::kTimeOfDay, 0), 0, 0x80, 0xAC, 0x8F, 0x04},
       "it is damaged: a value out of range"},
      {"a clock beyond the bound",
       {tag(RecordKind::kClock, 31), 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
       "it is damaged: a value out of range"},
      {"a wait's check cut", {wait, 0, 0x12}, "it is cut short inside a record"},
      {"a wait with unknown bits",
       {tag(RecordKind::kWait, 2), 0, 0, 0},
       "it is damaged: a value out of range"},
      {"a mark outside a wait",
       {tag(RecordKind::kMark, 3)},
       "it is damaged: a clock mark outside a wait"},
      {"an unknown end", {tag(RecordKind::kEnd, 9), 0}, "it is damaged: a value out of range"},
      {"records after the end",
       {tag(RecordKind::kEnd, 0), 0, wait, 0, 0, 0},
       "it is damaged: records follow the end of the game"},
  };
  for (const Case& c : kCases) {
    const std::string told = CheckError(WithHeader(c.records));
    EXPECT_EQ(told.rfind(c.told, 0), 0U) << c.name << ": " << told;
  }
  // A mark right after a wait, and after another mark, is no fault.
  EXPECT_EQ(
      CheckError(WithHeader({wait, 0, 0, 0, tag(RecordKind::kMark, 4), tag(RecordKind::kMark, 4)})),
      "accepted");
}

// A real journal: the idle whole game recorded in front of the headless backend.
Bytes IdleGameJournal() {
  terminal::HeadlessTerminal live;
  PlayIdleGame(live);
  MemoryStore store;
  journal::JournalOptions options;
  options.markIntervalMs = 0;  // the script counts each wait as one of its steps
  journal::JournalTerminal recorder(live, &store, journal::Header{}, options);
  console::Console console(recorder);
  // Finish needs the end reason, so it runs once the game has returned, and before the bytes are
  // copied out below: the recorder's destructor would run too late to add to the returned copy.
  recorder.Finish(PlayWholeGame(console).reason);
  return store.bytes;
}

TEST(JournalFormat, EveryPrefixOfAJournalIsAShorterJournalOrCutShort) {
  const Bytes whole = IdleGameJournal();
  ASSERT_EQ(CheckError(whole), "accepted");
  std::size_t accepted = 0;
  std::size_t boundaries = 0;  // record boundaries among the prefixes tried
  std::size_t offset = 0;
  std::string error;
  journal::ReadHeader(whole, error, offset);
  journal::Reader reader(whole, offset);
  journal::Record record;
  // The end of the header counts as a boundary too, because a header without records is an
  // accepted journal.
  std::vector<std::size_t> ends = {offset};
  while (reader.Next(record) == journal::Reader::Status::kRecord) ends.push_back(reader.Offset());
  // Every prefix of the first 4 KB, then every 13th.
  for (std::size_t size = journal::kMagic.size() + 1; size < whole.size();
       size += size < 4096 ? 1 : 13) {
    // Adds 1 or 0, as the offsets in ends rise strictly and hold a size at most once.
    boundaries += static_cast<std::size_t>(std::count(ends.begin(), ends.end(), size));
    const Bytes prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    const std::string told = CheckError(prefix);
    if (told == "accepted") {
      ++accepted;
      continue;
    }
    // The shared start of the message covers a cut in the header as well as one in a record; any
    // report of damage fails here.
    ASSERT_TRUE(told.rfind("it is cut short inside", 0) == 0) << size << ": " << told;
  }
  // Only the totals are compared. The bound below keeps the test from passing on a journal with
  // hardly any records.
  EXPECT_EQ(accepted, boundaries);
  EXPECT_GT(accepted, 100U);
}

// Sixteen bits cannot tell all screens apart, so this holds for the changes listed and does not
// prove that any two screens differ.
TEST(JournalFormat, TheScreensCheckValueChangesWithEveryPartOfTheScreen) {
  const pc::TextScreen blank;
  pc::TextScreen text;
  // The eight characters fill columns 30 to 37 of row 12 and leave the cursor at column 38. The
  // two cursor changes below rely on this: each moves the cursor in one direction only.
  text.Locate(12, 30);
  for (const char c : std::string("Day =  7")) text.PutCharacter(static_cast<std::uint8_t>(c));
  const std::uint16_t base = journal::ScreenCheck(text);
  // A copy must give the same value, so the check depends on the contents and not on the object.
  EXPECT_EQ(journal::ScreenCheck(pc::TextScreen(text)), base);
  EXPECT_NE(journal::ScreenCheck(blank), base);
  struct Change {
    const char* name;
    void (*change)(pc::TextScreen&);
  };
  const Change kChanges[] = {
      {"a character",
       [](pc::TextScreen& s) {
         // Column 36 is the second of the two blanks before the 7, so a blank becomes an 8.
         s.Put(12, 36, pc::Cell{'8', 0x07});
       }},
      {"a colour",
       [](pc::TextScreen& s) {
         // The letter stays D, so the attribute alone has to change the value.
         s.Put(12, 30, pc::Cell{'D', 0x04});
       }},
      {"the last cell",
       [](pc::TextScreen& s) {
         // Row 25, column 80 would be missed by a check that stopped short of the whole screen.
         s.Put(25, 80, pc::Cell{'x', 0x07});
       }},
      {"the cursor's row", [](pc::TextScreen& s) { s.Locate(13, 38); }},
      {"the cursor's column", [](pc::TextScreen& s) { s.Locate(12, 37); }},
      {"the cursor shown", [](pc::TextScreen& s) { s.ShowCursor(true); }},
  };
  for (const Change& c : kChanges) {
    // Each change starts from a fresh copy, so a difference comes from that change alone.
    pc::TextScreen changed = text;
    c.change(changed);
    EXPECT_NE(journal::ScreenCheck(changed), base) << c.name;
  }
}

}  // namespace
}  // namespace lt::testing

// The journal's bytes: a header (magic, format, replay version, game id), then records
// of what the terminal answered the console, in the order of the calls: arrivals of key
// events, clock and time-of-day readings, waits with a check value of the screen shown,
// clock marks written while a wait blocks, and the end of a finished game; their
// encoder, the defensive reader and the check of a whole journal. Numbers are LEB128
// varints; every count, length and value is bounded when read, and anything out of
// bounds, cut short or unknown is an error with a message, nothing else. doc/journal.md
// describes the format.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pc/key_event.hpp"
#include "pc/program_end.hpp"
#include "pc/text_screen.hpp"
#include "terminal/terminal.hpp"

namespace lt::terminal::journal {

// Changes whenever a change of the game or of the console's pattern of calls into the
// terminal makes the committed whole-game journals (tests/journal/data/) stop
// replaying; a journal of another replay version is not replayed.
inline constexpr std::uint32_t kReplayVersion = 1;

// The layout of the bytes, which this reader reads.
inline constexpr std::uint8_t kFormat = 1;
inline constexpr std::array<std::uint8_t, 3> kMagic = {'L', 'T', 'J'};
inline constexpr std::size_t kGameIdBytes = 8;

// Bounds, far above any game's: a whole game of 46 days is some 20 KB. The clock's
// keeps the console's arithmetic on it (timer ticks of milliseconds) in range.
inline constexpr std::size_t kMaxJournalBytes = std::size_t{16} << 20;
inline constexpr std::size_t kMaxArrivalEvents = 65536;
inline constexpr std::uint64_t kMaxPolls = std::uint64_t{1} << 40;
inline constexpr std::int64_t kMaxClockMs = std::int64_t{1} << 40;  // 34 years, either sign

using GameId = std::array<std::uint8_t, kGameIdBytes>;

struct Header {
  std::uint32_t replayVersion = kReplayVersion;
  GameId gameId{};
};

enum class RecordKind : std::uint8_t {
  kArrival = 1,    // TakeArrival returned events; stamped with the clock when they came
  kClock = 2,      // MonotonicMs
  kTimeOfDay = 3,  // LocalTime
  kWait = 4,       // Wait, with the check value of the screen presented before it
  kMark = 5,       // the clock reached this while the wait before it blocked
  kEnd = 6,        // the game ended by its own rules (after its last polls); nothing follows
};

struct Record {
  RecordKind kind = RecordKind::kEnd;
  std::uint64_t polls = 0;  // empty polls (TakeArrival false) just before this call
  std::int64_t clock = 0;   // kClock, kMark: the reading; kArrival: the stamp
  TimeOfDay time;           // kTimeOfDay
  std::uint16_t check = 0;  // kWait
  bool deadline = false;    // kWait: the wait had a deadline
  pc::EndReason end = pc::EndReason::kGameOver;  // kEnd
  std::vector<pc::KeyEvent> events;              // kArrival, at least one
};

// The check value of a screen: its cells, cursor and cursor visibility, folded to 16 bits.
std::uint16_t ScreenCheck(const pc::TextScreen& screen);

// The time of day with each field kept in its range (hours 0-23 and so on), as the
// journal stores it.
TimeOfDay Normalised(const TimeOfDay& time);

// Appends records to a byte buffer; clock values are written as the difference from
// the one before (readings, marks and stamps alike).
class Encoder {
 public:
  static void AppendHeader(std::vector<std::uint8_t>& out, const Header& header);

  // Continues a journal whose last clock value was `lastClock` (none: nullopt).
  void ContinueFrom(std::optional<std::int64_t> lastClock) { lastClock_ = lastClock.value_or(0); }

  void Arrival(std::vector<std::uint8_t>& out, std::uint64_t polls, std::int64_t stamp,
               const std::vector<pc::KeyEvent>& events);
  void Clock(std::vector<std::uint8_t>& out, std::uint64_t polls, std::int64_t reading);
  void TimeOfDayReading(std::vector<std::uint8_t>& out, std::uint64_t polls, const TimeOfDay& time);
  void Wait(std::vector<std::uint8_t>& out, std::uint64_t polls, bool deadline,
            std::uint16_t check);
  void Mark(std::vector<std::uint8_t>& out, std::int64_t clock);
  void End(std::vector<std::uint8_t>& out, std::uint64_t polls, pc::EndReason reason);

 private:
  void ClockRecord(std::vector<std::uint8_t>& out, RecordKind kind,
                   std::optional<std::uint64_t> polls, std::int64_t value);
  std::int64_t lastClock_ = 0;
};

// Reads the header; nothing, with the message, when the bytes are not a journal this
// program can replay. `offset` is where the records begin.
std::optional<Header> ReadHeader(std::span<const std::uint8_t> bytes, std::string& error,
                                 std::size_t& offset);

// Reads records one at a time from the bytes after the header.
class Reader {
 public:
  enum class Status : std::uint8_t { kRecord, kEnd, kError };

  Reader(std::span<const std::uint8_t> bytes, std::size_t offset) : bytes_(bytes), at_(offset) {}

  // The next record into `record` (its buffers reused); kEnd at the end of the bytes;
  // kError with Error() set on anything malformed, and every call after it.
  Status Next(Record& record);
  const std::string& Error() const { return error_; }
  std::size_t Offset() const { return at_; }
  std::size_t RecordsRead() const { return records_; }
  // The last clock value read (readings, marks and stamps), if any.
  std::optional<std::int64_t> LastClock() const {
    return haveClock_ ? std::optional<std::int64_t>(lastClock_) : std::nullopt;
  }

 private:
  Status Fail(const std::string& what);
  bool Varint(std::uint64_t& value);
  bool ClockValue(std::uint64_t small, std::int64_t& value);
  bool NextClock(std::uint64_t zigzag, std::int64_t& value);
  bool Events(std::uint64_t small, std::vector<pc::KeyEvent>& events);

  std::span<const std::uint8_t> bytes_;
  std::size_t at_;
  std::size_t records_ = 0;
  std::int64_t lastClock_ = 0;
  bool haveClock_ = false;
  bool afterWait_ = false;  // a mark may follow
  bool ended_ = false;
  bool ranOut_ = false;  // the bytes ended inside the record being read
  std::string error_;
};

// What a whole journal holds, read to its end.
struct Summary {
  Header header;
  std::size_t records = 0;
  std::size_t arrivals = 0;
  std::optional<std::int64_t> lastClock;
  std::optional<pc::EndReason> end;  // a finished game
};

// Reads the whole journal: the summary, or nothing with a message for the player
// ("cut short inside a record at byte 1234", "not a Lockertrade journal", ...).
std::optional<Summary> Check(std::span<const std::uint8_t> bytes, std::string& error);

}  // namespace lt::terminal::journal

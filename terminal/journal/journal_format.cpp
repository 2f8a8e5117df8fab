// The journal's encoding and its defensive reader, which bounds every count, length and
// value and tells what is wrong and where. A record opens with a tag byte: the kind in
// the top three bits, a small number in the low five (an inline count or clock
// difference, 31 meaning "more in a varint"); the empty polls before the call follow as
// a varint, then the kind's own fields (clock values as differences, key events as
// taps, presses and releases).
#include "terminal/journal/journal_format.hpp"

#include <algorithm>

namespace lt::terminal::journal {
namespace {

constexpr std::uint8_t kSmallMore = 31;  // the low five bits say: the rest in a varint
constexpr std::int64_t kHundredthsPerDay = 24LL * 60 * 60 * 100;
// An item's kind sits above nine bits of key data: bits 0 to 7 hold the scan code and bit 8 the
// extended flag. The kinds must stay contiguous from zero, because the reader's only test for an
// unknown one is that the item exceeds kLargestItem, (2 << 9) | 0x1FF = 1535.
constexpr std::uint64_t kItemTap = 0;  // an item: a press and its release, or one of them
constexpr std::uint64_t kItemPress = 1;
constexpr std::uint64_t kItemRelease = 2;
constexpr std::uint64_t kLargestItem = (kItemRelease << 9) | 0x1FF;

// Seven bits go out at a time, lowest first, with the top bit set on each byte but the last: 300
// becomes 0xAC 0x02. Zero still takes one byte, so a field is never absent.
void PutVarint(std::vector<std::uint8_t>& out, std::uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(value));
}

// Folds the sign into bit 0 so that small differences either way stay short: 0, -1, 1, -2 become
// 0, 1, 2, 3. The left shift is done unsigned so that it cannot overflow a signed value.
std::uint64_t ZigZag(std::int64_t value) {
  return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}

std::int64_t UnZigZag(std::uint64_t value) {
  return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

// The mask keeps a large number from spilling into the kind's bits, but it would also silently cut
// that number, so callers send 31 or more through kSmallMore.
std::uint8_t Tag(RecordKind kind, std::uint64_t small) {
  return static_cast<std::uint8_t>((static_cast<unsigned>(kind) << 5) | (small & 0x1F));
}

// A number that fits in the tag's five bits, or kSmallMore with the rest as a varint.
void PutSmall(std::vector<std::uint8_t>& out, RecordKind kind, std::uint64_t value,
              std::vector<std::uint8_t>& rest) {
  // Strictly less: 31 itself is the escape, so 30 is the largest inline value, 31 is written as
  // the escape and 0, and 40 as the escape and 9. The remainder goes to a separate buffer because
  // the poll count has to come between the tag and it.
  if (value < kSmallMore) {
    out.push_back(Tag(kind, value));
    return;
  }
  out.push_back(Tag(kind, kSmallMore));
  PutVarint(rest, value - kSmallMore);
}

// The press flag is left out on purpose: this matches a press with its own release.
bool SameKey(const pc::KeyEvent& a, const pc::KeyEvent& b) {
  return a.scan == b.scan && a.extended == b.extended && a.character == b.character;
}

void PutItem(std::vector<std::uint8_t>& out, std::uint64_t kind, const pc::KeyEvent& e) {
  // A press of scan 0x1E is 0x21E, two bytes as a varint, while a plain tap of it is the single
  // byte 0x1E. The character is stored only when there is no scan code to identify the key, and
  // Reader::Events must test the same condition to stay in step.
  PutVarint(out, (kind << 9) | (e.extended ? 0x100U : 0U) | e.scan);
  if (e.scan == 0) out.push_back(e.character);
}

std::string ByteText(std::size_t at) { return "byte " + std::to_string(at); }

}  // namespace

// An FNV-1a style hash taken over words rather than bytes. Waits store the result in the journal,
// so a change to the order, the packing or the constants gives other values for the same screens.
// Cells count exactly as stored: code 0 and a space look alike but hash differently.
std::uint16_t ScreenCheck(const pc::TextScreen& screen) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  const auto mix = [&h](std::uint64_t word) { h = (h ^ word) * 0x100000001b3ULL; };
  for (int row = 1; row <= pc::kRows; ++row) {
    // Two cells go into each word, which relies on kColumns being even; with an odd width the last
    // step would ask for a column past the row.
    for (int column = 1; column <= pc::kColumns; column += 2) {
      const pc::Cell a = screen.At(row, column);
      const pc::Cell b = screen.At(row, column + 1);
      mix(a.code | (std::uint64_t{a.attribute} << 8) | (std::uint64_t{b.code} << 16) |
          (std::uint64_t{b.attribute} << 24));
    }
  }
  mix(static_cast<std::uint64_t>(screen.CursorRow()) |
      (static_cast<std::uint64_t>(screen.CursorColumn()) << 8) |
      (screen.CursorVisible() ? 0x10000ULL : 0ULL));
  // Multiplication carries differences only upwards, so the high bits are folded down before all
  // but 16 are dropped.
  h ^= h >> 29;
  return static_cast<std::uint16_t>((h ^ (h >> 16) ^ (h >> 32) ^ (h >> 48)) & 0xFFFF);
}

// Clamping keeps the packed value below kHundredthsPerDay, the reader's limit: 23:59:59.99 packs
// to 8639999 against 8640000. A leap second of 60 is stored as 59.
TimeOfDay Normalised(const TimeOfDay& time) {
  return TimeOfDay{std::clamp(time.hours, 0, 23), std::clamp(time.minutes, 0, 59),
                   std::clamp(time.seconds, 0, 59), std::clamp(time.hundredths, 0, 99)};
}

// ---- Writing ----------------------------------------------------------------------------

void Encoder::AppendHeader(std::vector<std::uint8_t>& out, const Header& header) {
  out.insert(out.end(), kMagic.begin(), kMagic.end());
  out.push_back(kFormat);
  PutVarint(out, header.replayVersion);
  out.insert(out.end(), header.gameId.begin(), header.gameId.end());
}

// The items are built in their own buffer because their count, known only after the taps are
// folded, goes out first. The order is tag, polls, rest of the count, clock difference, items, and
// Reader::Events depends on it. The list must not be empty, since the reader refuses a count of 0.
void Encoder::Arrival(std::vector<std::uint8_t>& out, std::uint64_t polls, std::int64_t stamp,
                      const std::vector<pc::KeyEvent>& events) {
  std::vector<std::uint8_t> items;
  std::uint64_t count = 0;
  for (std::size_t i = 0; i < events.size(); ++i, ++count) {
    const pc::KeyEvent& e = events[i];
    // Only a release directly after its press folds into a tap. Press A, press B, release A,
    // release B stays four items, so the order of events survives. The count is of items, not
    // events.
    const bool tap =
        e.press && i + 1 < events.size() && !events[i + 1].press && SameKey(e, events[i + 1]);
    PutItem(items, tap ? kItemTap : (e.press ? kItemPress : kItemRelease), e);
    if (tap) ++i;
  }
  std::vector<std::uint8_t> rest;
  PutSmall(out, RecordKind::kArrival, count, rest);
  PutVarint(out, polls);
  out.insert(out.end(), rest.begin(), rest.end());
  PutVarint(out, ZigZag(stamp - lastClock_));
  lastClock_ = stamp;
  out.insert(out.end(), items.begin(), items.end());
}

// The difference from the last clock value: the tag's five bits, the rest after `polls`.
void Encoder::ClockRecord(std::vector<std::uint8_t>& out, RecordKind kind,
                          std::optional<std::uint64_t> polls, std::int64_t value) {
  // From 1000 to 1012 the difference 12 zigzags to 24 and fits in the tag; to 1020 it gives 40, so
  // the tag holds 31 and a varint 9 follows. Differences from -15 to 15 therefore need no extra
  // byte. Since lastClock_ moves on here, each record must reach the journal, in order, or all
  // later clock values shift.
  const std::uint64_t delta = ZigZag(value - lastClock_);
  lastClock_ = value;
  out.push_back(Tag(kind, std::min<std::uint64_t>(delta, kSmallMore)));
  if (polls) PutVarint(out, *polls);
  if (delta >= kSmallMore) PutVarint(out, delta - kSmallMore);
}

void Encoder::Clock(std::vector<std::uint8_t>& out, std::uint64_t polls, std::int64_t reading) {
  ClockRecord(out, RecordKind::kClock, polls, reading);
}

void Encoder::TimeOfDayReading(std::vector<std::uint8_t>& out, std::uint64_t polls,
                               const TimeOfDay& time) {
  const TimeOfDay t = Normalised(time);
  out.push_back(Tag(RecordKind::kTimeOfDay, 0));
  PutVarint(out, polls);
  // 14:30:15.25 becomes 5221525 hundredths since midnight. This is an absolute value and leaves
  // lastClock_ alone.
  PutVarint(out, static_cast<std::uint64_t>(((t.hours * 60LL + t.minutes) * 60 + t.seconds) * 100 +
                                            t.hundredths));
}

void Encoder::Wait(std::vector<std::uint8_t>& out, std::uint64_t polls, bool deadline,
                   std::uint16_t check) {
  out.push_back(Tag(RecordKind::kWait, deadline ? 1 : 0));
  PutVarint(out, polls);
  // The check value is two fixed bytes, low byte first, not a varint.
  out.push_back(static_cast<std::uint8_t>(check & 0xFF));
  out.push_back(static_cast<std::uint8_t>(check >> 8));
}

void Encoder::Mark(std::vector<std::uint8_t>& out, std::int64_t clock) {
  // A mark carries no poll count, so the reader must not look for one.
  ClockRecord(out, RecordKind::kMark, std::nullopt, clock);
}

void Encoder::End(std::vector<std::uint8_t>& out, std::uint64_t polls, pc::EndReason reason) {
  out.push_back(Tag(RecordKind::kEnd, static_cast<std::uint64_t>(reason)));
  PutVarint(out, polls);
}

// ---- Reading ----------------------------------------------------------------------------

std::optional<Header> ReadHeader(std::span<const std::uint8_t> bytes, std::string& error,
                                 std::size_t& offset) {
  if (bytes.size() > kMaxJournalBytes) {
    error = "it is too large (" + std::to_string(bytes.size()) +
            " bytes; a journal holds at most " + std::to_string(kMaxJournalBytes) + ")";
    return std::nullopt;
  }
  const std::size_t magic = kMagic.size();
  // The length is tested first, so the comparison never runs past a short input.
  if (bytes.size() < magic || !std::equal(kMagic.begin(), kMagic.end(), bytes.begin())) {
    error = "it is not a Lockertrade journal";
    return std::nullopt;
  }
  if (bytes.size() == magic) {
    error = "it is cut short inside its header";
    return std::nullopt;
  }
  if (bytes[magic] != kFormat) {
    error = "it is written in journal format " + std::to_string(bytes[magic]) +
            ", which this version does not read (it reads format " + std::to_string(kFormat) + ")";
    return std::nullopt;
  }
  std::size_t at = magic + 1;
  std::uint64_t version = 0;
  for (int shift = 0;; shift += 7) {
    if (at >= bytes.size()) {
      error = "it is cut short inside its header";
      return std::nullopt;
    }
    const std::uint8_t b = bytes[at++];
    // Five bytes give at most 35 bits, and a sixth is refused. The value stays 64 bits wide until
    // it has been compared with kReplayVersion, so an oversized version cannot narrow into a
    // matching one.
    if (shift >= 35) {
      error = "its header is damaged";
      return std::nullopt;
    }
    version |= std::uint64_t{b & 0x7FU} << shift;
    if ((b & 0x80) == 0) break;
  }
  if (bytes.size() - at < kGameIdBytes) {
    error = "it is cut short inside its header";
    return std::nullopt;
  }
  if (version != kReplayVersion) {
    error = "it was recorded by another version of the game (replay version " +
            std::to_string(version) + "; this one replays version " +
            std::to_string(kReplayVersion) + ")";
    return std::nullopt;
  }
  Header header;
  header.replayVersion = static_cast<std::uint32_t>(version);
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), kGameIdBytes, header.gameId.begin());
  offset = at + kGameIdBytes;
  return header;
}

// The first message is kept, and Next returns kError from then on. The position jumps to the end
// of the bytes, so after a failure Offset() no longer tells where the fault was; the message does.
Reader::Status Reader::Fail(const std::string& what) {
  if (error_.empty()) error_ = what;
  at_ = bytes_.size();
  return Status::kError;
}

bool Reader::Varint(std::uint64_t& value) {
  value = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (at_ >= bytes_.size()) {
      ranOut_ = true;
      return false;
    }
    const std::uint8_t b = bytes_[at_++];
    // The tenth byte has room for bit 63 alone, so anything above 1 would overflow. This returns
    // false with ranOut_ unset, which Next reports as damage rather than a cut.
    if (shift == 63 && b > 1) return false;
    value |= std::uint64_t{b & 0x7FU} << shift;
    if ((b & 0x80) == 0) return true;
  }
  return false;
}

// A clock value of a reading or a mark: its difference from the last, in the tag's
// bits or after them.
bool Reader::ClockValue(std::uint64_t small, std::int64_t& value) {
  std::uint64_t zigzag = small;
  if (small == kSmallMore) {
    std::uint64_t more = 0;
    // The bound keeps the addition below from wrapping round.
    if (!Varint(more) || more > (std::uint64_t{1} << 60)) return false;
    zigzag = kSmallMore + more;
  }
  return NextClock(zigzag, value);
}

bool Reader::NextClock(std::uint64_t zigzag, std::int64_t& value) {
  if (zigzag > (std::uint64_t{1} << 61)) return false;
  const std::int64_t delta = UnZigZag(zigzag);
  // Two values within the limit differ by at most twice the limit. Checking the difference before
  // adding it keeps the sum from overflowing, and lastClock_ changes only once the new value has
  // passed as well.
  if (delta > 2 * kMaxClockMs || delta < -2 * kMaxClockMs) return false;
  const std::int64_t next = lastClock_ + delta;
  if (next > kMaxClockMs || next < -kMaxClockMs) return false;
  value = next;
  lastClock_ = next;
  // Tells a clock that really read 0 from one never read, which LastClock() reports as nothing.
  haveClock_ = true;
  return true;
}

bool Reader::Events(std::uint64_t small, std::vector<pc::KeyEvent>& events) {
  events.clear();
  std::uint64_t items = small;
  if (small == kSmallMore) {
    std::uint64_t more = 0;
    if (!Varint(more) || more > kMaxArrivalEvents) return false;
    items = kSmallMore + more;
  }
  if (items == 0 || items > kMaxArrivalEvents) return false;
  std::uint64_t stamp = 0;
  std::int64_t clock = 0;
  if (!Varint(stamp) || !NextClock(stamp, clock)) return false;
  for (std::uint64_t i = 0; i < items; ++i) {
    std::uint64_t item = 0;
    if (!Varint(item) || item > kLargestItem) return false;
    const std::uint64_t kind = item >> 9;
    pc::KeyEvent e;
    e.scan = static_cast<std::uint8_t>(item & 0xFF);
    e.extended = (item & 0x100) != 0;
    if (e.scan == 0) {
      if (at_ >= bytes_.size()) {
        ranOut_ = true;
        return false;
      }
      e.character = bytes_[at_++];
    }
    e.press = kind != kItemRelease;
    events.push_back(e);
    if (kind == kItemTap) {
      e.press = false;
      events.push_back(e);
    }
    // Checked again because a tap yields two events: 40000 taps pass the test on items but would
    // make 80000 events.
    if (events.size() > kMaxArrivalEvents) return false;
  }
  return true;
}

// Only the kind, the polls and the fields of that kind are set; the others keep what an earlier
// record left in them, so callers must go by record.kind.
Reader::Status Reader::Next(Record& record) {
  if (!error_.empty()) return Status::kError;
  if (at_ >= bytes_.size()) return Status::kEnd;
  const std::size_t start = at_;
  const std::string where = ByteText(start);
  const std::uint8_t tag = bytes_[at_++];
  const auto kind = static_cast<RecordKind>(tag >> 5);
  const std::uint64_t small = tag & 0x1FU;
  if (ended_) return Fail("it is damaged: records follow the end of the game, at " + where);
  ranOut_ = false;
  const auto cut = [&] {
    return Fail(ranOut_ ? "it is cut short inside a record at " + where
                        : "it is damaged: a value out of range in the record at " + where);
  };
  record.kind = kind;
  record.polls = 0;
  const bool hasPolls = kind == RecordKind::kArrival || kind == RecordKind::kClock ||
                        kind == RecordKind::kTimeOfDay || kind == RecordKind::kWait ||
                        kind == RecordKind::kEnd;
  // A mark has no polls, and the unknown kinds 0 and 7 fall through to the default case below.
  if (hasPolls && (!Varint(record.polls) || record.polls > kMaxPolls)) return cut();
  switch (kind) {
    case RecordKind::kArrival:
      if (!Events(small, record.events)) return cut();
      // Events has just passed the stamp through NextClock, which left it in lastClock_.
      record.clock = lastClock_;
      break;
    case RecordKind::kClock:
      if (!ClockValue(small, record.clock)) return cut();
      break;
    case RecordKind::kMark:
      // Marks may follow a wait or another mark; any other record in between closes the wait.
      if (!afterWait_) return Fail("it is damaged: a clock mark outside a wait, at " + where);
      if (!ClockValue(small, record.clock)) return cut();
      break;
    case RecordKind::kTimeOfDay: {
      std::uint64_t hundredths = 0;
      if (small != 0 || !Varint(hundredths) ||
          hundredths >= static_cast<std::uint64_t>(kHundredthsPerDay)) {
        return cut();
      }
      const auto h = static_cast<int>(hundredths);
      record.time = TimeOfDay{h / 360000, h / 6000 % 60, h / 100 % 60, h % 100};
      break;
    }
    case RecordKind::kWait:
      // These bytes are not read through Varint, so the shortage is flagged by hand to get the
      // message for a cut journal.
      if (bytes_.size() - at_ < 2) ranOut_ = true;
      if (small > 1 || ranOut_) return cut();
      record.deadline = small == 1;
      record.check = static_cast<std::uint16_t>(bytes_[at_] | (bytes_[at_ + 1] << 8));
      at_ += 2;
      break;
    case RecordKind::kEnd:
      // The range is tested before the cast, so no value outside the enumeration gets into the
      // record.
      if (small > static_cast<std::uint64_t>(pc::EndReason::kSignal)) return cut();
      record.end = static_cast<pc::EndReason>(small);
      ended_ = true;
      break;
    default:
      return Fail("it is damaged: an unknown record at " + where);
  }
  afterWait_ = kind == RecordKind::kWait || kind == RecordKind::kMark;
  ++records_;
  return Status::kRecord;
}

// Succeeds only if every record reads well. A journal that stops between records is still
// accepted, with summary.end left empty to show an unfinished game; a header alone gives zero
// records.
std::optional<Summary> Check(std::span<const std::uint8_t> bytes, std::string& error) {
  std::size_t offset = 0;
  const std::optional<Header> header = ReadHeader(bytes, error, offset);
  if (!header) return std::nullopt;
  Summary summary;
  summary.header = *header;
  Reader reader(bytes, offset);
  Record record;
  for (;;) {
    const Reader::Status status = reader.Next(record);
    if (status == Reader::Status::kError) {
      error = reader.Error();
      return std::nullopt;
    }
    if (status == Reader::Status::kEnd) break;
    if (record.kind == RecordKind::kArrival) ++summary.arrivals;
    if (record.kind == RecordKind::kEnd) summary.end = record.end;
  }
  summary.records = reader.RecordsRead();
  summary.lastClock = reader.LastClock();
  return summary;
}

}  // namespace lt::terminal::journal

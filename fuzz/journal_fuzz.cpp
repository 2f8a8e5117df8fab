// Fuzz target of the journal's reader: arbitrary bytes as a journal file (first byte
// odd), or as the records after a valid header (first byte even). The reader either
// accepts them or says why in a sentence of its own; what it accepts reads the same
// when written again and read back; and a replay of it through the whole game, on a
// backend with no keys of its own, ends in one of the known ways and nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "game/whole_game.hpp"
#include "pc/program_end.hpp"
#include "support/headless_terminal.hpp"
#include "terminal/journal/journal_format.hpp"
#include "terminal/journal/journal_terminal.hpp"

namespace {

namespace journal = lt::terminal::journal;
using Bytes = std::vector<std::uint8_t>;

[[noreturn]] void Fail(const char* what, const Bytes& bytes) {
  std::fprintf(stderr, "journal invariant broken: %s\njournal (%zu bytes):", what, bytes.size());
  for (const std::uint8_t b : bytes) std::fprintf(stderr, " %02x", b);
  std::fprintf(stderr, "\n");
  std::abort();
}

std::vector<journal::Record> ReadAll(const Bytes& bytes, std::size_t& headerEnd) {
  std::string error;
  headerEnd = 0;
  if (!journal::ReadHeader(bytes, error, headerEnd)) Fail("the header read once, not twice", bytes);
  journal::Reader reader(bytes, headerEnd);
  std::vector<journal::Record> records;
  journal::Record record;
  journal::Reader::Status status{};
  while ((status = reader.Next(record)) == journal::Reader::Status::kRecord) {
    records.push_back(record);
  }
  if (status != journal::Reader::Status::kEnd) Fail("accepted, then not read to its end", bytes);
  return records;
}

bool Same(const journal::Record& a, const journal::Record& b) {
  return a.kind == b.kind && a.polls == b.polls && a.events == b.events && a.check == b.check &&
         a.deadline == b.deadline && a.end == b.end &&
         (a.kind != journal::RecordKind::kTimeOfDay ||
          (a.time.hours == b.time.hours && a.time.minutes == b.time.minutes &&
           a.time.seconds == b.time.seconds && a.time.hundredths == b.time.hundredths)) &&
         (a.kind == journal::RecordKind::kTimeOfDay || a.kind == journal::RecordKind::kWait ||
          a.kind == journal::RecordKind::kEnd || a.clock == b.clock);
}

// The records written again: they must read back as they were.
void CheckRewrite(const Bytes& bytes, const std::vector<journal::Record>& records,
                  std::size_t headerEnd) {
  Bytes again(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(headerEnd));
  journal::Encoder e;
  for (const journal::Record& r : records) {
    switch (r.kind) {
      case journal::RecordKind::kArrival:
        e.Arrival(again, r.polls, r.clock, r.events);
        break;
      case journal::RecordKind::kClock:
        e.Clock(again, r.polls, r.clock);
        break;
      case journal::RecordKind::kTimeOfDay:
        e.TimeOfDayReading(again, r.polls, r.time);
        break;
      case journal::RecordKind::kWait:
        e.Wait(again, r.polls, r.deadline, r.check);
        break;
      case journal::RecordKind::kMark:
        e.Mark(again, r.clock);
        break;
      case journal::RecordKind::kEnd:
        e.End(again, r.polls, r.end);
        break;
    }
  }
  std::size_t end = 0;
  const std::vector<journal::Record> reread = ReadAll(again, end);
  if (reread.size() != records.size()) Fail("written again, another number of records", bytes);
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!Same(records[i], reread[i])) Fail("written again, another record", bytes);
  }
}

// The whole game replayed from the journal; the backend behind it has no keys, so the
// game ends when it waits for one after the hand-over.
void Replay(const Bytes& bytes) {
  lt::terminal::HeadlessTerminal live;
  try {
    journal::JournalTerminal replay(live, nullptr, bytes);
    lt::console::Console console(replay);
    const lt::pc::ProgramEnd end = lt::PlayWholeGame(console);
    const std::optional<lt::pc::ProgramEnd> stopped = replay.Finish(end.reason);
    const lt::pc::ProgramEnd& last = stopped ? *stopped : end;
    if (last.reason == lt::pc::EndReason::kReplayStopped && last.detail.empty()) {
      Fail("a replay stopped without a word", bytes);
    }
  } catch (const lt::terminal::ScriptExhausted&) {
    // the hand-over reached: the game waits for a key nobody gives
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Bytes bytes;
  if ((data[0] & 1) == 0) {
    journal::Header header;
    journal::Encoder::AppendHeader(bytes, header);
  }
  bytes.insert(bytes.end(), data + 1, data + size);
  std::string error;
  const auto summary = journal::Check(bytes, error);
  if (!summary) {
    if (error.rfind("it ", 0) != 0 && error.rfind("its ", 0) != 0)
      Fail("an unclear refusal", bytes);
    return 0;
  }
  if (!error.empty()) Fail("accepted with an error", bytes);
  std::size_t headerEnd = 0;
  const std::vector<journal::Record> records = ReadAll(bytes, headerEnd);
  if (records.size() != summary->records) Fail("the summary's count differs", bytes);
  CheckRewrite(bytes, records, headerEnd);
  Replay(bytes);
  return 0;
}

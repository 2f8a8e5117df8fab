// The decorator's two phases. Replaying, each call is checked against the next record
// (the empty polls before it counted down first) and answered from it, the screen
// checked at each wait, nothing live; the first call the journal has no record for
// hands over (the last screen shown, the clock going on, held keys let go in one
// arrival). Recording, each call goes to the live backend and its answer into the
// buffer, which is written whole with each arrival (before the console acts on it),
// before each pause of an animation and before each wait (then synced), with clock
// marks while a wait blocks; a failed write ends the recording only. Also the
// playback's pacing.
#include "terminal/journal/journal_terminal.hpp"

#include <algorithm>
#include <utility>

namespace lt::terminal::journal {
namespace {

const char* KindName(RecordKind kind) {
  switch (kind) {
    case RecordKind::kArrival:
      return "an arrival of keys";
    case RecordKind::kClock:
      return "a clock reading";
    case RecordKind::kTimeOfDay:
      return "a time of day";
    case RecordKind::kWait:
      return "a wait";
    case RecordKind::kMark:
      return "a clock mark";
    case RecordKind::kEnd:
      return "the end";
  }
  return "an unknown record";
}

bool SameKey(const pc::KeyEvent& a, const pc::KeyEvent& b) {
  return a.scan == b.scan && a.extended == b.extended && a.character == b.character;
}

}  // namespace

JournalTerminal::JournalTerminal(Terminal& live, JournalStore* store, const Header& header,
                                 JournalOptions options)
    : live_(live), store_(store), options_(options) {
  Encoder::AppendHeader(buffer_, header);
  Flush();
}

JournalTerminal::JournalTerminal(Terminal& live, JournalStore* store,
                                 std::vector<std::uint8_t> journal, JournalOptions options)
    : live_(live),
      store_(store),
      options_(options),
      replaying_(true),
      journal_(std::move(journal)) {}

JournalTerminal::~JournalTerminal() = default;

// ---- Replaying ---------------------------------------------------------------------------

// The header and the first record, at the first call of the console: a fault there ends
// the run as any other fault of the replay does.
void JournalTerminal::Begin() {
  if (reader_) return;
  std::string error;
  std::size_t offset = 0;
  if (!ReadHeader(journal_, error, offset)) {
    pc::EndRun({pc::EndReason::kReplayStopped, "the journal: " + error});
  }
  reader_ = std::make_unique<Reader>(journal_, offset);
  Advance();
}

void JournalTerminal::Advance() {
  Record record;
  if (next_) record = std::move(*next_);
  const Reader::Status status = reader_->Next(record);
  if (status == Reader::Status::kError) {
    next_.reset();
    pc::EndRun({pc::EndReason::kReplayStopped, "the journal: " + reader_->Error()});
  }
  if (status == Reader::Status::kEnd) {
    next_.reset();
    pendingPolls_ = 0;
    return;
  }
  if (record.kind == RecordKind::kEnd) finished_ = true;
  pendingPolls_ = record.polls;
  next_ = std::move(record);
}

void JournalTerminal::Stop(const char* call) {
  const char* held =
      next_ ? (pendingPolls_ > 0 ? "an empty poll" : KindName(next_->kind)) : "nothing more";
  std::string detail = "the game asked for ";
  detail.append(call).append(" where the journal holds ").append(held).append(" (record ");
  pc::EndRun({pc::EndReason::kReplayStopped, detail + DecimalText(replayed_ + 1) + ")"});
}

// The first call beyond the journal: the live backend shows the screen as it stood,
// its clock is read from where the journal's stopped, and the keys the journal leaves
// held are let go in the first arrival the console takes from here on.
void JournalTerminal::HandOver() {
  if (finished_) Stop("more");  // the journal says the game ended there
  if (options_.playback) pc::EndRun({pc::EndReason::kGameOver, "the journal's end"});
  replaying_ = false;
  const std::optional<std::int64_t> last = reader_->LastClock();
  encoder_.ContinueFrom(last);
  offset_ = last ? *last - live_.MonotonicMs() : 0;
  reader_.reset();
  next_.reset();
  journal_ = {};
  if (presented_) live_.Present(lastScreen_);
  for (std::size_t i = held_.size(); i-- > 0;) {  // the last pressed let go first
    handOverArrival_.push_back(held_[i]);
    handOverArrival_.back().press = false;
  }
  held_.clear();
  if (options_.onHandOver) options_.onHandOver(handOverArrival_);
  polls_ = 0;
}

// Playback: the live backend is waited on until the moment the journal says, measured
// from its first clock value; a key stops the playback.
void JournalTerminal::Pace(std::int64_t journalMs) {
  if (!options_.playback) return;
  std::int64_t now = live_.MonotonicMs();
  if (!paceOffset_) paceOffset_ = journalMs - now;
  const std::int64_t gap = journalMs - *paceOffset_ - now;
  if (gap > options_.playbackGapMs) *paceOffset_ += gap - options_.playbackGapMs;
  const std::int64_t until = journalMs - *paceOffset_;
  std::vector<pc::KeyEvent> keys;
  for (;;) {
    if (live_.TakeArrival(keys)) pc::EndRun({pc::EndReason::kGameOver, "a key"});
    if (now >= until) return;
    live_.Wait(until);
    now = live_.MonotonicMs();
  }
}

void JournalTerminal::TrackHeld(const std::vector<pc::KeyEvent>& events) {
  for (const pc::KeyEvent& e : events) {
    const auto at = std::find_if(held_.begin(), held_.end(),
                                 [&e](const pc::KeyEvent& h) { return SameKey(h, e); });
    if (e.press && at == held_.end()) held_.push_back(e);
    if (!e.press && at != held_.end()) held_.erase(at);
  }
}

// ---- The terminal's calls ----------------------------------------------------------------

bool JournalTerminal::TakeArrival(std::vector<pc::KeyEvent>& events) {
  if (replaying_) {
    Begin();
    if (next_ && pendingPolls_ > 0) {
      --pendingPolls_;
      events.clear();
      return false;
    }
    if (NextIs(RecordKind::kArrival)) {
      Pace(next_->clock);
      events = next_->events;
      TrackHeld(events);
      ++replayed_;
      Advance();
      return true;
    }
    if (!AtEnd()) Stop("keys");
    HandOver();
  }
  if (!handOverArrival_.empty()) {
    events = std::move(handOverArrival_);
    handOverArrival_.clear();
    RecordArrival(events);
    return true;
  }
  if (!live_.TakeArrival(events)) {
    ++polls_;
    return false;
  }
  RecordArrival(events);
  return true;
}

void JournalTerminal::RecordArrival(const std::vector<pc::KeyEvent>& events) {
  if (events.size() > kMaxArrivalEvents) {
    Fail("an arrival of keys too large to record");
  } else {
    encoder_.Arrival(buffer_, polls_, Clamped(live_.MonotonicMs() + offset_), events);
  }
  polls_ = 0;
  Flush();  // in the store before the console acts on it
}

std::int64_t JournalTerminal::MonotonicMs() {
  if (replaying_) {
    Begin();
    if (NextIs(RecordKind::kClock)) {
      const std::int64_t reading = next_->clock;
      Pace(reading);
      ++replayed_;
      Advance();
      return reading;
    }
    if (!AtEnd()) Stop("the clock");
    HandOver();
  }
  const std::int64_t reading = Clamped(live_.MonotonicMs() + offset_);
  encoder_.Clock(buffer_, polls_, reading);
  polls_ = 0;
  return reading;
}

TimeOfDay JournalTerminal::LocalTime() {
  if (replaying_) {
    Begin();
    if (NextIs(RecordKind::kTimeOfDay)) {
      const TimeOfDay time = next_->time;
      ++replayed_;
      Advance();
      return time;
    }
    if (!AtEnd()) Stop("the time of day");
    HandOver();
  }
  const TimeOfDay time = Normalised(live_.LocalTime());
  encoder_.TimeOfDayReading(buffer_, polls_, time);
  polls_ = 0;
  return time;
}

void JournalTerminal::Wait(std::int64_t deadlineMs) {
  if (replaying_) {
    Begin();
    if (NextIs(RecordKind::kWait)) {
      if (next_->check != ScreenCheck(lastScreen_)) {
        pc::EndRun({pc::EndReason::kReplayStopped, "the screen before the wait of record " +
                                                       DecimalText(replayed_ + 1) +
                                                       " is not the one recorded"});
      }
      ++replayed_;
      Advance();
      while (NextIs(RecordKind::kMark)) {
        Pace(next_->clock);
        ++replayed_;
        Advance();
      }
      return;
    }
    if (!AtEnd()) Stop("a wait");
    HandOver();
  }
  encoder_.Wait(buffer_, polls_, deadlineMs != kNoDeadline, ScreenCheck(lastScreen_));
  polls_ = 0;
  Flush();
  Sync();
  if (deadlineMs == kNoDeadline) {
    live_.Wait(kNoDeadline);
  } else if (options_.markIntervalMs <= 0) {
    live_.Wait(deadlineMs - offset_);
  } else {
    WaitWithMarks(deadlineMs - offset_);
  }
}

// The live wait in pieces of the mark interval; after each piece that the deadline did
// not end and no key cut short, the clock reached is written.
void JournalTerminal::WaitWithMarks(std::int64_t liveDeadline) {
  for (;;) {
    const std::int64_t now = live_.MonotonicMs();
    const std::int64_t until = std::min(liveDeadline, now + options_.markIntervalMs);
    live_.Wait(until);
    if (until >= liveDeadline) return;
    const std::int64_t after = live_.MonotonicMs();
    if (after < until || after >= liveDeadline) return;
    encoder_.Mark(buffer_, Clamped(after + offset_));
    Flush();
  }
}

void JournalTerminal::Pause(std::int64_t untilMs) {
  if (replaying_) return;
  Flush();  // an animation resumes at the frame it had reached
  live_.Pause(untilMs - offset_);
}

void JournalTerminal::Present(const pc::TextScreen& screen) {
  lastScreen_ = screen;
  presented_ = true;
  if (!replaying_ || options_.playback) live_.Present(screen);
}

void JournalTerminal::Beep() {
  if (!replaying_ || options_.playback) live_.Beep();
}

std::optional<pc::ProgramEnd> JournalTerminal::Finish(pc::EndReason reason) {
  if (reason == pc::EndReason::kReplayStopped) return std::nullopt;
  if (replaying_) {
    Begin();
    if (!AtEnd()) {
      return pc::ProgramEnd{pc::EndReason::kReplayStopped, "the game ended before its journal did"};
    }
    const std::optional<std::int64_t> last = reader_->LastClock();
    encoder_.ContinueFrom(last);
    replaying_ = false;
    if (presented_) live_.Present(lastScreen_);
  }
  if (pc::EndedByTheGame(reason) && !finished_) {
    encoder_.End(buffer_, polls_, reason);
    polls_ = 0;
    finished_ = true;
  }
  Flush();
  Sync();
  return std::nullopt;
}

// ---- Writing ------------------------------------------------------------------------------

std::int64_t JournalTerminal::Clamped(std::int64_t ms) const {
  return std::clamp(ms, -kMaxClockMs, kMaxClockMs);
}

void JournalTerminal::Flush() {
  if (buffer_.empty()) return;
  if (store_ != nullptr && !failure_) {
    if (written_ + buffer_.size() > kMaxJournalBytes) {
      Fail("the journal is full");
    } else if (store_->Append(buffer_)) {
      written_ += buffer_.size();
      dirty_ = true;
    } else {
      Fail(store_->Failure());
    }
  }
  buffer_.clear();
}

void JournalTerminal::Sync() {
  if (store_ == nullptr || failure_ || !dirty_) return;
  dirty_ = false;
  if (!store_->Sync()) Fail(store_->Failure());
}

void JournalTerminal::Fail(const std::string& why) {
  if (!failure_) failure_ = why;
}

}  // namespace lt::terminal::journal

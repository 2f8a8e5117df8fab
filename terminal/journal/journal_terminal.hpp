// The journal as a decorator of the terminal, with the store an edition gives it and
// its options (the clock marks of a blocking wait, the hand-over's hook): in front of
// the live backend it records every answer the console gets (arrivals, clock and
// time-of-day readings, waits with a check value of the screen shown) into the store;
// given a journal, it first answers the console from it (nothing presented, no bell, no
// wait or pause blocking) and, at the first call beyond the journal's end, hands over
// to the live backend: the last screen shown, the clock going on from the last value
// recorded, the keys held at the end released in one recorded arrival. Played back
// instead, the journal's screens are shown at their recorded pace. The end of a run
// finishes the journal (an end of the game's own) or leaves it to be resumed. The game,
// the console and the backends never know; the same journal replays alike in front of
// every backend.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pc/key_event.hpp"
#include "pc/program_end.hpp"
#include "pc/text_screen.hpp"
#include "terminal/journal/journal_format.hpp"
#include "terminal/terminal.hpp"

namespace lt::terminal::journal {

// Where an edition keeps the journal: a file in the terminal edition, the origin's
// storage in the page.
class JournalStore {
 public:
  // Appends the bytes (one write: records are never split); false when that failed.
  virtual bool Append(std::span<const std::uint8_t> bytes) = 0;
  // Makes what was appended durable; called before each wait for the player that
  // follows new records. False when that failed.
  virtual bool Sync() = 0;
  // What failed, in a few words for the player ("No space left on device").
  virtual std::string Failure() const = 0;

 protected:
  ~JournalStore() = default;
};

struct JournalOptions {
  // While a wait with a deadline blocks, the clock is written this often, so that a
  // resumed wait keeps only its remaining time. 0: waits are forwarded whole (for
  // scripted backends that count each wait as a step of their script).
  std::int64_t markIntervalMs = 1000;
  // At the hand-over, after the releases of the keys held at the journal's end: an
  // edition whose backend keeps key or lock states of its own adds the events that
  // make the replayed console agree with it, and sets its own state.
  std::function<void(std::vector<pc::KeyEvent>& arrival)> onHandOver;
  // Playback instead of a resume: every screen of the journal is presented and every
  // beep rung at the recorded pace (a gap longer than playbackGapMs shortened to it);
  // the playback ends, as a game over, at the journal's end or at the first key.
  bool playback = false;
  std::int64_t playbackGapMs = 2000;
};

class JournalTerminal final : public Terminal {
 public:
  // A new game: the header is written at once.
  JournalTerminal(Terminal& live, JournalStore* store, const Header& header,
                  JournalOptions options = {});
  // An unfinished game: its journal (as Check accepted it) is replayed first, and the
  // records of the game from the hand-over on are appended to the store after it. A
  // replay that goes another way than the game recorded (or a journal damaged where
  // Check did not look) ends the run (pc::EndRun) with kReplayStopped and where it went
  // another way; nothing more is replayed or written.
  JournalTerminal(Terminal& live, JournalStore* store, std::vector<std::uint8_t> journal,
                  JournalOptions options = {});
  JournalTerminal(const JournalTerminal&) = delete;
  JournalTerminal& operator=(const JournalTerminal&) = delete;
  ~JournalTerminal() override;

  bool TakeArrival(std::vector<pc::KeyEvent>& events) override;
  void Wait(std::int64_t deadlineMs) override;
  void Pause(std::int64_t untilMs) override;
  void Present(const pc::TextScreen& screen) override;
  std::int64_t MonotonicMs() override;
  TimeOfDay LocalTime() override;
  void Beep() override;

  // The run has ended. An end of the game's own (kGameOver, kBreak) finishes the
  // journal; any other leaves it to be resumed. What is recorded is written and
  // synced; a run that ended inside the replay shows its last screen. A game that
  // ended before its journal did is a replay that went another way: that end is given
  // back (kReplayStopped), and nothing is written.
  std::optional<pc::ProgramEnd> Finish(pc::EndReason reason);

  bool Replaying() const { return replaying_; }
  std::size_t RecordsReplayed() const { return replayed_; }
  std::size_t BytesWritten() const { return written_; }
  // Why recording stopped (a write or sync failed, the journal is full), if it did:
  // the game goes on unsaved, and the edition tells the player once.
  const std::optional<std::string>& SaveFailure() const { return failure_; }

 private:
  void Begin();
  void Advance();
  bool AtEnd() const { return !next_ || next_->kind == RecordKind::kEnd; }
  bool NextIs(RecordKind kind) const { return next_ && next_->kind == kind && pendingPolls_ == 0; }
  [[noreturn]] void Stop(const std::string& call);
  void HandOver();
  void Pace(std::int64_t journalMs);
  void TrackHeld(const std::vector<pc::KeyEvent>& events);
  void RecordArrival(const std::vector<pc::KeyEvent>& events);
  void WaitWithMarks(std::int64_t liveDeadline);
  std::int64_t Clamped(std::int64_t ms) const;
  void Flush();
  void Sync();
  void Fail(const std::string& why);

  Terminal& live_;
  JournalStore* store_;
  JournalOptions options_;

  // Replaying.
  bool replaying_ = false;
  std::vector<std::uint8_t> journal_;
  std::unique_ptr<Reader> reader_;
  std::optional<Record> next_;  // the record the next call is checked against
  std::uint64_t pendingPolls_ = 0;
  std::size_t replayed_ = 0;
  std::vector<pc::KeyEvent> held_;  // presses without their release yet
  bool finished_ = false;           // the journal holds its end

  // The screen presented last: shown at the hand-over, checked at each wait.
  pc::TextScreen lastScreen_;
  bool presented_ = false;

  // Playback: journal time minus live time, set at the first clock value.
  std::optional<std::int64_t> paceOffset_;

  // Recording.
  Encoder encoder_;
  std::vector<std::uint8_t> buffer_;  // records not yet written
  std::vector<pc::KeyEvent> handOverArrival_;
  std::uint64_t polls_ = 0;
  std::int64_t offset_ = 0;  // journal time minus live time
  std::size_t written_ = 0;
  bool dirty_ = false;  // written since the last sync
  std::optional<std::string> failure_;
};

}  // namespace lt::terminal::journal

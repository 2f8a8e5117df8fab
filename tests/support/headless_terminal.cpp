// The scripted backend: hands over events when the script says, moves the fake clock
// only inside waits, and fails clearly when the game waits on an empty script.
#include "support/headless_terminal.hpp"

#include <utility>

namespace lt::terminal {

// Drives a game without a keyboard or real time: a test queues entries ahead of the run, and the
// game's own waits, pauses and step points use them up. Whatever falls due goes through Deliver
// into the inbox, one queued group per arrival, and TakeArrival hands the arrivals out oldest
// first. Wait consults the inbox, then the script, then the timed events, then its deadline, so an
// earlier source holds back the later ones. The script calls return the object, so they chain.
HeadlessTerminal& HeadlessTerminal::AtNextWait(Events group) {
  script_.push_back(Entry{Entry::Kind::kEvents, std::move(group), {}});
  return *this;
}

HeadlessTerminal& HeadlessTerminal::Type(std::string_view text) {
  for (const char c : text) AtNextWait(pc::EventsForCharacter(c));
  return *this;
}

HeadlessTerminal& HeadlessTerminal::TypeTogether(std::string_view text) {
  return AtNextWait(pc::EventsForText(text));
}

HeadlessTerminal& HeadlessTerminal::Press(std::uint8_t scanCode, bool extended) {
  return AtNextWait({pc::Press(scanCode, extended), pc::Release(scanCode, extended)});
}

// An empty list still queues an entry: it uses up one wait, and Deliver then drops the empty
// group.
HeadlessTerminal& HeadlessTerminal::PressTogether(const std::vector<std::uint8_t>& scanCodes) {
  Events group;
  for (const std::uint8_t scanCode : scanCodes) {
    group.push_back(pc::Press(scanCode));
    group.push_back(pc::Release(scanCode));
  }
  return AtNextWait(std::move(group));
}

HeadlessTerminal& HeadlessTerminal::LetTimePass() {
  script_.push_back(Entry{Entry::Kind::kLetTimePass, {}, {}});
  return *this;
}

HeadlessTerminal& HeadlessTerminal::Probe(std::function<void()> probe) {
  script_.push_back(Entry{Entry::Kind::kProbe, {}, std::move(probe)});
  return *this;
}

HeadlessTerminal& HeadlessTerminal::AtStep(std::uint64_t step, Events group) {
  Events& at = atStep_[step];
  at.insert(at.end(), group.begin(), group.end());
  return *this;
}

// Groups for the same moment keep the order in which they were added, as a multimap inserts equal
// keys last.
HeadlessTerminal& HeadlessTerminal::AtTime(std::int64_t ms, Events group) {
  atTime_.emplace(ms, std::move(group));
  return *this;
}

void HeadlessTerminal::Deliver(const Events& group) {
  if (!group.empty()) inbox_.push_back(group);
}

bool HeadlessTerminal::TakeArrival(Events& events) {
  events.clear();
  if (inbox_.empty()) return false;
  events = std::move(inbox_.front());
  inbox_.pop_front();
  return true;
}

// One entry of the script per wait; probes run on the way to it.
void HeadlessTerminal::Wait(std::int64_t deadlineMs) {
  ++waits_;
  // An arrival left by a step point or a pause ends the wait at once; the script keeps its entry
  // and its probes for a later wait.
  if (!inbox_.empty()) return;
  while (!script_.empty() && script_.front().kind == Entry::Kind::kProbe) {
    // Taken out and popped before the call, so a probe may itself add to the script.
    const std::function<void()> probe = std::move(script_.front().probe);
    script_.pop_front();
    probe();
  }
  if (!script_.empty()) {
    Entry entry = std::move(script_.front());
    script_.pop_front();
    if (entry.kind == Entry::Kind::kEvents) {
      Deliver(entry.events);
      return;
    }
    // Without a deadline there is nothing to run to: the entry is spent and the wait goes on to
    // the timed events.
    if (deadlineMs != kNoDeadline) {  // let the time pass
      if (deadlineMs > now_) now_ = deadlineMs;
      return;
    }
  }
  if (!atTime_.empty() && (deadlineMs == kNoDeadline || atTime_.begin()->first <= deadlineMs)) {
    // A moment already passed is delivered late, without turning the clock back.
    if (atTime_.begin()->first > now_) now_ = atTime_.begin()->first;
    Deliver(atTime_.begin()->second);
    atTime_.erase(atTime_.begin());
    return;
  }
  if (deadlineMs != kNoDeadline) {
    if (deadlineMs > now_) now_ = deadlineMs;
    return;
  }
  // Reached only by a wait without a deadline, which nothing could ever end.
  throw ScriptExhausted("the game waits for a key and the script has none left\n" + shown_.Dump());
}

// The clock moves on; only events scripted for a moment of the pause arrive.
void HeadlessTerminal::Pause(std::int64_t untilMs) {
  while (!atTime_.empty() && atTime_.begin()->first <= untilMs) {
    if (atTime_.begin()->first > now_) now_ = atTime_.begin()->first;
    Deliver(atTime_.begin()->second);
    atTime_.erase(atTime_.begin());
  }
  if (untilMs > now_) now_ = untilMs;
}

void HeadlessTerminal::Present(const pc::TextScreen& screen) { shown_ = screen; }

TimeOfDay HeadlessTerminal::LocalTime() {
  // Counted in hundredths of a second: from 12:00:00.00 (4320000), a clock at 61230 ms adds 6123
  // and gives 12:01:01.23. The remainder wraps the sum at midnight.
  const std::int64_t start =
      ((timeOfDay_.hours * 60LL + timeOfDay_.minutes) * 60 + timeOfDay_.seconds) * 100 +
      timeOfDay_.hundredths;
  const std::int64_t total = (start + now_ / 10) % (24LL * 3600 * 100);
  TimeOfDay t;
  t.hundredths = static_cast<int>(total % 100);
  t.seconds = static_cast<int>(total / 100 % 60);
  t.minutes = static_cast<int>(total / 6000 % 60);
  t.hours = static_cast<int>(total / 360000);
  return t;
}

void HeadlessTerminal::OnStep(std::uint64_t stepNumber) {
  steps_ = stepNumber;
  if (logging_) log_.push_back("step " + std::to_string(stepNumber));
  const auto at = atStep_.find(stepNumber);
  if (at == atStep_.end()) return;
  Deliver(at->second);
  // Erased once delivered, so that ScriptDone can become true.
  atStep_.erase(at);
}

void HeadlessTerminal::OnHandler(int trap, bool started) {
  if (logging_) log_.push_back("handler " + std::to_string(trap) + (started ? " start" : " end"));
}

}  // namespace lt::terminal

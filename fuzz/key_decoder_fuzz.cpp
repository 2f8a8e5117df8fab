// Fuzz target of the key decoder: arbitrary terminal bytes with pauses between them,
// in UTF-8, then again in a character set the input picks with a small room for the
// bytes of a control string, so that short inputs outgrow it. Checks that held sequences emit
// nothing before their time limit, that pauses shorter than the limit change nothing, that a byte
// ending a held sequence emits no more than the time limit would, that the decoder keeps no state
// once it holds nothing (nor in its answers and suspensions), that its memory stays bounded and
// that every event is well formed.
#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pc/key_event.hpp"
#include "terminal/ansi/key_decoder.hpp"

namespace {

using lt::pc::KeyEvent;
using lt::terminal::CharacterSet;
using lt::terminal::KeyDecoder;
using Events = std::vector<KeyEvent>;

constexpr int kLimitMs = KeyDecoder::kEscapeTimeoutMs;

// The largest block allocated while the decoder works on one byte or pause (its held
// bytes and its events), apart from the room a control string keeps to give back,
// which is exactly KeyDecoder::kMaxString bytes; a held sequence that grew without
// bound would show here. Only a string given back makes many events in one call:
// their vector may be larger, and there are at most kEventsPerByte for each byte kept.
constexpr std::size_t kAllocationBound = 256;
constexpr std::size_t kEventsPerByte = 4;  // Shift or Ctrl around a key: press, tap, release
constexpr std::size_t kMostEvents =
    kEventsPerByte * (KeyDecoder::kMaxString + KeyDecoder::kMaxSequence);
constexpr std::size_t kSmallRoom = 64;
bool gMeasuring = false;
std::size_t gLargest = 0;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "key decoder invariant broken: %s\n", what);
  std::abort();
}

void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

bool IsHeldKey(std::uint8_t scan) {
  namespace scan_code = lt::pc::scan;
  return scan == scan_code::kLeftShift || scan == scan_code::kRightShift ||
         scan == scan_code::kCtrl || scan == scan_code::kAlt;
}

// The keys that may come marked extended: keypad Enter and /, the right Ctrl and Alt,
// and the lock keys of a terminal that keeps the lock states itself.
bool MayBeExtended(std::uint8_t scan) {
  namespace scan_code = lt::pc::scan;
  return scan == scan_code::kEnter || scan == 53 || scan == scan_code::kCtrl ||
         scan == scan_code::kAlt || scan == scan_code::kCapsLock || scan == scan_code::kNumLock ||
         scan == scan_code::kScrollLock;
}

// Events come in whole keys: Shift, Ctrl and Alt pressed around one key that is pressed
// and released, then released in reverse order; or one character with no key (scan 0,
// a code page 437 code above 127), pressed only. A lock key only marked extended, so
// that it toggles nothing.
void CheckWellFormed(const Events& events) {
  std::vector<std::uint8_t> held;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const KeyEvent& e = events[i];
    Check(!e.extended || MayBeExtended(e.scan), "an extended key that the PC lacks");
    if (e.scan == 0) {
      Check(e.press && e.character >= 128 && held.empty(), "a malformed character event");
      continue;
    }
    Check(e.character == 0, "a character code on a key");
    Check(e.scan <= lt::pc::scan::kF12, "an unknown scan code");
    Check(!lt::pc::IsStateKey(e.scan) || IsHeldKey(e.scan) || e.extended,
          "a lock key that toggles");
    if (IsHeldKey(e.scan)) {
      if (e.press) {
        held.push_back(e.scan);
      } else {
        Check(!held.empty() && held.back() == e.scan, "a state key released out of order");
        held.pop_back();
      }
      continue;
    }
    Check(e.press && i + 1 < events.size() && events[i + 1] == lt::pc::Release(e.scan, e.extended),
          "a key not pressed and released at once");
    ++i;
  }
  Check(held.empty(), "a state key left down");
}

Events Drain(KeyDecoder& decoder) {
  Events events = decoder.TakeEvents();
  CheckWellFormed(events);
  return events;
}

// What the decoder gives when the held sequence is cut off by the time limit.
Events AtTimeout(KeyDecoder decoder, int elapsedMs) {
  decoder.Elapse(kLimitMs - elapsedMs);
  Check(!decoder.Holding(), "still holding after the time limit");
  return decoder.TakeEvents();
}

// Before each byte while the decoder holds a sequence: the time passes to just short
// of the limit, which changes nothing (a pause that long could have come), so nothing
// comes out yet.
void CheckHolding(KeyDecoder& decoder, int elapsedMs) {
  if (!decoder.Holding()) return;
  decoder.Elapse(kLimitMs - 1 - elapsedMs);
  Check(decoder.Holding() && decoder.TakeEvents().empty(), "events before the time limit");
}

// Whether `part` is where `whole` begins.
bool IsPrefix(const Events& part, const Events& whole) {
  return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

// Drives three decoders over one stream: `timed` sees every pause of the input,
// `untimed` only the pauses that reach the limit, `fresh` is restarted whenever
// `timed` holds nothing. All three must give the same events at every step.
class Run {
 public:
  Run(CharacterSet set, std::size_t keptMost)
      : set_(set),
        keptMost_(keptMost),
        timed_(set, keptMost),
        untimed_(set, keptMost),
        fresh_(set, keptMost) {}

  void Feed(std::uint8_t byte) {
    CheckHolding(timed_, elapsedMs_);
    const bool wasHolding = timed_.Holding();
    elapsedMs_ = 0;
    Measured([&] { timed_.Feed(byte); });
    const Events events = Drain(timed_);
    if (timed_.Holding() && !events.empty()) {
      // A byte that starts a new sequence may end the held one as the time limit
      // would (a string given back, the ESC after it not yet decided); it emits
      // nothing of the sequence it starts. `untimed`, which has not had the byte yet,
      // is the decoder as it was, but for the pauses short of the limit.
      Check(wasHolding && IsPrefix(events, AtTimeout(untimed_, 0)),
            "events for a sequence still held");
    }
    Measured([&] {
      untimed_.Feed(byte);
      fresh_.Feed(byte);
    });
    Compare(events);
    if (!wasHolding && byte >= 0x20 && byte < 0x7F) {
      Check(events == lt::pc::EventsForCharacter(static_cast<char>(byte)),
            "a plain character decoded as something else");
    }
    Restart();
  }

  void Pause(int ms) {
    const bool reaches = timed_.Holding() && elapsedMs_ + ms >= kLimitMs;
    Measured([&] { timed_.Elapse(ms); });
    if (timed_.Holding()) elapsedMs_ = std::min(elapsedMs_ + ms, kLimitMs);
    if (reaches) {
      Measured([&] {
        untimed_.Elapse(kLimitMs);
        fresh_.Elapse(kLimitMs);
      });
      elapsedMs_ = 0;
    }
    Compare(Drain(timed_));
    Restart();
  }

 private:
  template <typename F>
  static void Measured(F&& work) {
    gMeasuring = true;
    work();
    gMeasuring = false;
  }

  // The other decoders against `timed`, whose events of this step are given.
  void Compare(const Events& events) {
    Check(events.size() <= kMostEvents, "more events in one call than a string can give back");
    const std::size_t eventBytes = events.capacity() * sizeof(KeyEvent);
    Check(gLargest <= std::max(kAllocationBound, eventBytes),
          "the held sequence grows without bound");
    gLargest = 0;
    const auto answers = timed_.TakeAnswers();
    Check(untimed_.TakeAnswers() == answers && fresh_.TakeAnswers() == answers,
          "decoders disagree on answers");
    const bool suspend = timed_.TakeSuspend();
    Check(untimed_.TakeSuspend() == suspend && fresh_.TakeSuspend() == suspend,
          "decoders disagree on a suspension");
    Check(Drain(untimed_) == events, "a pause shorter than the limit changed the keys");
    Check(Drain(fresh_) == events, "state kept after the decoder held nothing");
    Check(timed_.Holding() == untimed_.Holding() && timed_.Holding() == fresh_.Holding(),
          "decoders disagree on holding");
    const int refusals = timed_.TakeRefusals();
    Check(untimed_.TakeRefusals() == refusals && fresh_.TakeRefusals() == refusals,
          "decoders disagree on refusals");
  }

  void Restart() {
    if (!timed_.Holding()) fresh_ = KeyDecoder{set_, keptMost_};
  }

  CharacterSet set_;
  std::size_t keptMost_;
  KeyDecoder timed_;
  KeyDecoder untimed_;
  KeyDecoder fresh_;
  int elapsedMs_ = 0;  // time passed since the last byte, while holding
};

// Notes the size of every block allocated while the decoder works, but the string's room.
void NoteAllocation(const volatile void* /*block*/, std::size_t size) {
  if (gMeasuring && size > gLargest && size != KeyDecoder::kMaxString) gLargest = size;
}

// The stream through decoders of one character set.
void RunStream(CharacterSet set, std::size_t keptMost, const std::uint8_t* data, std::size_t size) {
  gLargest = 0;
  Run run(set, keptMost);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF && i + 1 < size) {
      ++i;
      if (data[i] != 0xFF) {
        run.Pause(data[i]);
        continue;
      }
    }
    run.Feed(data[i]);
  }
  run.Pause(kLimitMs);
}
void NoteRelease(const volatile void* /*block*/) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  __sanitizer_install_malloc_and_free_hooks(NoteAllocation, NoteRelease);
  return 0;
}

// Input: bytes for the decoder; 0xFF t is a pause of t milliseconds (0xFF 0xFF is the
// byte 0xFF itself). The stream ends with a pause of the full limit. It is decoded in
// UTF-8 as the game decodes it, then in the set its length picks, keeping at most
// kSmallRoom bytes of a string.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr CharacterSet kSets[] = {CharacterSet::kAscii, CharacterSet::kLatin1,
                                    CharacterSet::kLatin9, CharacterSet::kCp437,
                                    CharacterSet::kUtf8};
  RunStream(CharacterSet::kUtf8, KeyDecoder::kMaxString, data, size);
  RunStream(kSets[size % 5], kSmallRoom, data, size);
  return 0;
}

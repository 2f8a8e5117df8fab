// The key-arrival machine on its own, by a table of scripts: arrivals, handler runs,
// the game's waits and the line editor's takings in, and out what was typed, what still
// waits and behind which gate, the beeps, the break and the status byte.
#include "console/key_arrival.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace lt::console {
namespace {

using Events = std::vector<pc::KeyEvent>;

// Two events, a press and a release. With cursor up captured and "a" behind it in one arrival,
// three events are left waiting: the release of cursor up and both events of the a.
Events Key(std::uint8_t scanCode) { return {pc::Press(scanCode), pc::Release(scanCode)}; }
Events Text(std::string_view text) { return pc::EventsForText(text); }
// The press of Ctrl is an event of its own and counts as a press; the press of c that breaks does
// not. So "ab" with this chord behind it gives 3 presses: a, b and Ctrl. The character must have a
// key, since the lookup is dereferenced unchecked.
Events CtrlC() { return pc::Chord(pc::scan::kCtrl, pc::KeyForCharacter('c')->scan); }
// The result goes to a single Admit and so is one arrival. Two Admit steps mean something else:
// Ctrl+C waits behind letters of its own arrival, but not behind those of an earlier one.
Events Join(std::initializer_list<Events> parts) {
  Events all;
  for (const Events& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Thrown by the Break overrides, which may not return. A type of its own keeps the catch in the
// test from taking another exception for a break.
struct BreakActed {};

// One step of a script. Only kAdmit reads the events, and only kStart, kReturn and kDisarm read
// the trap.
struct Op {
  enum class Kind { kAdmit, kStart, kReturn, kRelease, kReleaseForWait, kTake, kDisarm, kNest };
  Kind kind;
  Events events;
  int trap = 0;
};
Op Admit(Events events) { return {Op::Kind::kAdmit, std::move(events)}; }
Op Start(int trap) { return {Op::Kind::kStart, {}, trap}; }
Op Return(int trap) { return {Op::Kind::kReturn, {}, trap}; }
Op Release() { return {Op::Kind::kRelease, {}}; }
Op ReleaseForWait() { return {Op::Kind::kReleaseForWait, {}}; }
Op Take() { return {Op::Kind::kTake, {}}; }
Op Disarm(int trap) { return {Op::Kind::kDisarm, {}, trap}; }
Op NestToTheLimit() { return {Op::Kind::kNest, {}}; }

// The rows of the table fill this by position, so a new field belongs at the end, with a default;
// put in between, it would shift the values behind it.
struct Case {
  const char* name;
  std::vector<int> bound;  // armed with a handler; 11 is cursor up, 14 cursor down
  std::vector<int> armedOnly;
  std::vector<Op> script;
  std::string typed;  // the queue at the end, as text, and what Take took before "|"
  // Counted in events, not keys: a letter still held counts twice.
  std::size_t waiting;
  const char* gate;
  int beeps = 0;
  bool broke = false;
  // Presses classified so far; one still waiting behind a gate is not among them.
  std::uint64_t presses = 0;
};

// GoogleTest finds this through the namespace of Case and prints the name where it would otherwise
// dump the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The numbers follow the order of the alternatives in Gate. HandlerRun has to stay at index 1, or
// std::get throws; swapping others would silently swap their names.
std::string GateName(const KeyArrival::Gate& gate) {
  switch (gate.index()) {
    case 0:
      return "open";
    case 1:
      return std::get<KeyArrival::HandlerRun>(gate).started ? "handler running" : "handler";
    case 2:
      return "next wait";
    default:
      return "type-ahead";
  }
}

class KeyArrivalTable : public ::testing::TestWithParam<Case> {
 protected:
  struct Recorder final : KeyArrival::Effects {
    void Beep() override { ++beeps; }
    [[noreturn]] void Break() override { throw BreakActed{}; }
    int beeps = 0;
  };
  // Does nothing, as the script plays the run itself with kStart and kReturn. It is bound because
  // an armed trap without a handler holds nothing back.
  static void Handler(void*) {}

  void Run(const Case& c) {
    for (const int trap : c.bound) {
      traps.Arm(trap);
      traps.Bind(trap, TrapHandler{&Handler, nullptr});
    }
    for (const int trap : c.armedOnly) traps.Arm(trap);
    for (const Op& op : c.script) Do(op);
  }
  void Do(const Op& op) {
    switch (op.kind) {
      case Op::Kind::kAdmit:
        arrival.Admit(op.events);
        return;
      case Op::Kind::kStart:
        traps.Start(op.trap);
        arrival.HandlerStarted(op.trap);
        return;
      case Op::Kind::kReturn: {
        // Read before Finish, so that HandlerReturned gets the depth the run stood at, not the one
        // left after it.
        const int depth = traps.Depth();
        traps.Finish(op.trap);
        arrival.HandlerReturned(op.trap, depth);
        return;
      }
      case Op::Kind::kRelease:
        arrival.Release();
        return;
      case Op::Kind::kReleaseForWait:
        arrival.ReleaseOneForWait();
        return;
      case Op::Kind::kTake:
        if (const auto key = arrival.TakeTyped()) taken += static_cast<char>(key->character);
        return;
      case Op::Kind::kDisarm:
        traps.Disarm(op.trap);
        // Comes after the disarming, so that the gate is looked at with the trap already off and
        // the events held for its run can go.
        arrival.Release();
        return;
      case Op::Kind::kNest:
        // Fills the nesting with trap 14 while the case then presses the key of 11, so the refusal
        // comes from the depth and not from a hold on the pressed trap.
        for (int i = 0; i < KeyTraps::kMaxDepth; ++i) traps.Start(14);
        return;
    }
  }
  // Empties the queue while reading it, so it can be asked only once, after the other checks. A
  // key without a character shows as its code: cursor up gives "<72>".
  std::string Queue() {
    std::string text = taken + "|";
    while (const auto key = arrival.TakeTyped())
      text += key->character != 0 ? std::string(1, static_cast<char>(key->character))
                                  : "<" + std::to_string(key->code) + ">";
    return text;
  }

  KeyTraps traps;
  Recorder effects;
  // Declared after the traps and effects it works on, because members are built in the order of
  // declaration.
  KeyArrival arrival{traps, effects};
  std::string taken;
};

// To check a waiting count, follow the events. Cursor up and "ab" are six: the captured press goes
// at once and leaves 5, the first wait takes the release of cursor up and leaves 4, and two more
// waits take the a and leave 2.
const Case kCases[] = {
    {"PlainTextIsTypedAtOnce", {}, {}, {Admit(Text("ab"))}, "|ab", 0, "open", 0, false, 2},
    {"ACapturedPressHoldsTheRestOfItsArrival",
     {11},
     {},
     {Admit(Join({Key(pc::scan::kUp), Text("a")}))},
     "|",
     3,
     "handler",
     0,
     false,
     1},
    {"TheRestActsWhenTheHandlerReturns",
     {11},
     {},
     {Admit(Join({Key(pc::scan::kUp), Text("a")})), Start(11), Release(), Return(11)},
     "|a",
     0,
     "open",
     0,
     false,
     2},
    {"AHandlerOfAnotherTrapReturningReleasesNothing",
     {11, 14},
     {},
     {Admit(Join({Key(pc::scan::kUp), Text("a")})), Start(14), Return(14)},
     "|",
     3,
     "handler",
     0,
     false,
     1},
    {"APressOfAHeldTrapHoldsNothing",
     {11},
     {},
     {Start(11), Admit(Join({Key(pc::scan::kUp), Text("a")}))},
     "|a",
     0,
     "open",
     0,
     false,
     2},
    {"APressOfATrapWithNoHandlerHoldsNothing",
     {},
     {11},
     {Admit(Join({Key(pc::scan::kUp), Text("a")}))},
     "|a",
     0,
     "open",
     0,
     false,
     2},
    {"AnUntrappedCursorKeyIsTyped",
     {},
     {},
     {Admit(Key(pc::scan::kUp))},
     "|<72>",
     0,
     "open",
     0,
     false,
     1},
    {"AWaitTakesOneEventAndTheRestWaitForTheNextWait",
     {11},
     {},
     {Admit(Join({Key(pc::scan::kUp), Text("ab")})), Start(11), ReleaseForWait()},
     "|",
     4,
     "next wait",
     0,
     false,
     1},
    {"AfterAWaitTheHandlersReturnReleasesNothing",
     {11},
     {},
     {Admit(Join({Key(pc::scan::kUp), Text("ab")})), Start(11), ReleaseForWait(), Return(11),
      Release()},
     "|",
     4,
     "next wait",
     0,
     false,
     1},
    {"EachWaitTakesOneMore",
     {11},
     {},
     {Admit(Join({Key(pc::scan::kUp), Text("ab")})), Start(11), ReleaseForWait(), ReleaseForWait(),
      ReleaseForWait()},
     "|a",
     2,
     "next wait",
     0,
     false,
     2},
    {"TheLastWaitingEventOpensTheGate",
     {11},
     {},
     {Admit(Join({Key(pc::scan::kUp), Text("a")})), ReleaseForWait(), ReleaseForWait(),
      ReleaseForWait()},
     "|a",
     0,
     "open",
     0,
     false,
     2},
    {"LaterArrivalsJoinBehindWhatWaits",
     {11},
     {},
     {Admit(Join({Key(pc::scan::kUp), Text("a")})), Admit(Text("b"))},
     "|",
     5,
     "handler",
     0,
     false,
     1},
    {"ARunCalledOffReleasesWhatWaitedForIt",
     {11},
     {},
     {Admit(Join({Key(pc::scan::kUp), Text("a")})), Disarm(11)},
     "|a",
     0,
     "open",
     0,
     false,
     2},
    {"ACapturedPressBehindWaitingEventsHoldsTheNextOnes",
     {11, 14},
     {},
     {Admit(Join({Key(pc::scan::kUp), Key(pc::scan::kDown), Text("a")})), Start(11), Return(11)},
     "|",
     3,
     "handler",
     0,
     false,
     2},
    {"CtrlCAloneBreaksAtOnce", {}, {}, {Admit(CtrlC())}, "|", 0, "open", 0, true, 1},
    {"CtrlCBehindKeysOfItsArrivalWaitsForTheirTaking",
     {},
     {},
     {Admit(Join({Text("ab"), CtrlC()})), Take()},
     "a|b",
     3,
     "type-ahead",
     0,
     false,
     3},
    {"CtrlCActsOnceTheKeysBeforeItAreTaken",
     {},
     {},
     {Admit(Join({Text("ab"), CtrlC()})), Take(), Take(), Release()},
     "ab|",
     2,
     "open",
     0,
     true,
     3},
    {"CtrlCActsAtAWaitWhateverIsQueued",
     {},
     {},
     {Admit(Join({Text("ab"), CtrlC()})), ReleaseForWait()},
     "|",
     2,
     "type-ahead",
     0,
     true,
     3},
    {"KeysOfAnEarlierArrivalDoNotHoldCtrlCBack",
     {},
     {},
     {Admit(Text("ab")), Admit(CtrlC())},
     "|",
     0,
     "open",
     0,
     true,
     3},
    {"APressAtTheNestingLimitIsRefusedWithABeep",
     {11, 14},
     {},
     {NestToTheLimit(), Admit(Join({Key(pc::scan::kUp), Text("a")}))},
     "|a",
     0,
     "open",
     1,
     false,
     2},
};

TEST_P(KeyArrivalTable, Script) {
  const Case& c = GetParam();
  bool broke = false;
  try {
    // A break leaves the rest of the script undone, yet the checks below still run, so the table
    // also fixes the state a break leaves behind.
    Run(c);
  } catch (const BreakActed&) {
    broke = true;
  }
  EXPECT_EQ(broke, c.broke);
  EXPECT_EQ(arrival.WaitingCount(), c.waiting);
  EXPECT_EQ(GateName(arrival.CurrentGate()), c.gate);
  EXPECT_EQ(effects.beeps, c.beeps);
  EXPECT_EQ(arrival.Presses(), c.presses);
  EXPECT_EQ(Queue(), c.typed);
}

INSTANTIATE_TEST_SUITE_P(KeyArrival, KeyArrivalTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           // GoogleTest accepts only letters, digits and underscores here, and no
                           // name twice.
                           return std::string(param.param.name);
                         });

// The status byte follows the state keys of every classified event, and a break is
// told by the status before its press.
TEST(KeyArrival, TheStatusByteFollowsTheStateKeysAndIsCleared) {
  struct Quiet final : KeyArrival::Effects {
    void Beep() override {}
    [[noreturn]] void Break() override { throw BreakActed{}; }
  } effects;
  KeyTraps traps;
  KeyArrival arrival(traps, effects);
  // No release follows, so Ctrl stays down in the status byte.
  arrival.Admit({pc::Press(pc::scan::kCtrl)});
  EXPECT_EQ(arrival.StatusByte(), pc::status::kCtrl);
  // Without this the c would arrive as Ctrl+C, and the exception from Break would fail the test.
  arrival.ClearStatus();
  arrival.Admit(Text("c"));  // the Ctrl press was forgotten: a plain c
  EXPECT_EQ(arrival.TakeTyped(), (pc::TypedKey{'c', pc::KeyForCharacter('c')->scan}));
  EXPECT_EQ(arrival.StatusByte(), 0);
}

}  // namespace
}  // namespace lt::console

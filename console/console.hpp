// The Console: the machine the game believes it runs on. It owns the text screen, the
// line input, the key traps with the type-ahead queue, the key-arrival machine and the
// random generator, and holds the terminal underneath and an optional step observer.
// Every operation here is a step point: it first takes in the key events that have
// arrived and runs a pending trap handler, then does its work; a read-only query tells
// what a trap runs now.
//
// Arguments given as Value are read after the step, so a handler that runs there is
// seen by the operation, as it is by the game's own steps.
//
// Key events are taken in through the key-arrival machine (key_arrival.hpp), which
// decides, event by event, which are captured, queued or held.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_arrival.hpp"
#include "console/key_traps.hpp"
#include "console/line_editor.hpp"
#include "console/random.hpp"
#include "console/step_observer.hpp"
#include "console/text_value.hpp"
#include "pc/key_event.hpp"
#include "pc/text_screen.hpp"
#include "terminal/terminal.hpp"

namespace lt::console {

// A number argument read when the operation runs: a game field (or a float
// computed on the spot) by reference, a whole-number constant, or the element of a
// 1-based table chosen by an index field, both read when the operation runs.
class Value {
 public:
  Value(const float& field) : field_(&field) {}                     // NOLINT: implicit by design
  Value(int constant) : constant_(static_cast<float>(constant)) {}  // NOLINT
  static Value Element(const float* table, std::size_t size, const float& index) {
    Value v(index);
    v.table_ = table;
    v.size_ = size;
    return v;
  }
  float Get() const {
    if (table_ != nullptr) return table_[Clamp(*field_, size_)];
    return field_ != nullptr ? *field_ : constant_;
  }
  // An index field read as a table position: whole, and kept inside the table.
  static std::size_t Clamp(float index, std::size_t size) {
    const bool inside = index >= 0.0f && index < static_cast<float>(size);
    return inside ? static_cast<std::size_t>(index) : 0;
  }

 private:
  const float* field_ = nullptr;
  float constant_ = 0.0f;
  const float* table_ = nullptr;
  std::size_t size_ = 0;
};

// One item of a print statement: a text, a number in free format, a number through
// a template, or a move to a column.
struct Item {
  enum class Kind : std::uint8_t { kText, kNumber, kUsing, kTab };
  Kind kind = Kind::kText;
  std::string_view literal;                 // kText with a fixed text; kUsing: the template
  const std::string* text = nullptr;        // kText with a game text, read when printed
  const std::string_view* table = nullptr;  // kText: one of a table of texts, by `number`
  std::size_t tableSize = 0;
  Value number = 0;  // kNumber, kUsing
  int column = 0;    // kTab
};

inline Item Text(const char* literal) {
  Item item;
  item.literal = literal;
  return item;
}
inline Item Text(const std::string& gameText) {
  Item item;
  item.text = &gameText;
  return item;
}
// One of a 1-based table of texts, chosen by an index field read when printed.
inline Item TextAt(const std::string_view* table, std::size_t size, const float& index) {
  Item item;
  item.table = table;
  item.tableSize = size;
  item.number = index;
  return item;
}
inline Item Number(Value value) {
  Item item;
  item.kind = Item::Kind::kNumber;
  item.number = value;
  return item;
}
inline Item Using(const char* pattern, Value value) {
  Item item;
  item.kind = Item::Kind::kUsing;
  item.literal = pattern;
  item.number = value;
  return item;
}
inline Item Tab(int column) {
  Item item;
  item.kind = Item::Kind::kTab;
  item.column = column;
  return item;
}

class Console final : private KeyArrival::Effects, private LineEditor::Keys {
 public:
  static constexpr std::size_t kTypeAheadLimit = KeyArrival::kTypeAheadLimit;

  explicit Console(terminal::Terminal& terminal, StepObserver* observer = nullptr);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // ---- Step points. PollTraps costs one flag test while nothing is pending.
  void PollTraps() {
    if (attention_) PollTrapsSlow();
  }
  void Step() { PollTraps(); }
  std::uint64_t HandlersRun() const { return traps_.HandlersRun(); }

  // ---- Screen output.
  void ClearScreen();
  void Locate(Value row, Value column);
  void Locate(Value row);  // keeps the column
  void SetColor(int foreground, int background);
  void Print(std::initializer_list<Item> items);      // leaves the cursor after the last item
  void PrintLine(std::initializer_list<Item> items);  // ends the line after the last item
  void EndLine();
  // Empty print statements, one operation each.
  void EmptyLines(int count) {
    for (int i = 0; i < count; ++i) EndLine();
  }

  // ---- Line input.
  void LineInput(std::string_view prompt, bool questionMark, std::string& target);
  void LineInput(std::string_view prompt, bool questionMark, float& target);
  void WaitForEnter(std::string_view prompt, bool questionMark);

  // ---- Random numbers, clock and the timed wait.
  float NextRandom() { return random_.NextRandom(); }  // an expression, not a step
  void SeedRandom(double value);
  float ClockSeconds();
  void TimedWait(int seconds);

  // ---- Key traps.
  void DefineKey(int trap, std::string_view definition);
  void ArmTrap(int trap);
  void DisarmTrap(int trap);
  void BindTrap(int trap, TrapHandler handler);
  void ClearKeyboardStates();

  // ---- Waiting of the game's loops: returns when a trapped press can run its
  // handler. Presses that no trap catches are queued meanwhile.
  void IdleWait();

  // ---- Pacing of animations: shows the screen as it stands once the console's
  // clock reaches dueMs (keys are taken in meanwhile), then returns.
  void PresentFrameAt(std::int64_t dueMs);
  std::int64_t Millis() { return terminal_.MonotonicMs(); }

  // ---- The end of the program: throws ProgramEnd.
  [[noreturn]] void EndProgram();

  // ---- For the program's end and for tests.
  const pc::TextScreen& Screen() const { return screen_; }
  // What a trap does now: its state and its handler (with the handler's label). A
  // query, not an operation: no step point, nothing changes.
  const KeyTrap& Trap(int trap) const { return traps_.Trap(trap); }
  std::size_t TypeAheadSize() const { return arrival_.TypedCount(); }
  // The keyboard status byte as the keys taken so far left it: a backend that keeps lock
  // states of its own reads it when it takes over a game it did not see played.
  std::uint8_t KeyboardStatus() const { return arrival_.StatusByte(); }
  void Present() { terminal_.Present(screen_); }

 private:
  void BeginOperation();  // takes in arrived events, then the step point
  void PollTrapsSlow();
  void TakeEvents();
  void Beep() override { terminal_.Beep(); }
  [[noreturn]] void Break() override;
  pc::TypedKey NextKey() override;  // waits until the queue holds a key
  void ToggleFunctionKeyLine() override;
  void WaitForPlayer(std::int64_t deadlineMs);  // shows the screen, then waits
  void PrintItem(const Item& item);
  void PrintFitted(std::string_view text);
  void PrintRaw(std::string_view text);
  void TabTo(int column);
  void ReadLineInto(std::string_view prompt, bool questionMark,
                    const std::function<LineVerdict(const std::string&)>& store);
  void UpdateAttention() { attention_ = observer_ != nullptr || traps_.AnyPending(); }

  terminal::Terminal& terminal_;
  pc::TextScreen screen_;
  RandomGenerator random_;
  KeyTraps traps_;
  KeyArrival arrival_{traps_, *this};
  std::vector<pc::KeyEvent> arrived_;  // the buffer an arrival is taken into
  StepObserver* observer_;
  std::uint64_t steps_ = 0;
  bool attention_ = false;
  bool functionKeyLine_ = false;
};

}  // namespace lt::console

// The console's operations: output through the screen model, the classification of
// every key event against the traps, the running of handlers at step points, the
// waits and the line input's conversions and repetition.
#include "console/console.hpp"

#include <string>

#include "console/number_format.hpp"
#include "console/single.hpp"
#include "console/text_value.hpp"
#include "pc/program_end.hpp"

namespace lt::console {
namespace {

// The PC system timer: 1193182 / 65536 ticks per second, about 18.2065.
constexpr std::int64_t kTimerHz = 1193182;
constexpr std::int64_t kTimerDivisor = 65536;

std::int64_t TickAt(std::int64_t ms) { return ms * kTimerHz / (kTimerDivisor * 1000); }

std::int64_t MsOfTick(std::int64_t tick) {
  const std::int64_t scaled = tick * kTimerDivisor * 1000;
  return (scaled + kTimerHz - 1) / kTimerHz;  // the first millisecond at which the tick has come
}

// The limit of a timed wait in ticks: 18 per second plus n / 5 rounded; 0 means none.
std::int64_t TimedWaitTicks(int seconds) {
  if (seconds <= 0 || seconds >= 131072) return 0;
  return 18LL * seconds + (seconds + 2) / 5;
}

int ClampRow(int row) { return row < 1 ? 1 : (row > pc::kRows ? pc::kRows : row); }
int ClampColumn(int column) {
  return column < 1 ? 1 : (column > pc::kColumns ? pc::kColumns : column);
}

}  // namespace

Console::Console(terminal::Terminal& terminal, StepObserver* observer)
    : terminal_(terminal), observer_(observer) {
  UpdateAttention();
}

// ---- Key events and traps ----------------------------------------------------------

void Console::BeginOperation() {
  TakeEvents();
  PollTraps();
}

// One look at the terminal: waiting events that may go on now act first; then each
// arrival is classified, or joins behind what still waits.
void Console::TakeEvents() {
  arrival_.Release();
  while (terminal_.TakeArrival(arrived_)) arrival_.Admit(arrived_);
  UpdateAttention();
}

void Console::Break() {
  for (const char c : std::string_view("*Break*"))
    screen_.PutCharacter(static_cast<std::uint8_t>(c));
  screen_.ShowCursor(false);
  terminal_.Present(screen_);
  pc::EndRun({pc::EndReason::kBreak, "*Break*"});
}

// A pending trap that can run starts its handler here, as a subroutine.
void Console::PollTrapsSlow() {
  if (observer_ != nullptr) {
    observer_->OnStep(++steps_);
    TakeEvents();
  }
  const int trap = traps_.Runnable();
  if (trap == 0) return;
  const TrapHandler handler = traps_.Start(trap);
  const int depth = traps_.Depth();
  arrival_.HandlerStarted(trap);
  UpdateAttention();
  if (observer_ != nullptr) observer_->OnHandler(trap, true);
  handler.run(handler.context);
  traps_.Finish(trap);
  UpdateAttention();
  if (observer_ != nullptr) observer_->OnHandler(trap, false);
  arrival_.HandlerReturned(trap, depth);
  UpdateAttention();
}

void Console::DefineKey(int trap, std::string_view definition) {
  BeginOperation();
  if (trap <= KeyTraps::kBuiltIn || trap > KeyTraps::kCount || definition.size() != 2) return;
  traps_.Define(trap, static_cast<std::uint8_t>(definition[0]),
                static_cast<std::uint8_t>(definition[1]));
}

void Console::ArmTrap(int trap) {
  BeginOperation();
  traps_.Arm(trap);
  UpdateAttention();
}

void Console::DisarmTrap(int trap) {
  BeginOperation();
  traps_.Disarm(trap);
  arrival_.Release();  // a run the events waited for may be off
  UpdateAttention();
}

void Console::BindTrap(int trap, TrapHandler handler) {
  BeginOperation();
  traps_.Bind(trap, handler);
  UpdateAttention();
}

void Console::ClearKeyboardStates() {
  BeginOperation();
  arrival_.ClearStatus();
}

// ---- Waits ---------------------------------------------------------------------------

// Shows the screen as it stands, then blocks until keys arrive or the deadline comes.
void Console::WaitForPlayer(std::int64_t deadlineMs) {
  terminal_.Present(screen_);
  terminal_.Wait(deadlineMs);
}

void Console::IdleWait() {
  for (;;) {
    TakeEvents();
    if (traps_.Runnable() != 0) return;
    if (arrival_.ReleaseOneForWait()) continue;
    WaitForPlayer(terminal::kNoDeadline);
  }
}

void Console::PresentFrameAt(std::int64_t dueMs) {
  TakeEvents();
  while (terminal_.MonotonicMs() < dueMs) {
    terminal_.Pause(dueMs);
    TakeEvents();
  }
  terminal_.Present(screen_);
}

void Console::TimedWait(int seconds) {
  BeginOperation();
  const std::uint64_t pressesBefore = arrival_.Presses();  // keys typed earlier do not count
  const std::int64_t ticks = TimedWaitTicks(seconds);
  const std::int64_t deadline =
      ticks == 0 ? terminal::kNoDeadline : MsOfTick(TickAt(terminal_.MonotonicMs()) + ticks);
  for (;;) {
    TakeEvents();
    if (arrival_.Presses() != pressesBefore) return;
    if (deadline != terminal::kNoDeadline && terminal_.MonotonicMs() >= deadline) return;
    if (arrival_.ReleaseOneForWait()) continue;
    WaitForPlayer(deadline);
  }
}

pc::TypedKey Console::NextKey() {
  for (;;) {
    TakeEvents();
    if (const auto key = arrival_.TakeTyped()) return *key;
    if (arrival_.ReleaseOneForWait()) continue;
    WaitForPlayer(terminal::kNoDeadline);
  }
}

// ---- Random numbers and the clock ----------------------------------------------------

void Console::SeedRandom(double value) {
  BeginOperation();
  random_.SeedRandom(value);
}

float Console::ClockSeconds() {
  const terminal::TimeOfDay t = terminal_.LocalTime();
  return SecondsOfDay(t.hours, t.minutes, t.seconds, t.hundredths);
}

void Console::EndProgram() {
  terminal_.Present(screen_);
  pc::EndRun({pc::EndReason::kGameOver, ""});
}

// ---- Screen output --------------------------------------------------------------------

void Console::ClearScreen() {
  BeginOperation();
  screen_.Clear();
}

void Console::Locate(Value row, Value column) {
  BeginOperation();
  screen_.Locate(ClampRow(ToWhole(row.Get())), ClampColumn(ToWhole(column.Get())));
}

void Console::Locate(Value row) {
  BeginOperation();
  screen_.LocateRow(ClampRow(ToWhole(row.Get())));
}

void Console::SetColor(int foreground, int background) {
  BeginOperation();
  screen_.SetColor(foreground, background);
}

void Console::EndLine() {
  BeginOperation();
  screen_.EndLine();
}

void Console::Print(std::initializer_list<Item> items) {
  BeginOperation();
  for (const Item& item : items) PrintItem(item);
}

void Console::PrintLine(std::initializer_list<Item> items) {
  BeginOperation();
  for (const Item& item : items) PrintItem(item);
  screen_.EndLine();
}

void Console::PrintItem(const Item& item) {
  switch (item.kind) {
    case Item::Kind::kText:
      if (item.text != nullptr) {
        PrintFitted(*item.text);
      } else if (item.table != nullptr) {
        PrintFitted(item.table[Value::Clamp(item.number.Get(), item.tableSize)]);
      } else {
        PrintFitted(item.literal);
      }
      return;
    case Item::Kind::kNumber:
      PrintFitted(FormatNumber(item.number.Get()));
      return;
    case Item::Kind::kUsing:
      PrintRaw(FormatUsing(item.literal, item.number.Get()));
      return;
    case Item::Kind::kTab:
      TabTo(item.column);
      return;
  }
}

// A text or free-format item that does not fit the rest of the line starts a new one.
void Console::PrintFitted(std::string_view text) {
  const auto length = static_cast<int>(text.size());
  const int left = pc::kColumns - screen_.CursorColumn() + 1;
  if (length > 0 && length > left && screen_.CursorColumn() != 1) screen_.EndLine();
  PrintRaw(text);
}

void Console::PrintRaw(std::string_view text) {
  for (const char c : text) screen_.PutCharacter(static_cast<std::uint8_t>(c));
}

void Console::TabTo(int column) {
  const int target = column >= 1 ? ((column - 1) % pc::kColumns) + 1 : 1;
  if (screen_.CursorColumn() > target) {
    screen_.EndLine();
    for (int i = 1; i < target; ++i) screen_.PutCharacter(' ');
    return;
  }
  while (screen_.CursorColumn() < target) screen_.PutCharacter(' ');
}

// ---- Line input ------------------------------------------------------------------------

namespace {

std::string_view RejectionMessage(LineVerdict verdict) {
  switch (verdict) {
    case LineVerdict::kOverflow:
      return "Overflow";
    case LineVerdict::kTypeMismatch:
      return "Type mismatch";
    default:
      return "";
  }
}

}  // namespace

void Console::LineInput(std::string_view prompt, bool questionMark, std::string& target) {
  BeginOperation();
  ReadLineInto(prompt, questionMark, [&](const std::string& line) {
    TextConversion converted = ConvertToText(line);
    if (converted.verdict == LineVerdict::kAccepted) target = std::move(converted.value);
    return converted.verdict;
  });
}

void Console::LineInput(std::string_view prompt, bool questionMark, float& target) {
  BeginOperation();
  ReadLineInto(prompt, questionMark, [&](const std::string& line) {
    const NumberConversion converted = ConvertToNumber(line);
    if (converted.verdict == LineVerdict::kAccepted) target = converted.value;
    return converted.verdict;
  });
}

void Console::WaitForEnter(std::string_view prompt, bool questionMark) {
  BeginOperation();
  ReadLineInto(prompt, questionMark,
               [](const std::string& line) { return ConvertToText(line).verdict; });
}

// Prompt, edit, convert; a rejected line is asked for again after "Redo from start".
void Console::ReadLineInto(std::string_view prompt, bool questionMark,
                           const std::function<LineVerdict(const std::string&)>& store) {
  std::string shown(prompt);
  if (questionMark) shown += "? ";
  for (;;) {
    PrintFitted(shown);
    const LineVerdict verdict = store(LineEditor(screen_, *this).Run());
    if (verdict == LineVerdict::kAccepted) return;
    screen_.EndLine();
    const std::string_view message = RejectionMessage(verdict);
    if (!message.empty()) {
      PrintRaw(message);
      screen_.EndLine();
    }
    PrintRaw("Redo from start");
    screen_.EndLine();
  }
}

void Console::ToggleFunctionKeyLine() {
  functionKeyLine_ = !functionKeyLine_;
  // Ten slots of eight columns: the key's number, then its (empty) label.
  for (int c = 1; c <= pc::kColumns; ++c) {
    pc::Cell cell{' ', 0x07};
    if (functionKeyLine_) {
      const int slot = (c - 1) / 8 + 1;
      const int within = (c - 1) % 8;
      if (slot == 10 && within < 2) {
        cell.code = static_cast<std::uint8_t>(within == 0 ? '1' : '0');
      } else if (slot < 10 && within == 0) {
        cell.code = static_cast<std::uint8_t>('0' + slot);
      } else if (within >= 2 && within < 8) {
        cell.attribute = 0x70;  // the label field, black on light grey
      }
    }
    screen_.Put(pc::kRows, c, cell);
  }
}

}  // namespace lt::console

// The kitty keyboard protocol as this program speaks it: the byte strings that ask for
// it (the query) and switch it on and off (push and pop); its key reports (CSI code ;
// modifiers ; text u) parsed and turned into PC key events; and the detection that
// decides from the terminal's answers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "pc/key_event.hpp"

namespace lt::terminal {

namespace keyboard_protocol {
// Disambiguate (1), report all keys as escape codes (8), report associated text (16).
inline constexpr int kFlags = 1 + 8 + 16;
// The question for the flags, fenced by the primary device attributes request: a
// terminal that answers the fence and not the question does not speak the protocol.
inline constexpr std::string_view kQuery = "\x1b[?u\x1b[c";
inline constexpr std::string_view kPush = "\x1b[>25u";
inline constexpr std::string_view kPop = "\x1b[<u";
}  // namespace keyboard_protocol

// What a terminal said back, found among its key bytes: the flags it has in force
// (CSI ? flags u), its primary device attributes (CSI ? ... c) or its secondary ones
// (CSI > type ; version ; more c).
struct TerminalAnswer {
  enum class Kind { kKeyboardFlags, kDeviceAttributes, kSecondaryAttributes };
  Kind kind = Kind::kDeviceAttributes;
  int flags = 0;
  std::array<int, 3> attributes{};  // kSecondaryAttributes

  bool operator==(const TerminalAnswer&) const = default;
};

// One key report: fields separated by ';', sub-fields by ':'. Missing numbers take
// the protocol's defaults.
struct KeyReport {
  static constexpr std::size_t kMaxText = 8;
  int code = 0;  // the key's number: a Unicode code point or a functional key
  int modifiers =
      0;  // 1 Shift, 2 Alt, 4 Ctrl, 8 Super, 16 Hyper, 32 Meta, 64 Caps Lock, 128 Num Lock
  int eventType = 1;  // 1 press, 2 repeat, 3 release
  std::array<char32_t, kMaxText> text{};
  std::size_t textLength = 0;
  int fields = 0;  // how many fields were present (1 to 3)
};

// The report in the bytes between CSI and the final byte; nothing when they do not
// have its form (other characters, more than three fields, numbers beyond Unicode).
std::optional<KeyReport> ParseKeyReport(std::string_view body);

// The PC key events of a report with the final byte u. Releases give nothing (each
// press is followed by its release at once); a repeat is a press of its own. Typed
// text that has no code page 437 code counts in refusals.
std::vector<pc::KeyEvent> KeyReportEvents(const KeyReport& report, int& refusals);

// Whether to switch the protocol on, from the answers to the query: the flags answer
// must come before the fence's answer and within the bound. Once the fence has
// answered or the bound has passed, nothing more is waited for; late answers change
// nothing, so the keyboard's mode is settled within the bound.
class ProtocolDetection {
 public:
  static constexpr std::int64_t kAnswerBoundMs = 1000;
  enum class State { kNotAsked, kAsking, kOn, kOff };

  void Asked(std::int64_t nowMs);
  // True when the flags are to be pushed now (the state has become kOn).
  bool Answered(const TerminalAnswer& answer, std::int64_t nowMs);
  // Ends the waiting once the bound has passed.
  void Tick(std::int64_t nowMs);
  State CurrentState() const { return state_; }
  bool On() const { return state_ == State::kOn; }

 private:
  State state_ = State::kNotAsked;
  std::int64_t askedMs_ = 0;
};

}  // namespace lt::terminal

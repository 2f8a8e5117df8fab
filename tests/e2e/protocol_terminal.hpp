// The harness terminal's side of the kitty keyboard protocol: finds the program's
// queries, pushes and pops in its output, keeps a flag stack as a protocol terminal
// does, and says what to answer, if anything, for each kind of terminal the tests play:
// a protocol terminal, a legacy one, a silent one or a late one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lt::e2e {

enum class TerminalAnswers {
  kFenceOnly,  // a legacy terminal: the emulator answers the device attributes only
  kProtocol,   // a protocol terminal: the flags, then the device attributes, at once
  kNone,       // answers nothing at all
  kLate,       // answers as a protocol terminal, but only after kLateAnswerMs
};

class ProtocolTerminal {
 public:
  static constexpr int kLateAnswerMs = 3000;
  static constexpr std::size_t kStackLimit = 16;

  explicit ProtocolTerminal(TerminalAnswers answers) : answers_(answers) {}

  // Takes the program's output. Returns what goes on to the emulator (the protocol's
  // sequences, and the device attributes request unless the emulator answers it, taken
  // out) and appends to `replies` what this terminal answers.
  std::string Filter(std::string_view output, std::string& replies);

  TerminalAnswers Answers() const { return answers_; }
  // The flags in force: the top of the stack, 0 when it is empty.
  int Flags() const { return stack_.empty() ? 0 : stack_.back(); }
  std::size_t Depth() const { return stack_.size(); }
  int Queries() const { return queries_; }
  int Pushes() const { return pushes_; }
  int Pops() const { return pops_; }
  // Every protocol sequence seen, in order: "query", "push 25", "pop 1", "fence".
  const std::vector<std::string>& Log() const { return log_; }

 private:
  // A whole CSI sequence; true when it is taken out of the emulator's bytes.
  bool Handle(std::string_view sequence, std::string& replies);

  TerminalAnswers answers_;
  std::string held_;  // an unfinished escape sequence, across reads
  std::vector<int> stack_;
  int queries_ = 0;
  int pushes_ = 0;
  int pops_ = 0;
  std::vector<std::string> log_;
};

}  // namespace lt::e2e

// The flag stack of the harness terminal and the scan of the program's output, across
// reads, for the keyboard protocol's query (CSI ? u), pushes (CSI > flags u) and pops
// (CSI < count u) and the device attributes request (CSI c).
#include "tests/e2e/protocol_terminal.hpp"

#include <cstdlib>

namespace lt::e2e {
namespace {

constexpr char kEsc = '\x1b';

bool IsFinal(char c) { return c >= 0x40 && c <= 0x7E; }

// The number in the text, or the default when it is empty or not a number.
int NumberOr(std::string_view text, int fallback) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
    return fallback;
  return std::atoi(std::string(text).c_str());
}

}  // namespace

std::string ProtocolTerminal::Filter(std::string_view output, std::string& replies) {
  std::string out;
  for (const char c : output) {
    if (held_.empty()) {
      if (c == kEsc) {
        held_.push_back(c);
      } else {
        out.push_back(c);
      }
      continue;
    }
    if (c == '\x18' || c == '\x1a') {  // CAN and SUB end a sequence, as in any terminal
      out += held_;
      out.push_back(c);
      held_.clear();
      continue;
    }
    held_.push_back(c);
    if (held_.size() == 2) {
      if (c != '[') {  // not a CSI: the emulator's business
        out += held_;
        held_.clear();
      }
      continue;
    }
    if (!IsFinal(c)) continue;
    if (!Handle(held_, replies)) out += held_;
    held_.clear();
  }
  return out;
}

bool ProtocolTerminal::Handle(std::string_view sequence, std::string& replies) {
  const char final = sequence.back();
  const std::string_view body = sequence.substr(2, sequence.size() - 3);
  const bool speaks = answers_ == TerminalAnswers::kProtocol || answers_ == TerminalAnswers::kLate;
  if (final == 'c' && (body.empty() || body == "0")) {
    log_.push_back("fence");
    if (answers_ == TerminalAnswers::kFenceOnly) return false;  // the emulator answers
    if (speaks) replies += "\x1b[?62;22c";
    return true;
  }
  if (final != 'u' || body.empty()) return false;
  const std::string_view number = body.substr(1);
  switch (body[0]) {
    case '?':
      ++queries_;
      log_.push_back("query");
      if (speaks) replies += "\x1b[?" + std::to_string(Flags()) + "u";
      return true;
    case '>':  // seen on every terminal; only a protocol terminal keeps the stack
      ++pushes_;
      log_.push_back("push " + std::string(number));
      if (!speaks) return true;
      if (stack_.size() == kStackLimit) stack_.erase(stack_.begin());
      stack_.push_back(NumberOr(number, 0));
      return true;
    case '<':
      ++pops_;
      log_.push_back("pop " + std::string(number));
      if (!speaks) return true;
      for (int n = NumberOr(number, 1); n > 0 && !stack_.empty(); --n) stack_.pop_back();
      return true;
    default:
      return false;
  }
}

}  // namespace lt::e2e

// The end's line composed from the reason, the C library's texts for errors and
// signals, and the hint.
#include "terminal/posix/end_line.hpp"

#include <cstring>

namespace lt::terminal {

std::string EndLine(std::string_view what, std::string_view systemText, std::string_view hint) {
  std::string line = "lockertrade: ";
  line += what;
  if (!systemText.empty()) {
    line += ": ";
    line += systemText;
  }
  if (!hint.empty()) {
    line += "; ";
    line += hint;
  }
  line += '\n';
  return line;
}

std::string EndLine(const pc::ProgramEnd& end, std::string_view hint) {
  switch (end.reason) {
    case pc::EndReason::kGameOver:
    case pc::EndReason::kBreak:
      // The result has no line feed either, and a given hint is dropped with it.
      return {};
    case pc::EndReason::kInputEnded:
      // An input that ended without an error has systemError 0, for which strerror would still
      // give a text, so the detail then stands alone.
      return EndLine(end.detail, end.systemError != 0 ? std::strerror(end.systemError) : "", hint);
    case pc::EndReason::kSignal:
      return EndLine(end.detail, strsignal(end.systemError), hint);
    case pc::EndReason::kReplayStopped:
      return EndLine(end.detail, "", hint);
  }
  return {};
}

std::string SignalEndLine(int signalNumber, std::string_view hint) {
  // sigabbrev_np gives the name without its prefix, and null for a number it doesn't know. SIGTERM
  // with no hint becomes "lockertrade: ended by SIGTERM: Terminated", while an unknown number is
  // printed in digits.
  const char* name = sigabbrev_np(signalNumber);
  const std::string what = name != nullptr ? std::string("ended by SIG") + name
                                           : "ended by signal " + std::to_string(signalNumber);
  return EndLine(pc::ProgramEnd{pc::EndReason::kSignal, what, signalNumber}, hint);
}

}  // namespace lt::terminal

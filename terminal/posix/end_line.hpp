// The one line that names an end the game did not give, printed after the hand-back:
// what happened, the system's text for it (the error's or the signal's) and, where
// one is given, how to go on. Every such line is made here, the signal handlers' too.
#pragma once

#include <string>
#include <string_view>

#include "pc/program_end.hpp"

namespace lt::terminal {

// "lockertrade: " what[": " systemText]["; " hint], and a line feed.
std::string EndLine(std::string_view what, std::string_view systemText = {},
                    std::string_view hint = {});
// The line of an end: empty for the game's own (the quit key, the last day, a Break);
// for the input's end or the terminal's failure its detail with the error's text, for
// a signal its name with the signal's text.
std::string EndLine(const pc::ProgramEnd& end, std::string_view hint = {});
// The line of an end by a terminating signal.
std::string SignalEndLine(int signalNumber, std::string_view hint = {});

}  // namespace lt::terminal

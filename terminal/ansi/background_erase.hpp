// Whether the player's terminal erases in the current background colour (terminfo's
// bce): read from TERM's compiled terminfo entry without a library, and decided for
// tmux and kitty, which erase so although their entries do not say it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/ansi/conventions.hpp"

namespace lt::terminal {

// The first `most` bytes of the file at `path` (all of it when shorter), or nothing
// when it cannot be read. The POSIX backend has the real one (ReadFileStart).
using FileStart =
    std::function<std::optional<std::string>(const std::string& path, std::size_t most)>;

// The bce flag of a compiled terminfo entry (legacy magic 0432 or the 32-bit numbers'
// 01036): true only when the flag is set. Nothing when the bytes are no entry or end
// before the flag (or, in an entry with fewer booleans, before their end).
std::optional<bool> EntryHasBackgroundErase(std::string_view entry);

// The directories an entry is looked for in, first found first: $TERMINFO,
// ~/.terminfo, each of $TERMINFO_DIRS (an empty one is /usr/share/terminfo), then
// /etc/terminfo, /lib/terminfo and /usr/share/terminfo.
std::vector<std::string> TerminfoDirectories(const EnvironmentVariable& variable);

// The bce flag of the first readable entry named `name` (in d/name or in the
// hexadecimal 64/name form of each directory); nothing when none is found or the
// name could leave the directory.
std::optional<bool> TerminfoBackgroundErase(std::string_view name,
                                            const EnvironmentVariable& variable,
                                            const FileStart& fileStart);

// True where an erase (CSI K) fills with the colours selected: under tmux ($TMUX set,
// $STY not: tmux's own erase is in the current background whatever its TERM's entry
// says), in kitty (TERM xterm-kitty, whose entry leaves bce out), and where TERM's
// entry has bce. False elsewhere, an unknown TERM included.
bool ErasesInCurrentBackground(const EnvironmentVariable& variable, const FileStart& fileStart);

}  // namespace lt::terminal

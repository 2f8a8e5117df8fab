// The start of a file, read with POSIX calls: how the terminal edition reads the
// terminfo entry of its TERM (see terminal/ansi/background_erase.hpp).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace lt::terminal {

// The first `most` bytes of the file at `path` (all of it when shorter), or nothing
// when it cannot be opened.
std::optional<std::string> ReadFileStart(const std::string& path, std::size_t most);

}  // namespace lt::terminal

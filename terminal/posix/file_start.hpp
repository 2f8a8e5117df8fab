// The start of a regular file, read with POSIX calls and never blocking: how the
// terminal edition reads the terminfo entry of its TERM (see
// terminal/ansi/background_erase.hpp).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace lt::terminal {

// The first `most` bytes of the regular file at `path` (all of it when shorter, as far
// as its size when opened), or nothing when it is no regular file or cannot be opened.
// Never blocks: a FIFO or a device in its place is not read.
std::optional<std::string> ReadFileStart(const std::string& path, std::size_t most);

}  // namespace lt::terminal

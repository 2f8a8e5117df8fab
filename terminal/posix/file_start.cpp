// One open, reads through EINTR up to the count or the end, one close: no iostreams,
// which would cost the game its memory figure.
#include "terminal/posix/file_start.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace lt::terminal {

std::optional<std::string> ReadFileStart(const std::string& path, std::size_t most) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes(most, '\0');
  std::size_t got = 0;
  while (got < most) {
    const ssize_t n = read(fd, bytes.data() + got, most - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  bytes.resize(got);
  return bytes;
}

}  // namespace lt::terminal

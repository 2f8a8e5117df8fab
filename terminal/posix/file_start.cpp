// One open, without blocking and only of a regular file, reads through EINTR up to the
// count or the end, one close: no iostreams, which would cost the game its memory
// figure.
#include "terminal/posix/file_start.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace lt::terminal {

std::optional<std::string> ReadFileStart(const std::string& path, std::size_t most) {
  // A FIFO, a terminal or any other device is not opened at all (an open can block or
  // act); the descriptor is checked again, so a file swapped in meanwhile is not read.
  struct stat named {};
  if (stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return std::nullopt;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat opened {};
  if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    close(fd);
    return std::nullopt;
  }
  std::string bytes(std::min(most, static_cast<std::size_t>(std::max<off_t>(opened.st_size, 0))),
                    '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  bytes.resize(got);
  return bytes;
}

}  // namespace lt::terminal

// The journals' folder with POSIX calls: made 0700 component by component, locked with
// an fcntl record lock (so that a second program can name the holder's process and
// terminal), journals read with a bound, appended with one write each (a failed one
// taken back), synced with fdatasync, renamed when a game ends or is set aside, the
// folder synced after each rename.
#include "terminal/posix/journal_file.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>

#include "terminal/journal/journal_format.hpp"

namespace lt::terminal {
namespace {

std::string ErrorText(int error) { return std::strerror(error); }

// Every missing folder of the path, each 0700.
bool MakeFolders(const std::string& path, std::string& error) {
  // Starting at 1 keeps the leading slash from counting as a component, and running up to the size
  // includes the last one: "/a/b" makes "/a" at 2 and "/a/b" at 4.
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    // EEXIST also comes back when a plain file has the name, so it only lets the loop go on; the
    // stat below decides about the whole path. A folder that exists keeps its mode.
    if (mkdir(part.c_str(), 0700) == 0 || errno == EEXIST) continue;
    error = "cannot make the folder " + part + " (" + ErrorText(errno) + ")";
    return false;
  }
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    error = path + " is not a folder";
    return false;
  }
  return true;
}

// The terminal the holder plays on, where the system says: " on /dev/pts/3".
std::string TerminalOf(pid_t pid) {
  const std::string link = "/proc/" + std::to_string(pid) + "/fd/0";
  char target[PATH_MAX];
  // readlink writes no terminating zero, so the name is built from the count it returns. A
  // failure, as where there is no /proc, only leaves the terminal out of the message.
  const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  if (n <= 0) return "";
  const std::string name(target, static_cast<std::size_t>(n));
  // Standard input may be a pipe or a plain file, whose name would not tell the player where the
  // game is.
  return name.rfind("/dev/", 0) == 0 ? " on " + name : "";
}

bool Rename(const std::string& from, const std::string& to, std::string& error) {
  if (rename(from.c_str(), to.c_str()) == 0) return true;
  error = "cannot rename " + from + " to " + to + " (" + ErrorText(errno) + ")";
  return false;
}

}  // namespace

std::string_view KeptGameHint() { return "the game is kept: run lockertrade to go on"; }

bool ReadJournalFile(const std::string& path, std::vector<std::uint8_t>& bytes,
                     std::string& error) {
  bytes.clear();
  // O_NOFOLLOW makes the open fail when the last component is a symbolic link.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    error = ErrorText(errno);
    return false;
  }
  struct stat info {};
  const bool stated = fstat(fd, &info) == 0;
  if (!stated || !S_ISREG(info.st_mode)) {
    error = stated ? "it is not a file" : ErrorText(errno);
    close(fd);
    return false;
  }
  const std::size_t most = journal::kMaxJournalBytes + 1;  // one more tells it is too large
  // Room for the largest read is taken at once and cut to what arrived below. A file over the
  // limit still returns true, with kMaxJournalBytes + 1 bytes, so the caller has to look at the
  // size.
  bytes.resize(most);
  std::size_t got = 0;
  while (got < most) {
    const ssize_t n = read(fd, bytes.data() + got, most - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = ErrorText(errno);
      close(fd);
      bytes.clear();
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  bytes.resize(got);
  bytes.shrink_to_fit();
  return true;
}

std::optional<std::string> JournalFolderPath(
    const std::function<const char*(const char*)>& variable) {
  const char* state = variable("XDG_STATE_HOME");
  // Only an absolute path counts, here and for HOME; a relative one would make the folder depend
  // on the working directory. The account's entry is asked only when HOME is no use, and without
  // an absolute path there either, nothing is returned.
  if (state != nullptr && state[0] == '/') return std::string(state) + "/lockertrade";
  const char* home = variable("HOME");
  std::string base = home != nullptr ? home : "";
  if (base.empty() || base[0] != '/') {
    const passwd* account = getpwuid(getuid());
    base = account != nullptr && account->pw_dir != nullptr ? account->pw_dir : "";
  }
  if (base.empty() || base[0] != '/') return std::nullopt;
  // "/home/u/" gives "/home/u/.local/state/lockertrade", without a doubled slash.
  if (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/.local/state/lockertrade";
}

// ---- The file ----------------------------------------------------------------------------

JournalFile::~JournalFile() { close(fd_); }

bool JournalFile::Append(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so a full device is reported in its place.
      error_ = n < 0 ? errno : ENOSPC;
      // size_ moves only after a whole append, so here it is still the length before this call:
      // with size_ 100 and 12 of 30 bytes written, the file is cut back to 100 and no part of a
      // record stays. The file is opened with O_APPEND, so the next write lands at the new end
      // without a seek.
      if (done > 0 && ftruncate(fd_, static_cast<off_t>(size_)) != 0) error_ = errno;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  size_ += bytes.size();
  return true;
}

bool JournalFile::Sync() {
  while (fdatasync(fd_) != 0) {
    if (errno == EINTR) continue;
    error_ = errno;
    return false;
  }
  return true;
}

std::string JournalFile::Failure() const { return ErrorText(error_); }

// ---- The folder --------------------------------------------------------------------------

std::unique_ptr<JournalFolder> JournalFolder::Take(const std::string& path, std::string& error,
                                                   bool& busy) {
  busy = false;
  if (!MakeFolders(path, error)) return nullptr;
  const std::string lockPath = path + "/lock";
  const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    error = "cannot open " + lockPath + " (" + ErrorText(errno) + ")";
    return nullptr;
  }
  // The holder may let go between the refused F_SETLK and the F_GETLK, which then reports F_UNLCK;
  // the lock is tried again, three times at most. busy is set only when a holder was really found,
  // so the caller can tell that from other failures.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Start and length stay zero, which for a record lock means the whole file, however long.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd, F_SETLK, &lock) == 0) {
      // The descriptor now belongs to the folder. A process loses its record locks on a file when
      // it closes any descriptor of it, so nothing else in this process may open and close the
      // lock file while the folder lives.
      return std::unique_ptr<JournalFolder>(new JournalFolder(path, fd));
    }
    if (errno != EACCES && errno != EAGAIN) {
      error = "cannot lock " + lockPath + " (" + ErrorText(errno) + ")";
      close(fd);
      return nullptr;
    }
    struct flock holder {};
    holder.l_type = F_WRLCK;
    holder.l_whence = SEEK_SET;
    // F_GETLK overwrites the request with the lock that stands in its way, and so gives the
    // holder's process number.
    if (fcntl(fd, F_GETLK, &holder) == 0 && holder.l_type != F_UNLCK) {
      error = "a game is being played already, by process " + std::to_string(holder.l_pid) +
              TerminalOf(holder.l_pid) + ": one game per user at a time";
      busy = true;
      close(fd);
      return nullptr;
    }
  }
  error = "cannot lock " + lockPath;
  close(fd);
  return nullptr;
}

// Closing the descriptor releases the lock, so the folder must outlive all use of the game's file.
JournalFolder::~JournalFolder() { close(lockFd_); }

JournalFolder::Found JournalFolder::ReadGame(std::vector<std::uint8_t>& bytes,
                                             std::string& error) const {
  // Only ENOENT means that there is no game. Any other failure goes on to the read, which reports
  // it, so that a journal out of reach is not taken for a missing one.
  if (access(GamePath().c_str(), F_OK) != 0 && errno == ENOENT) {
    bytes.clear();
    return Found::kNone;
  }
  if (!ReadJournalFile(GamePath(), bytes, error)) return Found::kUnreadable;
  // An empty file counts as no game: OpenGame creates the file before anything is appended to it.
  return bytes.empty() ? Found::kNone : Found::kJournal;
}

bool JournalFolder::SetAsideGame(bool& setAside, std::string& error) const {
  setAside = false;
  // Nothing to set aside is a success with setAside left false, unlike in FinishGame, where a
  // missing game is an error of the rename.
  if (access(GamePath().c_str(), F_OK) != 0 && errno == ENOENT) return true;
  if (!Rename(GamePath(), AsidePath(), error)) return false;
  SyncFolder();
  setAside = true;
  return true;
}

bool JournalFolder::FinishGame(std::string& error) const {
  // rename replaces a file already at the target in one step, so the game finished before is given
  // up only when this one takes its place.
  if (!Rename(GamePath(), LastGamePath(), error)) return false;
  SyncFolder();
  return true;
}

std::unique_ptr<JournalFile> JournalFolder::OpenGame(bool fresh, std::string& error) const {
  const std::string game = GamePath();
  // A resumed game must open with fresh false, or O_TRUNC would empty the journal that was just
  // read.
  const int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (fresh ? O_TRUNC : 0);
  const int fd = open(game.c_str(), flags, 0600);
  if (fd < 0) {
    error = ErrorText(errno);
    return nullptr;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    error = ErrorText(errno);
    close(fd);
    return nullptr;
  }
  SyncFolder();  // a new file's name is durable too
  // The size found at the open is the length that a failed first append is cut back to: 0 for a
  // fresh game, the old journal's length for a resumed one. The file object closes the descriptor.
  return std::make_unique<JournalFile>(fd, static_cast<std::uint64_t>(info.st_size));
}

// A synced file does not make its name in the folder durable, which takes an fsync of the folder
// itself. Failures are passed over, because the rename or open before it has already taken effect.
void JournalFolder::SyncFolder() const {
  const int fd = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace lt::terminal

// Where the terminal edition keeps its journals: the folder $XDG_STATE_HOME/lockertrade
// (by default ~/.local/state/lockertrade, 0700, made on first use) holding the game
// being played or interrupted (game.journal), the last finished game
// (last-game.journal), the unfinished game that a new game set aside (aside.journal),
// all 0600, and the lock (lock) that one program holds while it plays, so that one user
// plays one game at a time. Also the file store the journal writes through, and the
// hint for a kept game.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "terminal/journal/journal_terminal.hpp"

namespace lt::terminal {

// The hint for the line said after an end that leaves the game to be resumed (a
// hang-up, a signal, the input ending), while the game is being saved.
std::string_view KeptGameHint();

// A journal's bytes (at most one more than a journal can hold, which tells it is too
// large); false with the error when it cannot be read or is not a file.
bool ReadJournalFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error);

// The journals' folder: $XDG_STATE_HOME/lockertrade when that is an absolute path,
// else ~/.local/state/lockertrade ($HOME, or the home of the user's account); nothing
// when no home is known.
std::optional<std::string> JournalFolderPath(
    const std::function<const char*(const char*)>& variable);

// A journal file opened for appending: each Append one write, Sync an fdatasync. A
// write that fails or goes only part of the way is taken back (the file cut to its
// size before), so the file always ends after a whole record.
class JournalFile final : public journal::JournalStore {
 public:
  JournalFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  ~JournalFile();
  JournalFile(const JournalFile&) = delete;
  JournalFile& operator=(const JournalFile&) = delete;

  bool Append(std::span<const std::uint8_t> bytes) override;
  bool Sync() override;
  std::string Failure() const override;

 private:
  int fd_;
  std::uint64_t size_;
  int error_ = 0;
};

class JournalFolder {
 public:
  // Makes the folder where it is missing and takes its lock. Nothing, with a message,
  // when the folder cannot be made or locked; `busy` is then true when another program
  // holds the lock (the message names it).
  static std::unique_ptr<JournalFolder> Take(const std::string& path, std::string& error,
                                             bool& busy);
  ~JournalFolder();  // the lock goes with the process's last descriptor of it
  JournalFolder(const JournalFolder&) = delete;
  JournalFolder& operator=(const JournalFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string GamePath() const { return path_ + "/game.journal"; }
  std::string LastGamePath() const { return path_ + "/last-game.journal"; }
  std::string AsidePath() const { return path_ + "/aside.journal"; }

  enum class Found : std::uint8_t { kNone, kJournal, kUnreadable };
  // The unfinished game's bytes (at most one more than a journal can hold): kNone when
  // there is no journal or an empty one, kUnreadable with the error when it cannot be read.
  Found ReadGame(std::vector<std::uint8_t>& bytes, std::string& error) const;
  // The unfinished game becomes the one set aside (replacing the one before);
  // `setAside` says whether there was one. False with the error when the rename failed.
  bool SetAsideGame(bool& setAside, std::string& error) const;
  // The game is over: its journal becomes the last game's.
  bool FinishGame(std::string& error) const;
  // The game's journal, for appending (made, 0600, where missing); nothing with the
  // error when it cannot be opened. `fresh`: the file is cut to nothing first.
  std::unique_ptr<JournalFile> OpenGame(bool fresh, std::string& error) const;

 private:
  JournalFolder(std::string path, int lockFd) : path_(std::move(path)), lockFd_(lockFd) {}
  void SyncFolder() const;

  std::string path_;
  int lockFd_;
};

}  // namespace lt::terminal

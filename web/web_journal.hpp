// The journal in the page: the origin's storage, kept by the page's journal module
// (web/journal.js) through the functions of web/library.js. The program reads the
// unfinished game the page found, appends records as the journal writes them (each
// append stored before the call returns), and tells the page how the game began, so
// that the page can keep or set aside what it stores; the end of the program (always
// an end of the game's own here) finishes the journal in the page.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/journal/journal_format.hpp"
#include "terminal/journal/journal_terminal.hpp"

namespace lt::web {

class WebJournalStore final : public terminal::journal::JournalStore {
 public:
  // The journal of the unfinished game the page found in its storage; empty for none.
  static std::vector<std::uint8_t> Saved();
  // A game id drawn by the page's random source.
  static terminal::journal::GameId NewGameId();

  bool Append(std::span<const std::uint8_t> bytes) override;
  bool Sync() override { return true; }  // each append is stored whole when it returns
  std::string Failure() const override;
};

// What the page hears of the journal (see web/journal.js for what it does with it).
enum class JournalNews : int {
  kNewGame = 0,     // a new journal begins: what the page stored before is set aside
  kResumed = 1,     // the replay has handed over; `day` is the day shown last
  kNotResumed = 2,  // the stored game cannot be replayed (`text` says why): kept
  kStopped = 3,     // the replay went another way (`text` says where): kept
};
void TellPage(JournalNews news, int day = 0, std::string_view text = {});

}  // namespace lt::web

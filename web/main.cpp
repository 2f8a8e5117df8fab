// Lockertrade in a browser tab: makes the console on the browser backend behind the
// page's journal (web/web_journal.hpp), runs the whole game (the start-up, the title and
// the day loop) recorded as it is played, and tells the page when the game has ended. An
// unfinished game that the page found is replayed first and goes on live from where it
// stopped; the page hears of the hand-over (with the day shown last), of a stored game
// that cannot be replayed and of a replay that went another way. The last screen stays
// on the page; a new game is a fresh instance of the program. The edition is built
// without exceptions: an end inside the game, a stopped replay among them, is told to
// the page where it happens (lt::pc::EndWithoutUnwinding), the journal finished first.
// Before each frame the page also hears what the arrows do now, from the console (the
// labels of their traps' handlers).
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/console.hpp"
#include "game/core/main_menu.hpp"
#include "game/whole_game.hpp"
#include "pc/key_event.hpp"
#include "pc/program_end.hpp"
#include "terminal/journal/journal_format.hpp"
#include "terminal/journal/journal_terminal.hpp"
#include "web/resume_watch.hpp"
#include "web/web_journal.hpp"
#include "web/web_terminal.hpp"

namespace {

namespace journal = lt::terminal::journal;
using lt::web::JournalNews;

// What the traps of the arrows run: the label of each one's handler, as the page is
// told it (see lt::web::AnnounceArrows), sent again only when it changes.
struct ArrowWatch {
  const lt::console::Console* console = nullptr;
  std::string told;

  static void Tell(void* context) {
    auto& watch = *static_cast<ArrowWatch*>(context);
    std::string labels;
    for (const int trap :
         {lt::core::kTrapUp, lt::core::kTrapDown, lt::core::kTrapLeft, lt::core::kTrapRight}) {
      const lt::console::KeyTrap& t = watch.console->Trap(trap);
      if (t.state != lt::console::TrapState::kOff) labels += t.handler ? t.handler.label : "-";
      labels += '\n';
    }
    if (labels == watch.told) return;
    watch.told = labels;
    lt::web::AnnounceArrows(labels);
  }
};

// The journal of the game to resume: the page's, where Check reads it whole and it has
// no end. The page hears of one that cannot be replayed; a finished one is set aside
// by the new game.
std::optional<std::vector<std::uint8_t>> GameToResume() {
  std::vector<std::uint8_t> saved = lt::web::WebJournalStore::Saved();
  if (saved.empty()) return std::nullopt;
  std::string error;
  const std::optional<journal::Summary> summary = journal::Check(saved, error);
  if (!summary) {
    lt::web::TellPage(JournalNews::kNotResumed, 0, error);
    return std::nullopt;
  }
  if (summary->end) return std::nullopt;
  return saved;
}

// The game ended, wherever it did: the journal finished by the end's reason, then the
// page told of the end, or of a replay that went another way, whose journal the page
// keeps as it begins a new game. The status the page was told of the end.
int EndGame(std::optional<journal::JournalTerminal>& recorder, const lt::pc::ProgramEnd& end) {
  std::optional<lt::pc::ProgramEnd> stopped;
  if (end.reason == lt::pc::EndReason::kReplayStopped) {
    stopped = end;
  } else if (recorder) {
    stopped = recorder->Finish(end.reason);
  }
  if (stopped) {
    lt::web::TellPage(JournalNews::kStopped, 0, stopped->detail);
    return 0;
  }
  const int status = lt::web::EndStatus(end.reason);
  lt::web::AnnounceEnd(status);
  return status;
}

void EndAnywhere(void* recorder, const lt::pc::ProgramEnd& end) {
  EndGame(*static_cast<std::optional<journal::JournalTerminal>*>(recorder), end);
}

}  // namespace

int main() {
  lt::web::WebTerminal terminal;
  lt::web::WebJournalStore store;
  const lt::console::Console* console = nullptr;
  const lt::web::ResumeWatch* watch = nullptr;
  journal::JournalOptions options;
  // The replayed console and the browser's keyboard made to agree: the keys held at
  // the journal's end are let go by the journal; the lock states the replay left are
  // the keyboard's from here on.
  options.onHandOver = [&](std::vector<lt::pc::KeyEvent>& /*arrival*/) {
    terminal.Resume(console->KeyboardStatus());
    lt::web::TellPage(JournalNews::kResumed, watch->Day());
  };
  std::optional<journal::JournalTerminal> recorder;
  lt::web::AtTheEnd(&EndAnywhere, &recorder);  // a replay may stop as it begins
  if (std::optional<std::vector<std::uint8_t>> saved = GameToResume()) {
    recorder.emplace(terminal, &store, std::move(*saved), std::move(options));
  } else {
    lt::web::TellPage(JournalNews::kNewGame);
    recorder.emplace(
        terminal, &store,
        journal::Header{journal::kReplayVersion, lt::web::WebJournalStore::NewGameId()},
        std::move(options));
  }
  int status = 0;
  {
    lt::web::ResumeWatch watching(*recorder);
    watch = &watching;
    lt::console::Console game(watching);
    console = &game;
    ArrowWatch arrows{&game, {}};
    terminal.BeforeEachFrame(&ArrowWatch::Tell, &arrows);
    const lt::pc::ProgramEnd end = lt::PlayWholeGame(game);
    terminal.BeforeEachFrame(nullptr, nullptr);
    lt::web::AtTheEnd(nullptr, nullptr);
    status = EndGame(recorder, end);
  }
  return status;
}

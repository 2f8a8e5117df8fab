// Records the whole game of tests/journal/timed_game.hpp in front of the headless
// backend into the file named by its argument: tests/journal/data/timed_game.journal,
// recorded again whenever the replay version changes.
#include <cstdio>
#include <fstream>

#include "console/console.hpp"
#include "game/whole_game.hpp"
#include "journal/timed_game.hpp"
#include "support/headless_terminal.hpp"
#include "support/memory_store.hpp"
#include "terminal/journal/journal_terminal.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: record_timed_game FILE\n");
    return 2;
  }
  lt::terminal::HeadlessTerminal live;
  const lt::testing::TimedGame game;
  game.LoadInto(live);
  lt::testing::MemoryStore store;
  lt::terminal::journal::Header header;
  header.gameId = {'t', 'i', 'm', 'e', 'd', 'g', 'a', 'm'};
  {
    lt::terminal::journal::JournalTerminal recorder(live, &store, header);
    lt::console::Console console(recorder);
    recorder.Finish(lt::PlayWholeGame(console).reason);
  }
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(store.bytes.data()),
            static_cast<std::streamsize>(store.bytes.size()));
  if (!out) {
    std::fprintf(stderr, "record_timed_game: cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("%zu bytes\n", store.bytes.size());
  return 0;
}

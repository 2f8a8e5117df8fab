// A small program on the browser backend that nests key-trap handlers to the console's
// limit, each level asleep in a line input while the next key arrives: proves that the
// program's Asyncify data stack holds the deepest nesting the console allows. Run under
// node by tests/web/nesting.test.mjs, which sends Q and Enter at every wait; the exit
// status reports the depth reached.
#include <algorithm>
#include <string>

#include "console/console.hpp"
#include "console/key_traps.hpp"
#include "web/web_terminal.hpp"

namespace {

struct Probe {
  lt::console::Console* con = nullptr;
  int depth = 0;
  int deepest = 0;
};

void OnQ(void* context) {
  auto& p = *static_cast<Probe*>(context);
  p.deepest = std::max(p.deepest, ++p.depth);
  p.con->ArmTrap(15);  // lifts the hold: the next Q nests another level
  std::string answer;
  p.con->LineInput("Level", true, answer);
  p.con->Locate(1, 1);  // the step at which the Q caught meanwhile starts the next level
  --p.depth;
}

}  // namespace

int main() {
  lt::web::WebTerminal terminal;
  lt::console::Console con(terminal);
  Probe probe{&con};
  con.DefineKey(15, std::string("\0\x10", 2));  // Q with no shift or lock state
  con.BindTrap(15, lt::console::TrapHandler{&OnQ, &probe});
  con.ArmTrap(15);
  std::string answer;
  con.LineInput("Start", true, answer);
  con.Locate(1, 1);
  const bool unwound = probe.depth == 0;  // every level returned
  lt::web::AnnounceEnd(unwound ? probe.deepest : -1);
  return 0;
}

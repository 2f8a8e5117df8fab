// Start values of the game state, and the title: 3000 passes of the red banner (the
// terminal is sent a paced selection of them so that it flickers), the introduction
// and the wait of 15 seconds that any key ends.
#include "game/core/start_up.hpp"

#include <string>

namespace lt::core {
namespace {

using console::Tab;
using console::Text;

const std::string kFullBlocks(32, '\xDB');
const std::string kByLine = std::string(11, '\xDB') + "    BY    " + std::string(11, '\xDB');
const std::string kNameLine = std::string(11, '\xDB') + "  ZORBLAX " + std::string(11, '\xDB');
constexpr const char* kWelcome = "Welcome the Lockertrade";
constexpr const char* kIntroduction[] = {
    "In this game, you are a SCHOOL TEACHER, and you sell/buy",
    "confiscated materials to other teachers and/or ",
    "students. You have 45 days to make as much money ",
    "as possible.  Beware of the principal, or you ",
    "might get caught.  Also, you may sell inside the ",
    "office for higher prices, but your chance of being",
    "is greater.  Take Caution, and Sell Well",
};

constexpr int kBannerPasses = 3000;
// The terminal sees 40 frames, 50 ms apart, the banner and the cleared screen in
// turn, the banner first: one frame per 75 passes.
constexpr int kPassesPerFrame = 75;
constexpr int kFrameMs = 50;

// Shows the pass to the terminal when it opens a frame of the given kind.
void PaceBanner(Game& g, std::int64_t startMs, bool bannerDrawn) {
  const int pass = static_cast<int>(g.s.loopControl);
  if ((pass - 1) % kPassesPerFrame != 0) return;
  const int frame = (pass - 1) / kPassesPerFrame;
  if ((frame % 2 == 0) == bannerDrawn)
    g.con.PresentFrameAt(startMs + std::int64_t{frame} * kFrameMs);
}

void BannerAnimation(Game& g) {
  const std::int64_t startMs = g.con.Millis();
  g.CountIn(g.s.loopControl, 1, kBannerPasses, [&] {
    g.con.SetColor(4, 0);
    g.con.ClearScreen();
    PaceBanner(g, startMs, false);
    g.con.Locate(10);
    g.con.PrintLine({Tab(24), Text(kFullBlocks)});
    g.con.PrintLine({Tab(24), Text(kByLine)});
    g.con.PrintLine({Tab(24), Text(kNameLine)});
    g.con.PrintLine({Tab(24), Text(kFullBlocks)});
    PaceBanner(g, startMs, true);
    g.con.EmptyLines(3);
    g.con.SetColor(7, 0);
  });
}

}  // namespace

void StartUp(Game& g) {
  g.con.SeedRandom(static_cast<double>(g.con.ClockSeconds()));
  g.Set(g.s.debt, 5000);
  g.Set(g.s.bank, 0);
  g.Set(g.s.cash, 10000);
  g.Set(g.s.freeSpace, 100);
  g.Set(g.s.carried, 0);
  g.Set(g.s.location, "Bathroom");
  g.Set(g.s.pricesLocked, 0);
  for (int i = 1; i <= kItems; ++i) g.Set(g.s.held[static_cast<std::size_t>(i)], 0);
  g.Set(g.s.day, 0);
}

void ShowTitle(Game& g) {
  BannerAnimation(g);
  g.con.ClearScreen();
  g.con.EmptyLines(3);
  g.con.PrintLine({Tab(29), Text(kWelcome)});
  g.con.EmptyLines(2);
  for (int i = 0; i < 6; ++i) g.con.Print({Tab(15), Text(kIntroduction[i])});
  g.con.PrintLine({Tab(15), Text(kIntroduction[6])});
  g.con.EndLine();
  g.con.TimedWait(15);
}

}  // namespace lt::core

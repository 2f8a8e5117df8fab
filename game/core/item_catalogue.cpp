// The seven goods, their names exactly as the screens show them, their internal
// codes and the ranges of their daily prices.
#include "game/core/game_state.hpp"

namespace lt::core {
namespace {

// Row n - 1 is item n, the number that also indexes held and prices, so rows cannot be reordered
// on their own. DailyPrice adds base to the floor of random * range: at 0.5 a Rolex costs 200000 +
// 200000 = 400000.
constexpr CatalogueEntry kEntries[kItems] = {
    {"Rolex", "RX", 400001, 200000},
    {"Gold Earrings", "GE", 40001, 140000},
    {"Stereo System", "SS", 20001, 80000},
    {"T.V.", "TV", 20001, 40000},
    {"Portable Cd Player", "CD", 20001, 16000},
    {"Miniuature T.V.", "MTV", 2001, 9000},
    {"Spitwad Launcher", "SL", 2001, 2000},
};

// The empty entry 0 lets an item number index the table directly.
constexpr std::string_view kNames[kItems + 1] = {"",
                                                 kEntries[0].name,
                                                 kEntries[1].name,
                                                 kEntries[2].name,
                                                 kEntries[3].name,
                                                 kEntries[4].name,
                                                 kEntries[5].name,
                                                 kEntries[6].name};

}  // namespace

const std::string_view* ItemCatalogue::Names() { return kNames; }

// The number must be 1 to 7; nothing checks it before the subtraction.
const CatalogueEntry& ItemCatalogue::Entry(int number) {
  return kEntries[static_cast<std::size_t>(number - 1)];
}

int ItemCatalogue::NumberOfCode(std::string_view code) {
  for (int n = 1; n <= kItems; ++n) {
    if (kEntries[n - 1].code == code) return n;
  }
  // 0 can stand for no match because item numbers start at 1.
  return 0;
}

}  // namespace lt::core

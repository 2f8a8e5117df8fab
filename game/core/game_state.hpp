// The one record of all game variables, shared by every screen, and the fixed
// catalogue of the seven goods. Every number is a single; texts are plain strings.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace lt::core {

inline constexpr int kItems = 7;

struct GameState {
  // Persistent fields.
  float cash = 0;
  float debt = 0;
  float bank = 0;
  float freeSpace = 0;
  float carried = 0;
  std::array<float, kItems + 1> held{};  // 1-based: held[1]..held[7]
  std::string location;
  float day = 0;
  std::array<float, kItems + 1> prices{};  // 1-based
  float pricesLocked = 0;
  std::array<float, kItems + 1> paidPrice{};  // 1-based
  float choice = 0;
  float highlight = 0;
  float redrawFlag = 0;
  float loopControl = 0;
  float netTotal = 0;

  // Working values of the trading screens.
  std::string saleOutcome;
  std::string buyAnswer;
  std::string sellAnswer;
  std::string quantityText;
  float quantity = 0;
  float itemIndex = 0;

  // Working values of the map.
  float mapRow = 0;
  float mapColumn = 0;
  std::string mapDone;

  // Working values of the money screens.
  std::string moneyChoiceText;
  float loanAmount = 0;
  float repayAmount = 0;
  std::string depositText;
  float depositAmount = 0;
  std::string withdrawText;
  float withdrawAmount = 0;

  // The answer typed at a wait for Enter is thrown away; nothing keeps it.
};

struct CatalogueEntry {
  std::string_view name;
  std::string_view code;
  double range;
  double base;
};

// Numbered 1 to 7: the index into held, prices and paidPrice and the order of
// every list of goods.
struct ItemCatalogue {
  static const CatalogueEntry& Entry(int number);
  // The catalogue number of an internal code, or 0.
  static int NumberOfCode(std::string_view code);
  // The names as a 1-based table of kItems + 1 entries (entry 0 is empty).
  static const std::string_view* Names();
};

}  // namespace lt::core

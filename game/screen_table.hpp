// The seven screens of the main menu, as main and the whole-game tests fill the
// core's table with them. The core itself never includes the screen folders.
#pragma once

#include "game/core/game.hpp"
#include "game/map/map_walk.hpp"
#include "game/money/lunch_lady.hpp"
#include "game/money/piggy_bank.hpp"
#include "game/trading/buy.hpp"
#include "game/trading/desk.hpp"
#include "game/trading/price_list.hpp"
#include "game/trading/sell.hpp"

namespace lt {

inline core::ScreenTable FullScreenTable() {
  core::ScreenTable table;
  table.priceList = &trading::ShowPriceList;
  table.buy = &trading::BuyGoods;
  table.sell = &trading::SellGoods;
  table.move = &map::ShowMoveScreen;
  table.lunchLady = &money::ShowLunchLady;
  table.piggyBank = &money::ShowPiggyBank;
  table.desk = &trading::ShowDesk;
  return table;
}

}  // namespace lt

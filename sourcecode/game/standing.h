// The player's standing: score, rank and how close the debt is to bankruptcy.
#pragma once

#include <string>

#include "gameworld.h"

inline constexpr int kRankCount = 5;

int GetScore(const Player& p);
// Rank index 0 .. 4; shown to the player as index + 1.
int GetRank(const Player& p);
// "punk dealer", "pro dealer", "street boss", "area boss", "lord".
const char* RankName(int rankIndex);
// debt * 100 / (cash + bank), or 100 when there is no money at all.
int BankruptcyPercent(const Player& p);

// The eight figures of the statistics dialog, as it shows them.
struct StatisticsTexts {
  std::string totalTrades, itemsSold, withProfit, withLoss, incidents, solved, loadCount, efficiency;
};
StatisticsTexts GetStatisticsTexts(const Player& p);

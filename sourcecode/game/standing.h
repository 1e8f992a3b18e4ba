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

// The player's record as the statistics show it; percentages are integer
// divisions by the trades (or incidents), or by 1 when there are none.
struct StatisticsFigures {
  long long totalTrades = 0;
  long long itemsSold = 0;
  long long tradesWithProfit = 0;
  long long profitPercent = 0;
  long long tradesWithLoss = 0;
  long long lossPercent = 0;
  long long incidents = 0;
  long long incidentsSolved = 0;
  long long solvedPercent = 0;
  long long loadCount = 0;
  long long loadPenalty = 0;  // loadCount * 5 score points
  long long efficiency = 0;
};
// 64-bit throughout: no saved counter, however large, can overflow it.
StatisticsFigures ComputeStatistics(const Player& p);

// The eight figures of the statistics dialog, as it shows them.
struct StatisticsTexts {
  std::string totalTrades, itemsSold, withProfit, withLoss, incidents, solved, loadCount, efficiency;
};
StatisticsTexts GetStatisticsTexts(const Player& p);

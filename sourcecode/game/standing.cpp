/*
 * Derives the player's score, rank, bankruptcy figure and statistics from the counters and money
 * in a Player, changing nothing. The rank is computed from the score, and the statistics texts are
 * formatted from the figures, so each formula is kept in one place. Sums are widened to 64 bits
 * before any arithmetic and narrowed by clamping where an int is returned.
 */
#include "standing.h"

#include <cstdint>

#include "textutil.h"
#include "translate.h"

using tarnwick::Tr;
using tarnwick::TrFormat;

// Solving an incident moves the score by 20, since it gains 10 and also cancels a penalty of 10.
// Example: cash 1000, bank 500, debt 300, 3 winning and 2 losing trades, 3 of 4 incidents solved,
// 20 items sold and 1 load give 1200 + 30 + 30 + 40 - 10 - 20 - 5 = 1265.
int GetScore(const Player& p) {
  // 64-bit sums: no saved value, however large, can overflow the score.
  const std::int64_t score = std::int64_t{p.cash} + p.bankBalance - p.debt +
                             10 * std::int64_t{p.tradesWithProfit} + 10 * std::int64_t{p.incidentsSolved} +
                             2 * std::int64_t{p.itemsSold} -
                             10 * (std::int64_t{p.incidentCount} - p.incidentsSolved) -
                             10 * std::int64_t{p.tradesWithLoss} - 5 * std::int64_t{p.loadCount};
  return score < 0 ? 0 : tarnwick::ClampToInt(score);
}

int GetRank(const Player& p) {
  // The score is never negative, so only the upper end needs a cap: 39999 gives index 3, while
  // 50000 would give 5 and is held at 4.
  const int index = GetScore(p) / 10000;
  return index > kRankCount - 1 ? kRankCount - 1 : index;
}

const char* RankName(int rankIndex) {
  static constexpr const char* kNames[kRankCount] = {TK_NOOP("Rules", "punk dealer"), TK_NOOP("Rules", "pro dealer"),
                                                     TK_NOOP("Rules", "street boss"), TK_NOOP("Rules", "area boss"),
                                                     TK_NOOP("Rules", "lord")};
  if (rankIndex < 0) rankIndex = 0;
  if (rankIndex >= kRankCount) rankIndex = kRankCount - 1;
  return kNames[rankIndex];
}

int BankruptcyPercent(const Player& p) {
  const std::int64_t money = std::int64_t{p.cash} + p.bankBalance;
  // Avoids a division by zero; the answer is 100 here even when there is no debt.
  if (money == 0) return 100;
  return tarnwick::ClampToInt(std::int64_t{p.debt} * 100 / money);
}

StatisticsFigures ComputeStatistics(const Player& p) {
  StatisticsFigures f;
  f.tradesWithProfit = p.tradesWithProfit;
  f.tradesWithLoss = p.tradesWithLoss;
  f.totalTrades = f.tradesWithProfit + f.tradesWithLoss;
  f.itemsSold = p.itemsSold;
  f.incidents = p.incidentCount;
  f.incidentsSolved = p.incidentsSolved;
  f.loadCount = p.loadCount;
  f.loadPenalty = f.loadCount * 5;
  const long long d = f.totalTrades == 0 ? 1 : f.totalTrades;
  const long long e = f.incidents == 0 ? 1 : f.incidents;
  // Each percentage is cut separately, so the pair need not add up to 100: 1 winning and 2 losing
  // trades show 33 and 66.
  f.profitPercent = f.tradesWithProfit * 100 / d;
  f.lossPercent = f.tradesWithLoss * 100 / d;
  f.solvedPercent = f.incidentsSolved * 100 / e;
  f.efficiency = (f.profitPercent + f.solvedPercent) / 2;
  return f;
}

StatisticsTexts GetStatisticsTexts(const Player& p) {
  using tarnwick::Format;
  using tarnwick::TrFormat;
  const StatisticsFigures f = ComputeStatistics(p);
  StatisticsTexts t;
  t.totalTrades = Format("%lld", f.totalTrades);
  t.itemsSold = Format("%lld", f.itemsSold);
  t.withProfit = Format("%lld (%lld%%)", f.tradesWithProfit, f.profitPercent);
  t.withLoss = Format("%lld (%lld%%)", f.tradesWithLoss, f.lossPercent);
  t.incidents = Format("%lld", f.incidents);
  t.solved = Format("%lld (%lld%%)", f.incidentsSolved, f.solvedPercent);
  t.loadCount = Format(TrFormat("Formats", "%lld ( -%lld score points )"), f.loadCount, f.loadPenalty);
  t.efficiency = Format("%lld%%", f.efficiency);
  return t;
}

#include "standing.h"

#include <cstdint>

#include "textutil.h"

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
  const int index = GetScore(p) / 10000;
  return index > kRankCount - 1 ? kRankCount - 1 : index;
}

const char* RankName(int rankIndex) {
  static constexpr const char* kNames[kRankCount] = {"punk dealer", "pro dealer", "street boss", "area boss",
                                                     "lord"};
  if (rankIndex < 0) rankIndex = 0;
  if (rankIndex >= kRankCount) rankIndex = kRankCount - 1;
  return kNames[rankIndex];
}

int BankruptcyPercent(const Player& p) {
  const std::int64_t money = std::int64_t{p.cash} + p.bankBalance;
  if (money == 0) return 100;
  return tarnwick::ClampToInt(std::int64_t{p.debt} * 100 / money);
}

StatisticsTexts GetStatisticsTexts(const Player& p) {
  using tarnwick::Format;
  // 64-bit: no saved counter, however large, can overflow a percentage.
  const std::int64_t trades = std::int64_t{p.tradesWithLoss} + p.tradesWithProfit;
  const std::int64_t d = trades == 0 ? 1 : trades;
  const std::int64_t profitPercent = std::int64_t{p.tradesWithProfit} * 100 / d;
  const std::int64_t lossPercent = std::int64_t{p.tradesWithLoss} * 100 / d;
  const std::int64_t e = p.incidentCount == 0 ? 1 : p.incidentCount;
  const std::int64_t solvedPercent = std::int64_t{p.incidentsSolved} * 100 / e;
  StatisticsTexts t;
  t.totalTrades = Format("%lld", static_cast<long long>(trades));
  t.itemsSold = Format("%d", p.itemsSold);
  t.withProfit = Format("%d (%lld%%)", p.tradesWithProfit, static_cast<long long>(profitPercent));
  t.withLoss = Format("%d (%lld%%)", p.tradesWithLoss, static_cast<long long>(lossPercent));
  t.incidents = Format("%d", p.incidentCount);
  t.solved = Format("%d (%lld%%)", p.incidentsSolved, static_cast<long long>(solvedPercent));
  t.loadCount = Format("%d ( -%lld score points )", p.loadCount, static_cast<long long>(std::int64_t{p.loadCount} * 5));
  t.efficiency = Format("%lld%%", static_cast<long long>((profitPercent + solvedPercent) / 2));
  return t;
}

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

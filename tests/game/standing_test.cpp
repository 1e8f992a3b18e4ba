/*
 * Checks the figures derived from a Player record: score, rank, bankruptcy percentage and the
 * texts of the statistics. Each test fills in a few fields of a zeroed Player and compares the
 * results with values worked out by hand. Rank follows from the score, so the rank rows set cash
 * alone. Rows with INT_MAX or INT_MIN require sums wider than int and a result brought back into
 * range.
 */
#include <gtest/gtest.h>

#include <climits>

#include "standing.h"

namespace {

// Fields not set here are zero, so the score is money alone: 1000 + 1000 - 800 = 1200. The debt is
// 800 of 2000 owned, hence 40 percent.
Player NewGamePlayer() {
  Player p{};
  p.cash = 1000;
  p.bankBalance = 1000;
  p.debt = 800;
  return p;
}

TEST(Standing, NewGameScoresTwelveHundredAsPunkDealer) {
  const Player p = NewGamePlayer();
  EXPECT_EQ(GetScore(p), 1200);
  EXPECT_EQ(GetRank(p), 0);
  EXPECT_STREQ(RankName(GetRank(p)), "punk dealer");
  EXPECT_EQ(BankruptcyPercent(p), 40);
}

TEST(Standing, ScoreCountsEveryRecord) {
  Player p = NewGamePlayer();
  p.tradesWithProfit = 3;   // +30
  p.incidentsSolved = 2;    // +20, and not counted as unsolved
  p.incidentCount = 5;      // 3 unsolved: -30
  p.itemsSold = 7;          // +14
  p.tradesWithLoss = 1;     // -10
  p.loadCount = 2;          // -10
  EXPECT_EQ(GetScore(p), 1200 + 30 + 20 - 30 + 14 - 10 - 10);
}

TEST(Standing, RankBoundaries) {
  struct Case {
    int money;
    int rank;
    const char* name;
  } cases[] = {{9999, 0, "punk dealer"},   {10000, 1, "pro dealer"}, {19999, 1, "pro dealer"},
               {20000, 2, "street boss"},  {30000, 3, "area boss"},  {39999, 3, "area boss"},
               {40000, 4, "lord"},         {INT_MAX, 4, "lord"}};
  // With all else zero the score equals the cash, so each pair such as 9999 and 10000 sits on
  // either side of a rank's lower bound.
  for (const Case& c : cases) {
    Player p{};
    p.cash = c.money;
    EXPECT_EQ(GetRank(p), c.rank) << c.money;
    EXPECT_STREQ(RankName(GetRank(p)), c.name) << c.money;
  }
}

TEST(Standing, ScoreNeverNegativeNorOverflowing) {
  Player p{};
  p.debt = 5000;
  p.cash = 10;
  EXPECT_EQ(GetScore(p), 0);
  p = Player{};
  p.cash = INT_MAX;
  p.bankBalance = INT_MAX;
  p.itemsSold = INT_MAX;
  EXPECT_EQ(GetScore(p), INT_MAX);
  p = Player{};
  p.incidentCount = INT_MAX;
  // Unsolved incidents are the count minus the solved ones, here 4294967295, which does not fit in
  // int; the negative total must still end at 0.
  p.incidentsSolved = INT_MIN;
  EXPECT_EQ(GetScore(p), 0);
}

TEST(Standing, BankruptcyPercent) {
  struct Case {
    int cash, bank, debt, percent;
  } cases[] = {{0, 0, 800, 100}, {0, 0, 0, 100}, {2, 1, 1, 33}, {500, 500, 2000, 200}, {1000, 0, 0, 0},
               {INT_MAX, INT_MAX, INT_MAX, 50}};
  // The percentage is debt * 100 / (cash + bank), rounded down: 1 against 3 gives 33. It may
  // exceed 100, as 2000 against 1000 gives 200. With no money at all the answer is 100, even
  // without debt, which avoids dividing by zero.
  for (const Case& c : cases) {
    Player p{};
    p.cash = c.cash;
    p.bankBalance = c.bank;
    p.debt = c.debt;
    EXPECT_EQ(BankruptcyPercent(p), c.percent) << c.cash << "/" << c.bank << "/" << c.debt;
  }
}

TEST(Standing, StatisticsFigures) {
  struct Case {
    int profit, loss, incidents, solved, loads;
    StatisticsTexts expected;
  } cases[] = {
      {0, 0, 0, 0, 0, {"0", "0", "0 (0%)", "0 (0%)", "0", "0 (0%)", "0 ( -0 score points )", "0%"}},
      {3, 4, 0, 0, 3, {"7", "0", "3 (42%)", "4 (57%)", "0", "0 (0%)", "3 ( -15 score points )", "21%"}},
      {1, 0, 2, 1, 0, {"1", "0", "1 (100%)", "0 (0%)", "2", "1 (50%)", "0 ( -0 score points )", "75%"}},
      {INT_MAX, INT_MAX, 0, 0, INT_MAX,
       {"4294967294", "0", "2147483647 (50%)", "2147483647 (50%)", "0", "0 (0%)",
        "2147483647 ( -10737418235 score points )", "25%"}},
  };
  // Percentages are cut, not rounded: 3 and 4 of 7 trades give 42% and 57%. Efficiency matches the
  // mean of the profit and solved shares, so 100% and 50% give 75%, and having no incidents counts
  // as 0%. Each load costs 5 points, so INT_MAX loads need a product wider than int.
  for (const Case& c : cases) {
    Player p{};
    p.tradesWithProfit = c.profit;
    p.tradesWithLoss = c.loss;
    p.incidentCount = c.incidents;
    p.incidentsSolved = c.solved;
    p.loadCount = c.loads;
    const StatisticsTexts t = GetStatisticsTexts(p);
    EXPECT_EQ(t.totalTrades, c.expected.totalTrades);
    EXPECT_EQ(t.itemsSold, c.expected.itemsSold);
    EXPECT_EQ(t.withProfit, c.expected.withProfit);
    EXPECT_EQ(t.withLoss, c.expected.withLoss);
    EXPECT_EQ(t.incidents, c.expected.incidents);
    EXPECT_EQ(t.solved, c.expected.solved);
    EXPECT_EQ(t.loadCount, c.expected.loadCount);
    EXPECT_EQ(t.efficiency, c.expected.efficiency);
  }
}

}  // namespace

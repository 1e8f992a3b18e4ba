#include <gtest/gtest.h>

#include <climits>

#include "standing.h"

namespace {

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
  p.incidentsSolved = INT_MIN;
  EXPECT_EQ(GetScore(p), 0);
}

TEST(Standing, BankruptcyPercent) {
  struct Case {
    int cash, bank, debt, percent;
  } cases[] = {{0, 0, 800, 100}, {0, 0, 0, 100}, {2, 1, 1, 33}, {500, 500, 2000, 200}, {1000, 0, 0, 0},
               {INT_MAX, INT_MAX, INT_MAX, 50}};
  for (const Case& c : cases) {
    Player p{};
    p.cash = c.cash;
    p.bankBalance = c.bank;
    p.debt = c.debt;
    EXPECT_EQ(BankruptcyPercent(p), c.percent) << c.cash << "/" << c.bank << "/" << c.debt;
  }
}

}  // namespace

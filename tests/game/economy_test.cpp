#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "economy.h"
#include "log.h"
#include "support.h"
#include "textutil.h"

namespace {

using testing_support::ScriptedRandom;

// Draw values: R(10) = v % 10, so a step of s (-5..+4) is the draw s + 5;
// R(4) = v % 4, a rate step of s (-2..+1) is the draw s + 2.
class EconomyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    w = std::make_unique<GameWorld>();
    w->locationCount = 1;
    Location& loc = w->locations[0];
    tarnwick::CopyText(loc.name, "Docks");
    loc.itemCount = 1;
    tarnwick::CopyText(loc.items[0].name, "Rope");
    loc.items[0].price = 50;
    loc.items[0].minPrice = 10;
    loc.items[0].maxPrice = 90;
    w->depositRate = 2;
    w->loanRate = 5;
  }
  // A tick at play second `second` (clock = startClock + ms).
  void TickAt(int ms) { EconomyTick(*w, w->startClock + ms, random, markers, view); }

  std::unique_ptr<GameWorld> w;
  ScriptedRandom random;
  EconomyMarkers markers;
  EconomyView view;
};

TEST_F(EconomyTest, FirstBeatsOfAGame) {
  TickAt(0);  // beat 0 = lastBeat: only the day label
  EXPECT_STREQ(view.dayText, "Day 0 @0 beats");
  EXPECT_FALSE(view.pricesMoved);
  EXPECT_TRUE(view.news.empty());

  w->bankBalance = 180000;  // 1.0 dollar of interest per beat at 2 %
  TickAt(1000);
  EXPECT_FLOAT_EQ(w->depositInterestCarry, 1.0f);
  EXPECT_EQ(w->bankBalance, 180000);  // not above 1.0: nothing moves yet
  TickAt(2500);
  EXPECT_EQ(w->bankBalance, 180001);
  EXPECT_FLOAT_EQ(w->depositInterestCarry, 1.0f);
  EXPECT_EQ(markers.lastBeat, 2);

  random.draws = {2 + 1};  // beat 5: +1 percentage point
  TickAt(5000);
  EXPECT_EQ(w->depositRate, 3);
  EXPECT_EQ(w->loanRate, 6);
  ASSERT_EQ(view.news.size(), 1u);
  EXPECT_EQ(view.news[0], "Bank interest rates for deposits and loans changed to : 3% / 6%");

  random.draws = {5 + 4, 2};  // beat 10: price +4, then the rate step 0
  TickAt(10000);
  EXPECT_TRUE(view.pricesMoved);
  EXPECT_EQ(w->locations[0].items[0].price, 54);
  EXPECT_TRUE(random.draws.empty());
}

TEST_F(EconomyTest, MissedBeatsAddInterestButSkipScheduledSteps) {
  markers.lastBeat = 12;
  w->bankBalance = 180000;
  TickAt(17000);  // 5 beats at once, the rate change of beat 15 is not made up
  EXPECT_EQ(w->bankBalance, 180004);
  EXPECT_FLOAT_EQ(w->depositInterestCarry, 1.0f);
  EXPECT_EQ(w->depositRate, 2);
}

TEST_F(EconomyTest, ElapsedBeatsCountAcrossTheHour) {
  struct Case {
    int last, now, beats;
  } cases[] = {{3599, 2, 3}, {12, 17, 5}, {0, 3599, 3599}, {100, 99, 3599}};
  for (const Case& c : cases) {
    EXPECT_EQ(BeatsBetween(c.last, c.now), c.beats) << c.last << " -> " << c.now;
  }
  markers.lastBeat = 3599;
  w->debt = 7200;  // 5 % of 7200 per hour: 0.1 dollar per beat
  TickAt(3600 * 1000 + 2000);
  EXPECT_NEAR(w->loanInterestCarry, 0.3f, 1e-6);
}

TEST_F(EconomyTest, RateNeverDropsBelowOne) {
  w->depositRate = 1;
  w->loanRate = 4;
  random.draws = {0};  // step -2
  TickAt(5000);
  EXPECT_EQ(w->depositRate, 1);
  EXPECT_EQ(w->loanRate, 4);
  ASSERT_FALSE(view.news.empty());
  EXPECT_EQ(view.news.back(), "Bank interest rates for deposits and loans changed to : 1% / 4%");
}

TEST_F(EconomyTest, PricesStayInBoundsAndTheRateMessageComesLast) {
  Location& loc = w->locations[0];
  loc.itemCount = 2;
  loc.items[0].price = 10;  // at its minimum, steps -5
  loc.items[1] = loc.items[0];
  tarnwick::CopyText(loc.items[1].name, "Tar");
  loc.items[1].price = 88;  // steps +4 past its maximum 90
  random.draws = {0, 9, 2};
  TickAt(10000);
  EXPECT_EQ(loc.items[0].price, 10);
  EXPECT_EQ(loc.items[1].price, 90);
  ASSERT_EQ(view.news.size(), 3u);
  EXPECT_EQ(view.news[0], "[Docks] Prices for Rope's dropped to a minimum.");
  EXPECT_EQ(view.news[1], "[Docks] Prices for Tar's have raised to a maximum.");
  EXPECT_EQ(view.news[2], "Bank interest rates for deposits and loans changed to : 2% / 5%");
}

TEST_F(EconomyTest, DayDisplay) {
  struct Case {
    int gameTime;
    const char* text;
  } cases[] = {{3600000, "Day 1 @0 beats"}, {3599999, "Day 0 @3599 beats"}, {0, "Day 0 @0 beats"},
               {90061000, "Day 25 @61 beats"}};
  for (const Case& c : cases) {
    w->gameTimeBase = c.gameTime;
    TickAt(0);
    EXPECT_STREQ(view.dayText, c.text);
  }
}

TEST_F(EconomyTest, LockedTickChangesNothingAndUnlockCreditsTheWait) {
  markers.gameLocked = 1;
  w->bankBalance = 180000;
  TickAt(25000);  // a price beat and a rate beat: nothing may draw or change
  EXPECT_EQ(markers.lastBeat, 0);
  EXPECT_FLOAT_EQ(w->depositInterestCarry, 0.0f);
  EXPECT_EQ(w->locations[0].items[0].price, 50);

  markers.gameLocked = 0;
  TickAt(31000);  // 31 beats of interest at once
  EXPECT_EQ(w->bankBalance, 180030);
  EXPECT_EQ(markers.lastBeat, 31);
}

TEST_F(EconomyTest, NewOriginRestartsTheBeatMarker) {
  markers.lastBeat = 1800;
  ++w->originSerial;  // a new game or a load
  w->bankBalance = 180000;
  TickAt(3000);
  EXPECT_EQ(w->bankBalance, 180002);  // 3 beats, not 1803
}

TEST_F(EconomyTest, HugeCarryFromADamagedGameEndsTheLoop) {
  w->depositInterestCarry = 3.0e9f;  // subtracting 1 no longer changes it
  TickAt(1000);
  EXPECT_LE(w->depositInterestCarry, 1.0f);
  EXPECT_EQ(w->bankBalance, 2147483647);  // saturates, never overflows
}

TEST_F(EconomyTest, LogLinesOfAPriceBeat) {
  testing_support::CapturedLog captured;
  markers.lastBeat = 9;
  w->bankBalance = 360000;  // 2 dollars a beat
  random.draws = {5, 2};
  TickAt(10000);
  markers.gameLocked = 1;
  TickAt(10500);
  EXPECT_EQ(captured.Text(),
            "Starting Tarnwick ...\r\nUpdating prices ...done.\r\nDeposit interest rate : 2.0000[1]"
            "\r\nTransfering account interest (1) ...\r\nLoan interest rate : 0.0000[1]"
            "\r\nGame is locked...\r\nTarnwick game ended.");
}

// The real generator: a seed gives one sequence and another seed another, and
// the draws the rules make (R(2), R(4), R(10), R(100)) are uniform: over
// 200 000 draws every value comes within five standard deviations of its
// share (one value of R(10) drawn 4 % too often would fail).
TEST(GameRandomTest, ASeedFixesTheSequenceAndDrawsAreUniform) {
  GameRandom a, b, c;
  a.Seed(12345);
  b.Seed(12345);
  c.Seed(12346);
  int same = 0, differ = 0;
  for (int i = 0; i < 1000; ++i) {
    const std::uint32_t x = a.Next();
    same += x == b.Next();
    differ += x != c.Next();
  }
  EXPECT_EQ(same, 1000);
  EXPECT_GT(differ, 990);

  for (const int n : {2, 4, 10, 100}) {
    std::vector<int> counts(static_cast<std::size_t>(n));
    const int draws = 200'000;
    for (int i = 0; i < draws; ++i) {
      const int r = a.R(n);
      ASSERT_TRUE(r >= 0 && r < n);
      ++counts[static_cast<std::size_t>(r)];
    }
    for (int v = 0; v < n; ++v)
      EXPECT_NEAR(counts[static_cast<std::size_t>(v)], draws / n, 5 * std::sqrt(draws / n)) << "R(" << n << ") = " << v;
  }
}

// Draw, which the market's price moves use, gives exactly the numbers and
// leaves exactly the state that as many calls of R would, for any n: a
// difference would make every replayed game part from the game played.
// Prices and money add ints at the ends of the range: the sum of two ints
// saturates as the sum through 64 bits does.
TEST(SaturatingAddition, TwoIntsSaturateLikeTheWideSum) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  const std::int32_t edges[] = {kMin, kMin + 1, kMin + 5, -6, -5, -1, 0, 1, 4, 5, kMax - 4, kMax - 1, kMax};
  for (const std::int32_t a : edges)
    for (const std::int32_t b : edges)
      EXPECT_EQ(tarnwick::SatAdd(a, b), tarnwick::SatAdd(a, std::int64_t{b})) << a << " + " << b;
  EXPECT_EQ(tarnwick::SatAdd(kMax - 1, 4), kMax);
  EXPECT_EQ(tarnwick::SatAdd(kMin + 1, -5), kMin);
}

TEST(GameRandomTest, DrawGivesWhatRWouldGive) {
  // Odd and even counts: the draws go two at a time.
  for (const int count : {0, 1, 2, 19, 5000})
    for (const int n : {-3, 0, 1, 2, 3, 7, 10, 1000, 65537, 2147483647}) {
      GameRandom drawn, called;
      drawn.Seed(777);
      called.Seed(777);
      std::vector<int> numbers(static_cast<std::size_t>(count));
      drawn.Draw(n, numbers.data(), count);
      for (std::size_t i = 0; i < numbers.size(); ++i)
        ASSERT_EQ(numbers[i], called.R(n)) << "R(" << n << ") #" << i << " of " << count;
      EXPECT_EQ(drawn.Next(), called.Next()) << "n = " << n << ", count = " << count;
    }
}

}  // namespace

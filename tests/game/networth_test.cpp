// The net worth curve of the ranking's player page: bounded whatever the
// game's length, evenly spread, ending at the game's end, and its text form.
#include <gtest/gtest.h>

#include "networth.h"

namespace {

TEST(NetWorthCurve, StaysBoundedAndEvenWhateverTheGamesLength) {
  for (const int seconds : {30, 3600, 24 * 3600, 2'000'000}) {
    NetWorthCurve curve;
    for (int t = 0; t <= seconds; ++t) curve.Sample(t, 1000 + t);
    curve.Finish(seconds, -7);
    const auto& p = curve.Points();
    ASSERT_GE(p.size(), 2u) << seconds;
    EXPECT_LE(p.size(), NetWorthCurve::kMaxPoints) << seconds;
    EXPECT_EQ(p.front(), (NetWorthPoint{.seconds = 0, .netWorth = 1000}));
    EXPECT_EQ(p.back(), (NetWorthPoint{.seconds = seconds, .netWorth = -7})) << "the end is the game's end";
    // Evenly spread: no gap between points (the last aside) more than twice another.
    int shortest = seconds, longest = 0;
    for (std::size_t i = 1; i + 1 < p.size(); ++i) {
      const int gap = p[i].seconds - p[i - 1].seconds;
      shortest = std::min(shortest, gap);
      longest = std::max(longest, gap);
      EXPECT_EQ(p[i].netWorth, 1000 + p[i].seconds);
    }
    if (p.size() > 3) {
      EXPECT_LE(longest, 2 * shortest) << seconds;
    }
    if (seconds >= 24 * 3600) {
      EXPECT_GE(p.size(), NetWorthCurve::kMaxPoints / 2) << "a long game keeps its detail";
    }
  }
}

TEST(NetWorthCurve, TextRoundTripAndRefusals) {
  const std::vector<NetWorthPoint> points = {{0, 1200}, {60, -300}, {3600, 2147483647}};
  const std::string text = FormatNetWorthCurve(points);
  EXPECT_EQ(text, "0,1200;60,-300;3600,2147483647");
  std::vector<NetWorthPoint> back;
  ASSERT_TRUE(ParseNetWorthCurve(text, back));
  EXPECT_EQ(back, points);
  EXPECT_TRUE(ParseNetWorthCurve("", back));
  EXPECT_TRUE(back.empty());
  for (const char* bad : {"0,1;", ";0,1", "0,1;;5,2", "0", "a,1", "0,1x", "5,1;4,2", "-1,3", "0,1,2", " 0,1"})
    EXPECT_FALSE(ParseNetWorthCurve(bad, back)) << bad;
  EXPECT_FALSE(ParseNetWorthCurve("0,1;1,1;2,1", back, 2)) << "more points than allowed";
}

}  // namespace

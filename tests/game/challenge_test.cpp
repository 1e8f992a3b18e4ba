// The daily challenge in the rules: its dates, its record, and the world it
// ends with, which the game and a replay of its record agree on.
#include <gtest/gtest.h>

#include "challenge.h"
#include "fileio.h"
#include "playerbot.h"
#include "record.h"
#include "replay.h"
#include "support.h"
#include "watch.h"

namespace fs = std::filesystem;
using namespace testing_support;
namespace challenge = tarnwick::challenge;

namespace {

TEST(ChallengeDate, DatesAndDayNumbersMapBothWays) {
  const struct {
    const char* text;
    int days;
  } table[] = {{"1970-01-01", 0},     {"1970-01-02", 1},     {"2000-02-29", 11016},
               {"2026-12-16", 20803}, {"2027-01-01", 20819}, {"9999-12-31", 2932896}};
  for (const auto& row : table) {
    EXPECT_EQ(challenge::DateText(row.days), row.text);
    int days = -1;
    EXPECT_TRUE(challenge::ParseDate(row.text, days)) << row.text;
    EXPECT_EQ(days, row.days) << row.text;
  }
  for (const char* bad : {"2026-02-29", "2026-13-01", "2026-00-10", "2026-1-01", "1969-12-31", "2026/12/16",
                          "2026-12-16 ", "", "20261216xx", "2026-12-32"}) {
    int days = -1;
    EXPECT_FALSE(challenge::ParseDate(bad, days)) << bad;
  }
  EXPECT_EQ(challenge::DateOfUnixTime(0), 0);
  EXPECT_EQ(challenge::DateOfUnixTime(86399), 0);
  EXPECT_EQ(challenge::DateOfUnixTime(1797379200), 20803);  // 2026-12-16 00:00 UTC
  EXPECT_EQ(challenge::DateOfUnixTime(-1), -1);
}

class ChallengeTest : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    CopyShippedData();
    tarnwick::fileio::SetDurable(false);
    std::string error;
    ASSERT_TRUE(ReadWorldFiles("data", files, error)) << error;
  }
  void TearDown() override {
    tarnwick::fileio::SetDurable(true);
    GameFolderTest::TearDown();
  }
  WorldFiles files;
  // A short challenge, so that the bots play past its end in a few moves.
  const challenge::Start start{.date = 20803, .generator = 0x9E3779B97F4A7C15ull, .seconds = 90};
};

std::string Whole(const GameWorld& w) {
  std::string out = FormatPlayer(w, 0, ProfileChecksum(w));
  for (int i = 0; i < w.locationCount; ++i) out += FormatMarketplace(w.locations[i]);
  return out;
}

TEST_F(ChallengeTest, TwoPlayersStartAlikeAndEndWhereTheirReplaysEnd) {
  std::string firstWorld;
  std::uint64_t firstState = 0;
  std::vector<std::string> results;
  for (std::uint32_t seed : {21u, 22u}) {
    playerbot::Bot bot(seed, {.continuous = true, .savesAndLoads = false});
    const Services s = bot.ServicesOf();
    ScopedServices installed(s.clock, s.random, s.prompter);
    const std::string nickname = "Challenger" + std::to_string(seed);
    bot.StartChallenge(nickname, start);
    // The same world and the same generator: the first price beat is alike.
    tarnwick::CopyText(bot.World().nickname, "Challenger");
    if (firstWorld.empty()) {
      firstWorld = Whole(bot.World());
      firstState = bot.GeneratorState();
    } else {
      EXPECT_EQ(Whole(bot.World()), firstWorld);
      EXPECT_EQ(bot.GeneratorState(), firstState);
    }
    tarnwick::CopyText(bot.World().nickname, nickname);
    ASSERT_NE(bot.Record().Challenge(), nullptr);
    EXPECT_EQ(*bot.Record().Challenge(), start);

    bot.PlayContinuously(60);
    EXPECT_FALSE(bot.Record().ChallengeOver());
    bot.PlayContinuously(120);  // well past the end
    ASSERT_TRUE(bot.Record().ChallengeOver());
    const GameWorld* ended = bot.Record().ChallengeWorld();
    ASSERT_NE(ended, nullptr);
    ASSERT_TRUE(bot.Save().ok);

    const ReplayResult r = ReplayGame(ReadBytes(fs::path("profiles") / nickname / kRecordFile), files);
    ASSERT_TRUE(r.ok) << r.reason;
    ASSERT_TRUE(r.isChallenge);
    EXPECT_EQ(r.challenge, start);
    ASSERT_NE(r.challengeWorld, nullptr);
    EXPECT_EQ(Whole(*r.challengeWorld), Whole(*ended));
    EXPECT_GE(r.challengeGameTime, 1000 * start.seconds);
    EXPECT_LT(r.challengeGameTime, 1000 * start.seconds + 3000);
    // The game went on after the end: its last world is another one.
    EXPECT_NE(Whole(*r.world), Whole(*ended));
    results.push_back(Whole(*ended));
  }
  // Their own choices took the two players apart.
  EXPECT_NE(results[0], results[1]);
}

TEST_F(ChallengeTest, SavesAndLoadsAcrossTheEndKeepTheResultOfTheRecord) {
  int withWorld = 0;
  for (std::uint32_t seed = 31; seed <= 36; ++seed) {
    playerbot::Bot bot(seed, {});
    const Services s = bot.ServicesOf();
    ScopedServices installed(s.clock, s.random, s.prompter);
    const std::string nickname = "Loader" + std::to_string(seed);
    bot.StartChallenge(nickname, start);
    // (A load of an older save may take the game back before the end.)
    for (int i = 0; i < 5000 && !bot.Record().ChallengeOver() && bot.lostGames == 0; ++i) bot.Play(1);
    if (bot.lostGames > 0) continue;  // a new game, no longer the challenge
    ASSERT_TRUE(bot.Save().ok);
    const ReplayResult r = ReplayGame(ReadBytes(fs::path("profiles") / nickname / kRecordFile), files);
    ASSERT_TRUE(r.ok) << r.reason;
    ASSERT_TRUE(r.isChallenge);
    ASSERT_TRUE(bot.Record().ChallengeOver()) << "the bot did not play past the challenge";
    ASSERT_NE(r.challengeWorld, nullptr);
    // Loaded from a save made after the end, the game no longer has the
    // world at hand; when it has, it is the replay's.
    if (const GameWorld* ended = bot.Record().ChallengeWorld()) {
      ++withWorld;
      EXPECT_EQ(Whole(*r.challengeWorld), Whole(*ended)) << nickname;
    }
  }
  EXPECT_GT(withWorld, 0);
}

TEST_F(ChallengeTest, ALossBeforeTheEndEndsTheChallengeWithTheLostWorld) {
  playerbot::Bot bot(7, {.reckless = true});
  const Services s = bot.ServicesOf();
  ScopedServices installed(s.clock, s.random, s.prompter);
  bot.StartChallenge("Reckless", {.date = start.date, .generator = start.generator, .seconds = 3600});
  for (int i = 0; i < 400 && bot.lostGames == 0; ++i) bot.Play(1);
  ASSERT_EQ(bot.lostGames, 1);
  const ReplayResult r = ReplayGame(bot.lostRecord, files);
  ASSERT_TRUE(r.ok) << r.reason;
  ASSERT_TRUE(r.isChallenge);
  ASSERT_NE(r.challengeWorld, nullptr);
  EXPECT_TRUE(r.challengeLost);
  EXPECT_TRUE(IsLost(*r.challengeWorld));
  EXPECT_LT(r.challengeGameTime, 3600 * 1000);
  EXPECT_EQ(FormatPlayer(*r.challengeWorld, 0, 0), FormatPlayer(*r.world, 0, 0));
}

TEST_F(ChallengeTest, TheChallengeMarkFollowsItsNewGameOrTheRecordIsRefused) {
  playerbot::Bot bot(41, {.continuous = true, .savesAndLoads = false});
  const Services s = bot.ServicesOf();
  ScopedServices installed(s.clock, s.random, s.prompter);
  bot.StartChallenge("Marked", start);
  bot.PlayContinuously(20);
  ASSERT_TRUE(bot.Save().ok);
  std::vector<RecordEvent> events;
  std::string error;
  ASSERT_TRUE(ParseRecord(ReadBytes(fs::path("profiles") / "Marked" / kRecordFile), events, error)) << error;
  ASSERT_GE(events.size(), 4u);
  ASSERT_EQ(events[1].kind, EventKind::Challenge);

  std::vector<RecordEvent> moved = events;
  std::swap(moved[1], moved[2]);
  ReplayResult r = ReplayGame(FormatRecord(moved), files);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.reason.find("a challenge that does not follow its new game"), std::string::npos) << r.reason;

  for (int seconds : {0, 3601}) {
    std::vector<RecordEvent> longer = events;
    longer[1].challengeSeconds = seconds;
    r = ReplayGame(FormatRecord(longer), files);
    EXPECT_FALSE(r.ok) << seconds;
    EXPECT_EQ(r.step, 2u) << r.reason;
  }

  // Without its mark the same game is a normal one.
  std::vector<RecordEvent> plain = events;
  plain.erase(plain.begin() + 1);
  r = ReplayGame(FormatRecord(plain), files);
  ASSERT_TRUE(r.ok) << r.reason;
  EXPECT_FALSE(r.isChallenge);
  EXPECT_EQ(r.challengeWorld, nullptr);
}

}  // namespace

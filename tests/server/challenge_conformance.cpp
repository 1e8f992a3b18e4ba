// The daily challenge against every storage back end: the secret a
// database keeps, and the board rule (EnterChallenge) with real challenge
// games, played by the test bot and replayed by the rules.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "challenge_games.h"
#include "dailychallenge.h"
#include "standing.h"
#include "store_conformance.h"
#include "test_util.h"

namespace tarnwick::server::testing {

namespace {

namespace fs = std::filesystem;
namespace challenge = tarnwick::challenge;

constexpr int kDate = 20803;  // 2026-12-16
// A date counts days since 1970-01-01, so 86400 times it is the Unix second at which its UTC day
// begins: 20803 gives 1797379200.
constexpr long long kDayStart = 86400LL * kDate;
constexpr int kSeconds = 90;  // a short challenge: the bots play past its end at once
// With an hour of grace, the board of a date closes 3600 seconds after that day has ended, so
// yesterday's board closes at kDayStart + 3600.
const ChallengeConfig kConfig{.seconds = kSeconds, .graceSeconds = 3600};

std::vector<std::pair<std::string, long long>> Board(Store& store, int date) {
  std::vector<std::pair<std::string, long long>> out;
  for (const ChallengeBoardRow& r : store.ChallengeBoardOf(date, 0, 100).rows) out.emplace_back(r.nickname, r.score);
  return out;
}

TEST_P(StoreConformance, ChallengeSecretIsMadeOnceAndSharedByTheDatabasesServers) {
  // Two servers asking at the same moment for the first time get one secret.
  auto other = OpenStore(url());
  std::string mine, theirs;
  std::thread t([&] { theirs = other->ChallengeSecret(); });
  mine = store().ChallengeSecret();
  t.join();
  EXPECT_EQ(mine.size(), 64u);
  EXPECT_EQ(mine.find_first_not_of("0123456789abcdef"), std::string::npos) << mine;
  EXPECT_EQ(mine, theirs);
  // The second store is dropped before the first is reopened, so the same secret afterwards can't
  // come from the other server's object and has to have been kept in the database.
  other.reset();
  Reopen();
  EXPECT_EQ(store().ChallengeSecret(), mine);
  EXPECT_EQ(ChallengeOf(store(), kConfig, kDate), ChallengeOf(*OpenStore(url()), kConfig, kDate));
}

TEST_P(StoreConformance, ChallengeGamesCountOnlyForTheirOwnDaysBoardUntilItCloses) {
  const challenge::Start today = ChallengeOf(store(), kConfig, kDate);
  const challenge::Start yesterday = ChallengeOf(store(), kConfig, kDate - 1);
  const challenge::Start tomorrow = ChallengeOf(store(), kConfig, kDate + 1);
  ASSERT_NE(today.generator, yesterday.generator);
  challenge::Start otherState = today;
  otherState.generator ^= 1;
  challenge::Start claimedDate = today;  // today's state under yesterday's date
  claimedDate.date = kDate - 1;
  challenge::Start shorter = today;
  shorter.seconds = kSeconds - 30;

  // The claimed date's case is entered at kDayStart + 100, while yesterday's board is still open,
  // so it is refused for its state and not for the closing. The two cases of the grace sit on
  // either side of its edge: second 3599 counts, second 3600 does not.
  const struct {
    const char* what;
    challenge::Start start;
    int playSeconds;
    long long now;  // Unix seconds
    // Empty means the nickname the game was played under; only the last case submits under
    // another.
    std::string submittedAs;
    bool counts;
    const char* message;  // part of the message
  } cases[] = {
      {"today's game", today, 150, kDayStart + 3600, "", true, "number 1 of 1 on the board of 2026-12-16"},
      {"another state", otherState, 150, kDayStart + 3600, "", false,
       "did not start from the challenge of 2026-12-16"},
      {"another date's claim", claimedDate, 150, kDayStart + 100, "", false,
       "did not start from the challenge of 2026-12-15"},
      {"yesterday's within the grace", yesterday, 150, kDayStart + 3599, "", true, "on the board of 2026-12-15"},
      {"yesterday's past the grace", yesterday, 150, kDayStart + 3600, "", false,
       "The challenge of 2026-12-15 is closed"},
      {"tomorrow's", tomorrow, 150, kDayStart + 3600, "", false, "has not begun yet"},
      {"not ended", today, 40, kDayStart + 3600, "", false, "has not reached the end of its challenge yet"},
      {"another length", shorter, 150, kDayStart + 3600, "", false, "the challenge's length (90 seconds"},
      {"another nickname", today, 150, kDayStart + 3600, "Somebody", false, "under another nickname"},
  };
  std::uint32_t seed = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case has its own seed and nickname (P100, P101, ...), so no game meets an entry left
    // by an earlier case's player. The name is built before the call below advances the seed.
    const std::string nickname = std::string("P") + std::to_string(seed);
    const ReplayResult r = PlayChallenge(c.start, nickname, seed++, c.playSeconds);
    const ChallengeEntry e =
        EnterChallenge(store(), kConfig, r, c.submittedAs.empty() ? nickname : c.submittedAs, c.now);
    EXPECT_EQ(e.counted, c.counts);
    EXPECT_NE(e.message.find(c.message), std::string::npos) << e.message;
    EXPECT_EQ(e.date, c.start.date);
    if (c.counts) {
      ASSERT_NE(r.challengeWorld, nullptr);
      EXPECT_TRUE(e.kept);
      EXPECT_EQ(e.score, GetScore(*r.challengeWorld));
      const auto board = store().ChallengeBoardOf(c.start.date, 0, 10);
      // Holds because just one case counts per date: today's game, and yesterday's within the
      // grace.
      ASSERT_EQ(board.rows.size(), 1u);
      EXPECT_EQ(board.players, 1);
      const ChallengeBoardRow& row = board.rows[0];
      EXPECT_EQ(row.nickname, nickname);
      EXPECT_EQ(row.score, GetScore(*r.challengeWorld));
      EXPECT_EQ(row.rank, GetRank(*r.challengeWorld) + 1);
      EXPECT_EQ(row.cash, r.challengeWorld->cash);
      EXPECT_EQ(row.debt, r.challengeWorld->debt);
      EXPECT_EQ(row.time, c.now * 1000);
      EXPECT_EQ(row.position, 1);
    }
  }
  // Only the two games that counted are on any board.
  EXPECT_EQ(store().ChallengeBoardOf(kDate, 0, 10).players, 1);
  EXPECT_EQ(store().ChallengeBoardOf(kDate - 1, 0, 10).players, 1);
  EXPECT_EQ(store().ChallengeBoardOf(kDate + 1, 0, 10).players, 0);
}

TEST_P(StoreConformance, AChallengeCountsTheWorldAtTheEndOfItsDayWhateverCameAfter) {
  const challenge::Start today = ChallengeOf(store(), kConfig, kDate);
  // Bots play well past the end; some seed's game changes its score afterwards.
  for (std::uint32_t seed = 200; seed < 210; ++seed) {
    const std::string nickname = "Late" + std::to_string(seed);
    // 400 seconds of play against a challenge of 90, so that challengeWorld (the end of the
    // challenge) and world (the last state) have time to drift apart.
    const ReplayResult r = PlayChallenge(today, nickname, seed, 400);
    ASSERT_NE(r.challengeWorld, nullptr);
    const long long atEnd = GetScore(*r.challengeWorld), atLast = GetScore(*r.world);
    // Equal scores could not show which world was counted, so such a game is skipped before it is
    // entered; the board then holds just the one game that tells them apart.
    if (atEnd == atLast) continue;
    const ChallengeEntry e = EnterChallenge(store(), kConfig, r, nickname, kDayStart + 100);
    ASSERT_TRUE(e.counted) << e.message;
    EXPECT_EQ(e.score, atEnd);
    EXPECT_EQ(Board(store(), kDate), (std::vector<std::pair<std::string, long long>>{{nickname, atEnd}}));
    return;
  }
  // Reached when all ten seeds were skipped: the test then fails rather than pass without having
  // compared anything.
  FAIL() << "no bot game changed its score after the end of the challenge";
}

TEST_P(StoreConformance, APlayerKeepsTheirBestGameOfTheDayAndTiesKeepTheEarlier) {
  const challenge::Start today = ChallengeOf(store(), kConfig, kDate);
  // Games of one player with different scores at the end of the challenge.
  std::vector<ReplayResult> games;
  // Up to 20 seeds are tried until two games differ in score; a game that ties with the first is
  // dropped, since replacing an entry takes a strictly better one.
  for (std::uint32_t seed = 300; seed < 320 && games.size() < 2; ++seed) {
    ReplayResult r = PlayChallenge(today, "Keen", seed, 150);
    ASSERT_NE(r.challengeWorld, nullptr);
    if (games.empty() || GetScore(*games[0].challengeWorld) != GetScore(*r.challengeWorld))
      games.push_back(std::move(r));
  }
  ASSERT_EQ(games.size(), 2u) << "the bots' games all ended with one score";
  // From here on games[0] is the worse game and games[1] the better, which the order of the
  // entries below relies on.
  if (GetScore(*games[0].challengeWorld) > GetScore(*games[1].challengeWorld)) std::swap(games[0], games[1]);
  const long long high = GetScore(*games[1].challengeWorld);
  // Another player in between the two, so that positions move.
  const ReplayResult rival = PlayChallenge(today, "Rival", 400, 150);

  const long long t = kDayStart + 1000;
  ChallengeEntry e = EnterChallenge(store(), kConfig, games[0], "Keen", t);
  EXPECT_TRUE(e.counted && e.kept) << e.message;
  e = EnterChallenge(store(), kConfig, rival, "Rival", t + 1);
  EXPECT_TRUE(e.counted && e.kept) << e.message;
  EXPECT_EQ(e.players, 2);

  // The better game replaces the first.
  e = EnterChallenge(store(), kConfig, games[1], "Keen", t + 2);
  EXPECT_TRUE(e.counted && e.kept) << e.message;
  EXPECT_EQ(e.score, high);
  EXPECT_EQ(e.players, 2);
  auto board = store().ChallengeBoardOf(kDate, 0, 10);
  ASSERT_EQ(board.rows.size(), 2u);
  const auto keen =
      std::find_if(board.rows.begin(), board.rows.end(), [](const auto& r) { return r.nickname == "Keen"; });
  ASSERT_NE(keen, board.rows.end());
  EXPECT_EQ(keen->score, high);
  EXPECT_EQ(keen->time, (t + 2) * 1000);
  EXPECT_EQ(keen->position, e.position);

  // A worse game, and the same game again (a tie), leave the entry as it was.
  for (const ReplayResult* r : {&games[0], &games[1]}) {
    // `counted` says the game was valid for the board, `kept` that it became the player's entry.
    // Comparing whole rows below also catches a tie that only moved the time on from t + 2 to t +
    // 3.
    e = EnterChallenge(store(), kConfig, *r, "Keen", t + 3);
    EXPECT_TRUE(e.counted) << e.message;
    EXPECT_FALSE(e.kept);
    EXPECT_NE(e.message.find("stays on its board"), std::string::npos) << e.message;
    EXPECT_EQ(store().ChallengeBoardOf(kDate, 0, 10).rows, board.rows);
  }
  EXPECT_EQ(store().ChallengeBoardOf(kDate, 0, 10).players, 2);

  // The board's order and the player's history agree.
  const auto history = store().ChallengeHistory("Keen", 10);
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0], *keen);
}

TEST_P(StoreConformance, ChallengeBoardsAreOrderedAndPagedAndHistoriesNewestFirst) {
  // Entries put straight into the store (as the benchmark fills a board).
  const auto put = [&](int date, const std::string& nick, long long score, long long time) {
    // These entries skip EnterChallenge and its checks; rank and trades are filler, while score,
    // time and nickname are what the order is tested on.
    return store().PutChallengeEntry(
        {.date = date, .nickname = nick, .score = score, .rank = 2, .cash = score, .totalTrades = 3, .time = time});
  };
  put(kDate, "Cid", 500, 30);
  put(kDate, "Bob", 900, 20);
  put(kDate, "Ann", 500, 10);
  put(kDate, "ann", 500, 10);  // bytewise after "Ann"
  // Cid rises from 500 to 950 and so passes Bob's 900. The old row is replaced, not added to,
  // which is why the board still has 4 players.
  const ChallengePut moved = put(kDate, "Cid", 950, 40);
  EXPECT_TRUE(moved.kept);
  EXPECT_EQ(moved.position, 1);
  EXPECT_EQ(moved.players, 4);
  // Ann is alone on the first of these boards and second to Zed's 800 on the other. kDate - 2 is
  // left out, so the history has to step over a day without a game.
  put(kDate - 3, "Ann", 100, 5);
  put(kDate - 1, "Ann", 700, 5);
  put(kDate - 1, "Zed", 800, 6);

  std::vector<std::pair<std::string, long long>> expected = {{"Cid", 950}, {"Bob", 900}, {"Ann", 500}, {"ann", 500}};
  EXPECT_EQ(Board(store(), kDate), expected);
  // Skip 2 rows, take 1: the position is counted over the whole board, so the single row says 3,
  // and `players` still counts all 4.
  const auto page = store().ChallengeBoardOf(kDate, 2, 1);
  ASSERT_EQ(page.rows.size(), 1u);
  EXPECT_EQ(page.rows[0].nickname, "Ann");
  EXPECT_EQ(page.rows[0].position, 3);
  EXPECT_EQ(page.players, 4);
  EXPECT_TRUE(store().ChallengeBoardOf(kDate, 4, 10).rows.empty());

  const auto history = store().ChallengeHistory("Ann", 10);
  // Three entries, not four: "ann" is another player, as nicknames are told apart by case.
  ASSERT_EQ(history.size(), 3u);
  EXPECT_EQ(history[0].date, kDate);
  EXPECT_EQ(history[0].position, 3);
  EXPECT_EQ(history[1].date, kDate - 1);
  EXPECT_EQ(history[1].position, 2);
  EXPECT_EQ(history[2].date, kDate - 3);
  EXPECT_EQ(history[2].position, 1);
  EXPECT_EQ(store().ChallengeHistory("Ann", 1).size(), 1u);
  EXPECT_TRUE(store().ChallengeHistory("nobody", 10).empty());
}

}  // namespace

}  // namespace tarnwick::server::testing

/*
 * Runs one set of checks against a Store through its public calls, so that each store put under
 * the fixture must answer in the same way. A test fills the store with submissions and reads them
 * back by ranking page, nickname prefix and player; times are passed in as arguments, so the
 * results do not hang on a clock. The order expected throughout is higher score, then earlier
 * time, then nickname by bytes. Small cases spell out the expected answer, while the larger ones
 * build their own sorted list and compare positions with it. The rest covers key ownership,
 * attempts per minute, reopening and parallel writers.
 */
#include "store_conformance.h"

#include <algorithm>
#include <atomic>
#include <random>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

namespace tarnwick::server::testing {

namespace {

// Two different owners. Tests that need no second owner put all their players under the first, as
// one key may hold several nicknames.
const std::string kHashA(64, 'a');
const std::string kHashB(64, 'b');
constexpr long long kT0 = 1'700'000'000'000;  // a time in ms
// A limit of zero switches the limit off. The larger tests send hundreds of submissions from one
// address within the same minute and would be refused without it.
constexpr long long kNoLimit = 0;

// Submits with one default owner and address, so a test names them only where they matter. No net
// worth goes with it; tests that need one call Submit directly.
SubmitResult Put(Store& st, const std::string& nick, long long score, long long time,
                 const std::string& hash = kHashA, const std::string& address = "10.0.0.1") {
  return st.Submit(MakeSubmission(nick, score), hash, address, time, kNoLimit);
}

std::vector<std::string> Names(const std::vector<RankingRow>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.nickname);
  return out;
}

TEST_P(StoreConformance, EmptyDatabase) {
  EXPECT_EQ(store().SchemaVersion(), kSchemaVersion);
  EXPECT_NO_THROW(store().Ping());
  EXPECT_EQ(store().PlayerCount(), 0);
  EXPECT_TRUE(store().Top(0, 50).empty());
  EXPECT_TRUE(store().Search("a", 0, 50).empty());
  EXPECT_FALSE(store().Player("nobody", 10).has_value());
}

TEST_P(StoreConformance, SubmitAnswersPositionAndPlayerCount) {
  // An answer describes the ranking at the moment of its own submission. Ann is told 1 of 1, Bob
  // then overtakes her with 1 of 2, and Cid lands between them with 2 of 3.
  const SubmitResult a = Put(store(), "Ann", 1200, kT0);
  EXPECT_EQ(a.status, SubmitStatus::Accepted);
  EXPECT_EQ(a.position, 1);
  EXPECT_EQ(a.players, 1);
  const SubmitResult b = Put(store(), "Bob", 5000, kT0 + 1);
  EXPECT_EQ(b.position, 1);
  EXPECT_EQ(b.players, 2);
  const SubmitResult c = Put(store(), "Cid", 3000, kT0 + 2);
  EXPECT_EQ(c.position, 2);
  EXPECT_EQ(c.players, 3);

  const auto rows = store().Top(0, 50);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(Names(rows), (std::vector<std::string>{"Bob", "Cid", "Ann"}));
  // Built again from the same arguments to learn which rank, trades and efficiency the stored row
  // should repeat.
  const protocol::Submission bob = MakeSubmission("Bob", 5000);
  EXPECT_EQ(rows[0].position, 1);
  EXPECT_EQ(rows[0].score, 5000);
  EXPECT_EQ(rows[0].rank, bob.rank);
  EXPECT_EQ(rows[0].totalTrades, bob.totalTrades);
  EXPECT_EQ(rows[0].efficiency, bob.efficiency);
  EXPECT_EQ(rows[0].bestTime, kT0 + 1);
  EXPECT_EQ(rows[0].lastTime, kT0 + 1);
  EXPECT_EQ(rows[0].submissions, 1);
  EXPECT_EQ(rows[2].position, 3);
  EXPECT_EQ(store().PlayerCount(), 3);
}

TEST_P(StoreConformance, TiesGoToTheEarliestThenByNickname) {
  Put(store(), "Xan", 4000, kT0 + 10);
  Put(store(), "Wes", 4000, kT0 + 20);
  Put(store(), "Vic", 4000, kT0 + 10);
  Put(store(), "vic", 4000, kT0 + 10);  // bytewise: upper case first
  // Three share the time kT0 + 10 and are ordered by bytes: V is 0x56, X is 0x58 and v is 0x76.
  // Wes comes last although his name sorts before Xan, because time is compared before the
  // nickname.
  EXPECT_EQ(Names(store().Top(0, 10)), (std::vector<std::string>{"Vic", "Xan", "vic", "Wes"}));
  // A history limit of zero still returns the player's row, with the position worked out.
  EXPECT_EQ(store().Player("vic", 0)->row.position, 3);
  EXPECT_EQ(store().Player("Wes", 0)->row.position, 4);
  // A later equal score does not move a player back, a higher one moves them up.
  Put(store(), "Xan", 4000, kT0 + 30);
  // The equal score must not replace the time of the best one. If Xan took on kT0 + 30, he would
  // fall behind Wes to position 4.
  EXPECT_EQ(store().Player("Xan", 0)->row.position, 2);
  const SubmitResult up = Put(store(), "Wes", 4001, kT0 + 40);
  EXPECT_EQ(up.position, 1);
  // Six submissions but four players, since a repeated nickname adds nobody.
  EXPECT_EQ(up.players, 4);
}

TEST_P(StoreConformance, BestScoreStaysAndEverySubmissionIsKept) {
  // The third argument is the game's day, which is read back below as bestDay. The older version
  // shows that each history entry keeps the version it was sent with.
  protocol::Submission first = MakeSubmission("Dee", 5000, 3);
  first.version = "1.0.02";
  store().Submit(first, kHashA, "10.0.0.1", kT0, kNoLimit, VerifiedGame{.netWorth = "0,1000;10800,5000"});
  Put(store(), "Dee", 3000, kT0 + 100);
  const protocol::Submission third = MakeSubmission("Dee", 4500, 9);
  store().Submit(third, kHashA, "10.0.0.1", kT0 + 200, kNoLimit, VerifiedGame{.netWorth = "0,1000;32400,4500"});

  const auto page = store().Player("Dee", 10);
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->row.score, 5000);
  // The best game's day and net worth stay with the best score.
  EXPECT_EQ(page->bestDay, 3);
  // The last submission came later and brought a net worth of its own, but with 4500 points
  // against 5000 it must not replace the one shown.
  EXPECT_EQ(page->bestNetWorth, "0,1000;10800,5000");
  EXPECT_EQ(page->row.bestTime, kT0);
  EXPECT_EQ(page->row.lastTime, kT0 + 200);
  EXPECT_EQ(page->row.submissions, 3);
  ASSERT_EQ(page->history.size(), 3u);
  EXPECT_EQ(page->history[0].time, kT0 + 200);
  EXPECT_EQ(page->history[2].time, kT0);
  // The whole submission is compared, so a field lost or altered in storage fails here. Only the
  // key is cleared first.
  protocol::Submission expected = third;
  expected.key.clear();  // never stored
  EXPECT_EQ(page->history[0].submission, expected);
  EXPECT_EQ(page->history[2].submission.version, "1.0.02");
  EXPECT_EQ(page->history[1].submission.score, 3000);
  // The history limit keeps the newest.
  const auto one = store().Player("Dee", 1);
  ASSERT_EQ(one->history.size(), 1u);
  EXPECT_EQ(one->history[0].time, kT0 + 200);
  // A better game brings its own.
  store().Submit(MakeSubmission("Dee", 7000, 12), kHashA, "10.0.0.1", kT0 + 300, kNoLimit,
                 VerifiedGame{.netWorth = "0,1000;43200,7000"});
  const auto better = store().Player("Dee", 1);
  EXPECT_EQ(better->bestDay, 12);
  EXPECT_EQ(better->bestNetWorth, "0,1000;43200,7000");
}

TEST_P(StoreConformance, NicknameBelongsToTheFirstKey) {
  Put(store(), "Eve", 2000, kT0, kHashA);
  // The higher score does not help: ownership is decided before the score counts, and the refused
  // attempt leaves both the best score and the history alone.
  const SubmitResult other = Put(store(), "Eve", 9000, kT0 + 1, kHashB);
  EXPECT_EQ(other.status, SubmitStatus::NicknameTaken);
  const auto page = store().Player("Eve", 10);
  EXPECT_EQ(page->row.score, 2000);
  EXPECT_EQ(page->history.size(), 1u);
  EXPECT_EQ(store().PlayerCount(), 1);
  // Nicknames differ by case: "eve" is another player.
  EXPECT_EQ(Put(store(), "eve", 100, kT0 + 2, kHashB).status, SubmitStatus::Accepted);
  EXPECT_EQ(Put(store(), "Eve", 2500, kT0 + 3, kHashA).status, SubmitStatus::Accepted);
}

TEST_P(StoreConformance, RateLimitCountsAttemptsPerAddressAndMinute) {
  // Rounds kT0 up to the next whole minute, 1,700,000,040,000. From there + 59,999 is the last
  // millisecond of the same minute and + 60,000 the first of the next.
  const long long minute = (kT0 / 60000 + 1) * 60000;  // the start of a minute
  EXPECT_EQ(store().NoteAttempt("10.0.0.9", minute), 1);
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(store().Submit(MakeSubmission("Fay", 100 + i), kHashA, "10.0.0.9", minute + i, 3).status,
              SubmitStatus::Accepted);
  // The fourth attempt of this minute: one noted directly, two accepted, and this one over the
  // limit of 3.
  EXPECT_EQ(store().Submit(MakeSubmission("Fay", 900), kHashA, "10.0.0.9", minute + 59'999, 3).status,
            SubmitStatus::RateLimited);
  // Returns 5, so the refused submission was counted although it was not kept.
  EXPECT_EQ(store().NoteAttempt("10.0.0.9", minute + 10), 5);
  // Nothing of the refused submission was kept.
  EXPECT_EQ(store().Player("Fay", 10)->history.size(), 2u);
  // Another address, and the next minute, start afresh.
  EXPECT_EQ(store().Submit(MakeSubmission("Gus", 100), kHashA, "10.0.0.10", minute + 1, 3).status,
            SubmitStatus::Accepted);
  EXPECT_EQ(store().Submit(MakeSubmission("Fay", 900), kHashA, "10.0.0.9", minute + 60'000, 3).status,
            SubmitStatus::Accepted);
  // A refused key still counts as an attempt.
  EXPECT_EQ(store().Submit(MakeSubmission("Fay", 900), kHashB, "10.0.0.11", minute, 1).status,
            SubmitStatus::NicknameTaken);
  EXPECT_EQ(store().NoteAttempt("10.0.0.11", minute), 2);
}

// Positions, pages and player counts against a plain sort by the ranking's
// rule in C++ (RankedBefore, ranking.h), over scores on both sides of every
// bucket boundary of every level of kBucketLevels and clustered into ties:
// a store whose SQL strays from the rule or from the levels fails here.
TEST_P(StoreConformance, PositionsAndPagesAgreeWithASortedList) {
  // The fixed seed repeats the same data on each run, and the standard defines this generator's
  // numbers exactly. Ranges are cut with % because the library's distributions may differ between
  // implementations.
  std::mt19937 random(12345);
  struct Entry {
    long long score, time;
    std::string nickname;
  };
  std::vector<Entry> best;
  // The ends of the range, 0 and 2147483647, are put in by hand, since the edges computed below
  // need not reach them.
  std::vector<long long> scores = {0, 1, 2147483647};
  for (std::size_t i = 0; i < kBucketLevelCount; ++i) {
    // The first and last scores of a bucket of this level, and of its
    // parent's, and the scores beside them.
    const int shift = kBucketLevels[i];
    // The last level has no parent and uses its own shift again, which also keeps the index inside
    // the array.
    const int parent = i + 1 < kBucketLevelCount ? kBucketLevels[i + 1] : shift;
    for (const long long edge : {1LL << shift, 3LL << shift, 1LL << parent, 5LL << parent})
      for (const long long s : {edge - 1, edge, edge + 1})
        if (s >= 0 && s <= 2147483647) scores.push_back(s);
  }
  for (int i = 0; i < 320; ++i) {
    long long score;
    // Each of the four kinds gets 80 of the 320 rounds. For the edges i / 4 runs from 0 to 79, so
    // the list of edges may hold at most 80 scores; the assertion after the loop checks that.
    switch (i % 4) {
      case 0: score = scores[(i / 4) % scores.size()]; break;  // every edge at least once
      case 1: score = 1200 + random() % 50; break;  // ties near the start score
      case 2: score = random() % 2147483648LL; break;
      default: score = random() % 100000; break;
    }
    // The loop number at the end makes each nickname unique, so each round adds one player. The
    // random part in front keeps the order of names apart from the order of insertion.
    const std::string nick = "p" + std::to_string(random() % 1000) + "_" + std::to_string(i);
    const long long time = kT0 + static_cast<long long>(random() % 20);  // many equal times
    const SubmitResult r = Put(store(), nick, score, time);
    ASSERT_EQ(r.status, SubmitStatus::Accepted);
    best.push_back({score, time, nick});
    // A second, lower or higher submission for some players.
    if (i % 5 == 0) {
      // Rounds ending in 0 send half the score, those ending in 5 send 70 more, capped at
      // 2147483647. The expected list changes only for a strictly higher score, and then takes the
      // new time as well.
      const long long again = (i % 10 == 0) ? score / 2 : std::min(2147483647LL, score + 70);
      Put(store(), nick, again, time + 30);
      if (again > score) best.back() = {again, time + 30, nick};
    }
  }
  // Uses the ranking's own comparison, so the expected order and the rule cannot drift apart.
  auto order = [](const Entry& a, const Entry& b) {
    return RankedBefore({a.score, a.time, a.nickname}, {b.score, b.time, b.nickname});
  };
  std::sort(best.begin(), best.end(), order);
  EXPECT_EQ(store().PlayerCount(), static_cast<long long>(best.size()));

  ASSERT_GE(80u, scores.size());
  // Includes the last row alone at 319, the first offset past the end at 320, and one far beyond
  // it.
  for (long long offset : {0LL, 1LL, 7LL, 50LL, 99LL, 200LL, 319LL, 320LL, 500LL}) {
    const auto rows = store().Top(offset, 50);
    // The offset is compared first because the subtraction is unsigned and would wrap past the
    // end. At offset 319 it gives min(50, 1), a single row.
    const std::size_t expected =
        offset >= static_cast<long long>(best.size()) ? 0 : std::min<std::size_t>(50, best.size() - offset);
    ASSERT_EQ(rows.size(), expected) << "offset " << offset;
    for (std::size_t k = 0; k < rows.size(); ++k) {
      EXPECT_EQ(rows[k].nickname, best[offset + k].nickname) << "offset " << offset << " row " << k;
      EXPECT_EQ(rows[k].position, offset + static_cast<long long>(k) + 1);
    }
  }
  // A position asked for by nickname must agree with the place in the same list that the pages
  // were checked against, here for each of the players.
  for (std::size_t k = 0; k < best.size(); ++k) {
    const auto page = store().Player(best[k].nickname, 0);
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->row.position, static_cast<long long>(k) + 1) << best[k].nickname;
  }
}

// More players on one score than a position reads of the order index
// (kTiesScanned): the ties of those further down come from the score's
// bucket less the ties after them, and must still follow the rule.
TEST_P(StoreConformance, ACrowdOnOneScoreKeepsItsOrder) {
  // Sixty more than the number of ties read directly, so the crowd is large enough to need both
  // ways of finding a position.
  const int crowd = static_cast<int>(kTiesScanned) + 60;
  Put(store(), "above", 5000, kT0);
  Put(store(), "below", 100, kT0);
  std::vector<std::pair<long long, std::string>> order;  // (time, nickname) of the crowd, sorted
  for (int i = 0; i < crowd; ++i) {
    // Scatters the numbers so that names do not arrive in order. As 37 is prime, each number comes
    // up once unless the crowd is a multiple of 37; a repeated name would then show in the player
    // count below.
    const std::string nick = "c" + std::to_string((i * 37) % crowd);
    const long long time = kT0 + i / 3;  // three at a time: nicknames decide
    const SubmitResult r = Put(store(), nick, 1200, time);
    ASSERT_EQ(r.status, SubmitStatus::Accepted);
    order.emplace_back(time, nick);
    // Sorted again in each round because the answer gives the position among those present so far,
    // and a later arrival with the same time may belong before an earlier one.
    std::sort(order.begin(), order.end());
    // The index counts from zero, so one is added for that and one for "above". The first of the
    // crowd has index 0 and position 2.
    const long long expected = std::find(order.begin(), order.end(), std::pair{time, nick}) - order.begin() + 2;
    ASSERT_EQ(r.position, expected) << nick;  // "above" comes first
  }
  ASSERT_EQ(store().PlayerCount(), crowd + 2);
  for (std::size_t k = 0; k < order.size(); ++k) {
    const auto page = store().Player(order[k].second, 0);
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->row.position, static_cast<long long>(k) + 2) << order[k].second;
  }
  EXPECT_EQ(store().Player("below", 0)->row.position, crowd + 2);
  // One of the crowd climbs out of it and another falls behind the rest.
  EXPECT_EQ(Put(store(), order.back().second, 1201, kT0 + 999).position, 2);
  const SubmitResult late = Put(store(), "late", 1200, kT0 + 999);
  // Ahead of the newcomer are "above", the climber and the crowd - 1 who stayed, which makes crowd
  // + 1 players.
  EXPECT_EQ(late.position, crowd + 2);
}

TEST_P(StoreConformance, SearchFindsNicknamePrefixesIgnoringCase) {
  Put(store(), "Anna", 300, kT0);
  Put(store(), "annabel", 900, kT0);
  Put(store(), "ANNE", 100, kT0);
  Put(store(), "Bo", 5000, kT0);
  Put(store(), "a_b", 10, kT0);
  Put(store(), "axb", 10, kT0);
  Put(store(), "a%", 10, kT0);
  Put(store(), "\xc3\xa9mile", 10, kT0);  // émile

  const auto rows = store().Search("aNn", 0, 10);
  // Search results are ordered by nickname without regard to case, not by position: Anna comes
  // before annabel, who has the better score.
  EXPECT_EQ(Names(rows), (std::vector<std::string>{"Anna", "annabel", "ANNE"}));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].position, 3);  // Bo, annabel, Anna
  EXPECT_EQ(rows[1].position, 2);
  // Offset and limit count within the matches, so skipping Anna leaves annabel.
  EXPECT_EQ(Names(store().Search("ann", 1, 1)), (std::vector<std::string>{"annabel"}));
  // Wildcards of SQL patterns are plain characters.
  EXPECT_EQ(Names(store().Search("a_", 0, 10)), (std::vector<std::string>{"a_b"}));
  EXPECT_EQ(Names(store().Search("a%", 0, 10)), (std::vector<std::string>{"a%"}));
  EXPECT_EQ(Names(store().Search("\xc3\xa9", 0, 10)), (std::vector<std::string>{"\xc3\xa9mile"}));
  // An empty prefix finds nobody, not everybody. A prefix that is not valid UTF-8, further down,
  // gives an empty result as well and not an error.
  EXPECT_TRUE(store().Search("", 0, 10).empty());
  EXPECT_TRUE(store().Search("zz", 0, 10).empty());
  EXPECT_TRUE(store().Search("\xff", 0, 10).empty());
}

TEST_P(StoreConformance, HostileTextsAreKeptByteForByte) {
  // SQL text, quotes, the reversing character U+202E and a nickname of 255 bytes. The literal
  // before "evil" is split because "e" would be read as a hex digit.
  const std::string names[] = {"Robert'); DROP TABLE players;--", "O'Brien & Sons", "x' OR '1'='1",
                               "\xe2\x80\xae" "evil", std::string(255, 'n')};
  long long t = kT0;
  for (const std::string& n : names) ASSERT_EQ(Put(store(), n, 500, ++t).status, SubmitStatus::Accepted);
  EXPECT_EQ(store().PlayerCount(), 5);
  for (const std::string& n : names) {
    const auto page = store().Player(n, 5);
    ASSERT_TRUE(page.has_value()) << n;
    EXPECT_EQ(page->row.nickname, n);
    EXPECT_EQ(page->history.at(0).submission.nickname, n);
  }
  // The nickname must match as a whole: "O'Brien" is a prefix of a stored one and still finds no
  // player.
  EXPECT_FALSE(store().Player("O'Brien", 5).has_value());
}

TEST_P(StoreConformance, APlayersPageHoldsTheirHistoryAndDailyChallengesEachInItsOrder) {
  Put(store(), "Ann", 500, kT0);
  Put(store(), "Ann", 300, kT0 + 1);
  Put(store(), "Ann", 700, kT0 + 2);
  Put(store(), "Bob", 600, kT0 + 3, kHashB);
  Put(store(), "Cy", 100, kT0 + 4);
  constexpr int kDay = 20803;
  const auto put = [&](int date, const std::string& nick, long long score, long long time) {
    store().PutChallengeEntry({.date = date, .nickname = nick, .score = score, .rank = 2, .cash = score,
                               .totalTrades = 3, .time = time});
  };
  // Ann's entries go in out of date order, so a newest-first answer cannot come from the order of
  // insertion.
  put(kDay - 3, "Ann", 100, 5);
  put(kDay, "Ann", 400, 7);
  put(kDay, "Bob", 900, 8);
  put(kDay - 1, "Ann", 800, 6);
  put(kDay - 2, "ann", 50, 6);   // another player
  put(kDay - 5, "Dee", 70, 9);   // on a board only, never ranked

  struct Case {
    std::string nickname;
    long long historyLimit, challengeLimit;
    std::vector<long long> scores;  // of the history, newest first
    std::vector<int> dates;         // of the challenges, newest first
  };
  // The two limits vary separately, so that a small or zero limit on one list is seen to leave the
  // other alone. Cy has no challenges and must still get a page.
  const Case cases[] = {
      {.nickname = "Ann", .historyLimit = 10, .challengeLimit = 10, .scores = {700, 300, 500},
       .dates = {kDay, kDay - 1, kDay - 3}},
      {.nickname = "Ann", .historyLimit = 2, .challengeLimit = 1, .scores = {700, 300}, .dates = {kDay}},
      {.nickname = "Ann", .historyLimit = 0, .challengeLimit = 2, .scores = {}, .dates = {kDay, kDay - 1}},
      {.nickname = "Ann", .historyLimit = 1, .challengeLimit = 0, .scores = {700}, .dates = {}},
      {.nickname = "Bob", .historyLimit = 5, .challengeLimit = 5, .scores = {600}, .dates = {kDay}},
      {.nickname = "Cy", .historyLimit = 5, .challengeLimit = 5, .scores = {100}, .dates = {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nickname + " " + std::to_string(c.historyLimit) + " " + std::to_string(c.challengeLimit));
    const auto page = store().Player(c.nickname, c.historyLimit, c.challengeLimit);
    ASSERT_TRUE(page.has_value());
    std::vector<long long> scores;
    for (const HistoryEntry& e : page->history) scores.push_back(e.submission.score);
    EXPECT_EQ(scores, c.scores);
    std::vector<int> dates;
    for (const ChallengeBoardRow& r : page->challenges) dates.push_back(r.date);
    EXPECT_EQ(dates, c.dates);
    // The same rows, positions included, as the challenge history gives them.
    if (c.challengeLimit > 0) {
      EXPECT_EQ(page->challenges, store().ChallengeHistory(c.nickname, c.challengeLimit));
    }
    // Ann, Bob and Cy are in the ranking. The names that appear on a challenge board alone are not
    // counted.
    EXPECT_EQ(page->players, 3);
  }
  EXPECT_EQ(store().Player("Ann", 10, 10)->challenges[0].position, 2);  // behind Bob's 900 that day
  EXPECT_FALSE(store().Player("Dee", 10, 10).has_value());
}

TEST_P(StoreConformance, ReopeningKeepsEverything) {
  Put(store(), "Hal", 7000, kT0, kHashA, "10.1.1.1");
  Put(store(), "Ida", 8000, kT0 + 1, kHashB, "10.1.1.1");
  Put(store(), "Hal", 6000, kT0 + 2, kHashA, "10.1.1.1");
  // Taken before the store is reopened, so the later comparison covers whole rows, with their
  // positions and times.
  const auto before = store().Top(0, 10);
  const auto hal = store().Player("Hal", 10);
  Reopen();
  EXPECT_EQ(store().SchemaVersion(), kSchemaVersion);
  EXPECT_EQ(store().Top(0, 10), before);
  const auto again = store().Player("Hal", 10);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->row, hal->row);
  EXPECT_EQ(again->history.size(), 2u);
  // The owner of a nickname must survive as well. A store that forgot it would let the second key
  // take Hal over.
  EXPECT_EQ(Put(store(), "Hal", 1, kT0 + 3, kHashB, "10.1.1.1").status, SubmitStatus::NicknameTaken);
  EXPECT_EQ(store().NoteAttempt("10.1.1.1", kT0 + 4), 5);  // three before, the refusal, this one
}

TEST_P(StoreConformance, ConcurrentSubmissionsAreAllKept) {
  constexpr int kThreads = 4, kEach = 40;
  // Threads report through this counter, and StoreError is caught inside them, because an
  // exception leaving a thread would end the whole test program.
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      try {
        for (int i = 0; i < kEach; ++i) {
          // Half the submissions go to shared players, half to own ones.
          const std::string nick = (i % 2) ? "shared" + std::to_string(i % 6) : "t" + std::to_string(t) + "_" +
                                                                                    std::to_string(i);
          // All threads use the same key. Otherwise the shared nicknames would belong to whichever
          // thread came first and the others would be refused.
          const SubmitResult r = Put(store(), nick, 1000 + t * 100 + i, kT0 + i, kHashA);
          // Position and player count must describe the same moment: with other threads adding
          // players, a position above the count would mean they were read apart.
          if (r.status != SubmitStatus::Accepted || r.position < 1 || r.position > r.players) ++failures;
        }
      } catch (const StoreError&) {
        ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  // Even rounds give each thread 20 players of its own, 80 in all. Odd rounds reach only the
  // remainders 1, 3 and 5 of six, so the total is 83.
  const long long players = kThreads * (kEach / 2) + 3;  // shared1, shared3, shared5
  EXPECT_EQ(store().PlayerCount(), players);
  long long kept = 0;
  const auto rows = store().Top(0, 1000);
  ASSERT_EQ(static_cast<long long>(rows.size()), players);
  for (const auto& r : rows) kept += r.submissions;
  // The players' counters must add up to 160. Two threads updating the same shared player at once
  // must not lose a submission.
  EXPECT_EQ(kept, kThreads * kEach);
  for (std::size_t k = 1; k < rows.size(); ++k) EXPECT_GE(rows[k - 1].score, rows[k].score);
}

}  // namespace
}  // namespace tarnwick::server::testing

// The PostgreSQL back end against a real, throwaway PostgreSQL (started by
// tests/server/pg_cluster.sh; ctest passes its address in
// TARNWICK_TEST_PG_URL): the conformance suite, the first schema's
// migration, what is refused, and several stores (as several servers would
// have) working on one database at once.
#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pgstore.h"
#include "store_conformance.h"

namespace tarnwick::server::testing {
namespace {

// The cluster's database, or "" when the tests run without one.
std::string BaseUrl() {
  const char* url = std::getenv("TARNWICK_TEST_PG_URL");
  return url ? url : "";
}

// Runs fixed SQL on the database (test set-up only).
void Exec(const std::string& url, const std::string& sql) {
  PGconn* c = PQconnectdb(url.c_str());
  ASSERT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
  PGresult* r = PQexec(c, sql.c_str());
  const ExecStatusType status = PQresultStatus(r);
  const std::string message = PQresultErrorMessage(r);
  PQclear(r);
  PQfinish(c);
  ASSERT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) << message;
}

// A new, empty schema of the cluster's database and the address that makes
// it the one the store works in: each test gets a database of its own
// without the cost of CREATE DATABASE.
std::string FreshSchemaUrl() {
  static std::atomic<int> serial{0};
  const std::string base = BaseUrl();
  if (base.empty()) return "postgresql:///tarnwick-test-needs-TARNWICK_TEST_PG_URL";
  const std::string schema = "t" + std::to_string(::getpid()) + "_" + std::to_string(++serial);
  Exec(base, "CREATE SCHEMA " + schema);
  const char separator = base.find('?') == std::string::npos ? '?' : '&';
  return base + separator + "options=-c%20search_path%3D" + schema;
}

// Without a cluster there is nothing to test against; ctest always has one.
class NeedsCluster : public ::testing::Environment {
 public:
  void SetUp() override {
    if (BaseUrl().empty()) GTEST_SKIP() << "TARNWICK_TEST_PG_URL is not set (ctest starts a cluster and sets it)";
  }
};
const auto* const kNeedsCluster = ::testing::AddGlobalTestEnvironment(new NeedsCluster);

INSTANTIATE_TEST_SUITE_P(PostgreSQL, StoreConformance,
                         ::testing::Values(StoreBackend{"PostgreSQL", FreshSchemaUrl}),
                         [](const auto& p) { return p.param.name; });

std::vector<std::string> Names(const std::vector<RankingRow>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.nickname);
  return out;
}

TEST(PgStore, MigratesTheFirstSchema) {
  const std::string url = FreshSchemaUrl();
  Exec(url, kPgSchemaV1);
  const std::string hash(64, 'c');
  Exec(url,
       "INSERT INTO players(nickname, key_hash, best_score, best_time, last_time) VALUES"
       "('Old Timer', '" + hash + "', 20000, 1000, 3000),"
       "('Newbie', '" + hash + "', 1200, 2000, 2000),"
       "('Peer', '" + hash + "', 20000, 500, 500);"
       "INSERT INTO submissions(player_id, time, score, rank, total_trades, items_sold, trades_with_profit,"
       " trades_with_loss, incidents, incidents_solved, load_count, efficiency) VALUES"
       "((SELECT id FROM players WHERE nickname = 'Old Timer'), 1000, 20000, 3, 40, 90, 30, 10, 4, 2, 0, 62),"
       "((SELECT id FROM players WHERE nickname = 'Old Timer'), 3000, 15000, 2, 50, 99, 35, 15, 5, 2, 1, 55),"
       "((SELECT id FROM players WHERE nickname = 'Newbie'), 2000, 1200, 1, 0, 0, 0, 0, 0, 0, 0, 0),"
       "((SELECT id FROM players WHERE nickname = 'Peer'), 500, 20000, 3, 1, 1, 1, 0, 0, 0, 0, 50);");

  auto store = OpenStore(url);
  EXPECT_EQ(store->SchemaVersion(), 3);
  // Their figures were never verified: they keep their names and
  // submissions, but the ranking lists only games the server replayed.
  EXPECT_EQ(store->PlayerCount(), 0);
  EXPECT_TRUE(store->Top(0, 10).empty());
  EXPECT_FALSE(store->Player("Old Timer", 10));
  EXPECT_TRUE(store->Search("old", 0, 5).empty());
  EXPECT_EQ(store->Submit(MakeSubmission("Newbie", 30000), std::string(64, 'd'), "a", 5000, 0).status,
            SubmitStatus::NicknameTaken);
  // A verified game brings the old player back, with the history kept.
  const SubmitResult back =
      store->Submit(MakeSubmission("Old Timer", 900), hash, "a", 6000, 0, VerifiedGame{.netWorth = "0,100;60,900"});
  EXPECT_EQ(back.status, SubmitStatus::Accepted);
  EXPECT_EQ(back.position, 1);
  EXPECT_EQ(back.players, 1);
  const auto page = store->Player("Old Timer", 10);
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->row.score, 900);
  EXPECT_EQ(page->row.submissions, 3);
  EXPECT_EQ(page->bestNetWorth, "0,100;60,900");
  ASSERT_EQ(page->history.size(), 3u);
  EXPECT_EQ(page->history[1].submission.version, "1.0.03");
  EXPECT_EQ(page->history[1].submission.itemsSold, 99);
  EXPECT_EQ(page->history[1].submission.rankName, "pro dealer");
  // The submissions from before stay marked as never replayed.
  EXPECT_TRUE(page->history[0].verified);
  EXPECT_FALSE(page->history[1].verified);
  EXPECT_FALSE(page->history[2].verified);
  const SubmitResult fresh = store->Submit(MakeSubmission("Fresh", 20000), hash, "a", 7000, 0);
  EXPECT_EQ(fresh.status, SubmitStatus::Accepted);
  EXPECT_EQ(fresh.position, 1);
  EXPECT_EQ(fresh.players, 2);
  EXPECT_EQ(Names(store->Top(0, 10)), (std::vector<std::string>{"Fresh", "Old Timer"}));
  store.reset();
  EXPECT_EQ(OpenStore(url)->PlayerCount(), 2);  // opening again changes nothing
}

// The buckets a database holds were counted at the levels it records; a
// server of other levels (ranking.h) counts them again when it opens it.
TEST(PgStore, BucketsOfOtherLevelsAreCountedAgain) {
  const std::string url = FreshSchemaUrl();
  {
    auto store = OpenStore(url);
    store->Submit(MakeSubmission("Ann", 70000), std::string(64, 'a'), "a", 1000, 0);
    store->Submit(MakeSubmission("Bob", 900), std::string(64, 'a'), "a", 2000, 0);
    store->Submit(MakeSubmission("Cid", 5000), std::string(64, 'a'), "a", 3000, 0);
  }
  // As a server of other levels would have left it: buckets that mean
  // something else here.
  Exec(url, "UPDATE ranking_levels SET levels = '0,5,10'; DELETE FROM score_buckets;"
                "INSERT INTO score_buckets(level, bucket, players) VALUES(5, 0, 40), (30, 0, 7);");
  auto store = OpenStore(url);
  EXPECT_EQ(store->PlayerCount(), 3);
  EXPECT_EQ(store->Player("Cid", 0)->row.position, 2);
  EXPECT_EQ(store->Player("Bob", 0)->row.position, 3);
  EXPECT_EQ(store->Submit(MakeSubmission("Dee", 6000), std::string(64, 'a'), "a", 4000, 0).position, 2);
}

TEST(PgStore, RefusesWhatIsNotItsOwn) {
  {
    const std::string url = FreshSchemaUrl();
    Exec(url, "CREATE TABLE schema_version(version INTEGER NOT NULL); INSERT INTO schema_version VALUES(4);");
    try {
      OpenStore(url);
      FAIL() << "opened a newer schema";
    } catch (const StoreError& e) {
      EXPECT_NE(std::string(e.what()).find("schema version 4, newer than this server knows (3)"), std::string::npos)
          << e.what();
    }
  }
  {
    const std::string url = FreshSchemaUrl();
    Exec(url, "CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES('keep me');");
    EXPECT_THROW(OpenStore(url), StoreError);
    Exec(url, "SELECT 1 / COUNT(*) FROM notes WHERE text = 'keep me'");  // untouched
  }
  // No server at that address: a clear error, no hang.
  try {
    OpenStore("postgresql:///tarnwick?host=/nonexistent-socket-folder&port=1&connect_timeout=2");
    FAIL() << "opened a database that is not there";
  } catch (const StoreError& e) {
    EXPECT_NE(std::string(e.what()).find("cannot be reached"), std::string::npos) << e.what();
  }
}

// Texts PostgreSQL cannot hold are refused, never cut short: a name with a
// NUL byte must not become the name before it.
TEST(PgStore, TextsWithNulAreRefusedNotCut) {
  auto store = OpenStore(FreshSchemaUrl());
  ASSERT_EQ(store->Submit(MakeSubmission("Bob", 500), std::string(64, 'a'), "a", 1, 0).status,
            SubmitStatus::Accepted);
  const std::string withNul("Bob\0x", 5);
  protocol::Submission s = MakeSubmission("Bob", 900);
  s.nickname = withNul;
  EXPECT_THROW(store->Submit(s, std::string(64, 'b'), "a", 2, 0), StoreError);
  EXPECT_FALSE(store->Player(withNul, 5).has_value());
  EXPECT_TRUE(store->Search(withNul, 0, 5).empty());
  EXPECT_FALSE(store->Player("\xff\xfe", 5).has_value());
  EXPECT_EQ(store->Player("Bob", 5)->row.score, 500);
}

// A connection the database dropped (a restart, an administrator) is not
// handed out again: the call that meets it fails, the next one works.
TEST(PgStore, ABrokenConnectionIsReplaced) {
  const std::string name = "victim" + std::to_string(::getpid());
  auto store = OpenStore(FreshSchemaUrl() + "&application_name=" + name);
  ASSERT_EQ(store->Submit(MakeSubmission("Kim", 700), std::string(64, 'a'), "a", 1, 0).status,
            SubmitStatus::Accepted);
  Exec(BaseUrl(), "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = '" + name + "'");
  for (int i = 0; i < 100; ++i) {  // the backends end shortly after
    PGconn* c = PQconnectdb(BaseUrl().c_str());
    PGresult* r = PQexec(c, ("SELECT COUNT(*) FROM pg_stat_activity WHERE application_name = '" + name + "'").c_str());
    const bool gone = std::string(PQgetvalue(r, 0, 0)) == "0";
    PQclear(r);
    PQfinish(c);
    if (gone) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  try {
    store->PlayerCount();
  } catch (const StoreError& e) {
    EXPECT_NE(std::string(e.what()).find("PostgreSQL"), std::string::npos) << e.what();
  }
  EXPECT_EQ(store->PlayerCount(), 1);
  EXPECT_EQ(store->Player("Kim", 5)->row.score, 700);
}

// A server has many more worker threads than the database has cores: the
// store keeps a bounded pool, and callers beyond it wait instead of failing.
TEST(PgStore, ManyCallersShareABoundedPool) {
  const std::string name = "pool" + std::to_string(::getpid());
  auto store = OpenStore(FreshSchemaUrl() + "&application_name=" + name);
  constexpr int kCallers = 48, kEach = 5;
  std::atomic<int> accepted{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kCallers; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        try {
          const auto r = store->Submit(MakeSubmission("c" + std::to_string(t), 100 + i), std::string(64, 'a'),
                                       "10.2.0." + std::to_string(t), 1'000 + i, 0);
          accepted += r.status == SubmitStatus::Accepted;
        } catch (const StoreError& e) {
          ADD_FAILURE() << e.what();
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(accepted.load(), kCallers * kEach);
  EXPECT_EQ(store->PlayerCount(), kCallers);
  PGconn* c = PQconnectdb(BaseUrl().c_str());
  PGresult* r = PQexec(c, ("SELECT COUNT(*) FROM pg_stat_activity WHERE application_name = '" + name + "'").c_str());
  const int open = std::atoi(PQgetvalue(r, 0, 0));
  PQclear(r);
  PQfinish(c);
  EXPECT_GE(open, 1);
  EXPECT_LE(open, 16);
}

// Several stores on one database are several servers: they open it at the
// same moment, race for the same new nicknames and submit for the same
// players, and the database ends up as if one had done it all in turn.
TEST(PgStore, SeveralServersShareOneDatabase) {
  const std::string url = FreshSchemaUrl();
  constexpr int kServers = 4, kEach = 60;
  std::vector<std::unique_ptr<Store>> stores(kServers);
  {
    std::vector<std::thread> openers;
    std::atomic<int> failures{0};
    for (auto& s : stores) {
      openers.emplace_back([&] {
        try {
          s = OpenStore(url);
        } catch (const StoreError& e) {
          ADD_FAILURE() << e.what();
          ++failures;
        }
      });
    }
    for (auto& t : openers) t.join();
    ASSERT_EQ(failures.load(), 0);
  }

  std::atomic<int> accepted{0}, taken{0}, errors{0};
  std::vector<std::thread> threads;
  for (int server = 0; server < kServers; ++server) {
    // Two threads per server, like a server's worker pool.
    for (int worker = 0; worker < 2; ++worker) {
      threads.emplace_back([&, server, worker] {
        const std::string hash = std::string(63, 'a') + static_cast<char>('0' + server);
        for (int i = 0; i < kEach; ++i) {
          try {
            // Everyone races for "race<i % 10>"; "own<server>" belongs to one
            // server and climbs; scores cross bucket borders both ways.
            const std::string nick = (i % 2) ? "race" + std::to_string(i % 10) : "own" + std::to_string(server);
            const long long score = (i % 2) ? 60 + (i * 37 + server * 11) % 200 : 1000 + i * 97 + worker;
            const SubmitResult r = stores[server]->Submit(MakeSubmission(nick, score), hash,
                                                          "10.0.0." + std::to_string(server), 1'000'000 + i, 0);
            if (r.status == SubmitStatus::Accepted) {
              ++accepted;
              if (r.position < 1 || r.position > r.players) ++errors;
            } else if (r.status == SubmitStatus::NicknameTaken) {
              ++taken;
            } else {
              ++errors;
            }
          } catch (const StoreError& e) {
            ADD_FAILURE() << e.what();
            ++errors;
          }
        }
      });
    }
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(errors.load(), 0);
  EXPECT_EQ(accepted + taken, kServers * 2 * kEach);

  // Every accepted submission is kept, under one owner per nickname.
  auto check = OpenStore(url);
  const auto rows = check->Top(0, 1000);
  EXPECT_EQ(check->PlayerCount(), kServers + 5);  // own0..3 and race1, 3, 5, 7, 9
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kServers + 5));
  long long kept = 0;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    kept += rows[k].submissions;
    EXPECT_EQ(rows[k].position, static_cast<long long>(k) + 1);
    if (k > 0) {
      EXPECT_GE(rows[k - 1].score, rows[k].score);
    }
    const auto page = check->Player(rows[k].nickname, 1000);
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(static_cast<long long>(page->history.size()), rows[k].submissions);
    long long best = 0;
    for (const auto& h : page->history) best = std::max(best, h.submission.score);
    EXPECT_EQ(rows[k].score, best) << rows[k].nickname;
  }
  EXPECT_EQ(kept, accepted.load());
  // The buckets agree with the players: the positions of a sorted list.
  for (std::size_t k = 0; k < rows.size(); ++k) {
    EXPECT_EQ(check->Player(rows[k].nickname, 0)->row.position, static_cast<long long>(k) + 1);
  }
}

// One address is one row of the attempt counter, shared by every server.
TEST(PgStore, RateLimitHoldsAcrossServers) {
  const std::string url = FreshSchemaUrl();
  auto a = OpenStore(url);
  auto b = OpenStore(url);
  const long long minute = 1'700'000'040'000;  // the start of a minute
  std::atomic<int> accepted{0}, limited{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      Store& s = (t % 2) ? *a : *b;
      for (int i = 0; i < 10; ++i) {
        const auto r = s.Submit(MakeSubmission("Ivy", 100 + i), std::string(64, 'e'), "192.0.2.7", minute + i, 5);
        (r.status == SubmitStatus::Accepted ? accepted : limited)++;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(accepted.load(), 5);
  EXPECT_EQ(limited.load(), 35);
  EXPECT_EQ(a->NoteAttempt("192.0.2.7", minute + 100), 41);
  EXPECT_EQ(a->Player("Ivy", 100)->history.size(), 5u);
}

}  // namespace
}  // namespace tarnwick::server::testing

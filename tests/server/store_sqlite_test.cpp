// The SQLite back end: the conformance suite, and what only a file can show
// (the first schema's migration, a newer schema, a foreign database).
#include <sqlite3.h>

#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

#include "sqlitestore.h"
#include "store_conformance.h"
#include "test_util.h"

namespace tarnwick::server::testing {
namespace {

TempDir& Folder() {
  static TempDir* dir = new TempDir();  // removed by the environment below
  return *dir;
}

class RemoveFolder : public ::testing::Environment {
 public:
  void TearDown() override { std::filesystem::remove_all(Folder().path()); }
};
const auto* const kRemoveFolder = ::testing::AddGlobalTestEnvironment(new RemoveFolder);

std::string FreshSqliteUrl() {
  static std::atomic<int> serial{0};
  return "sqlite:" + (Folder().path() / ("db" + std::to_string(++serial) + ".sqlite")).string();
}

INSTANTIATE_TEST_SUITE_P(SQLite, StoreConformance, ::testing::Values(StoreBackend{"SQLite", FreshSqliteUrl}),
                         [](const auto& param) { return param.param.name; });

std::vector<std::string> Names(const std::vector<RankingRow>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.nickname);
  return out;
}

void Exec(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  const std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

TEST(SqliteStore, MigratesTheFirstSchema) {
  TempDir dir;
  const std::string path = (dir.path() / "old.db").string();
  Exec(path, kSqliteSchemaV1);
  const std::string hash(64, 'c');
  Exec(path,
       "INSERT INTO players(id, nickname, key_hash, best_score, best_time, last_time) VALUES"
       "(1, 'Old Timer', '" + hash + "', 20000, 1000, 3000),"
       "(2, 'Newbie', '" + hash + "', 1200, 2000, 2000),"
       "(3, 'Peer', '" + hash + "', 20000, 500, 500);"
       "INSERT INTO submissions(player_id, time, score, rank, total_trades, items_sold, trades_with_profit,"
       " trades_with_loss, incidents, incidents_solved, load_count, efficiency) VALUES"
       "(1, 1000, 20000, 3, 40, 90, 30, 10, 4, 2, 0, 62),"
       "(1, 3000, 15000, 2, 50, 99, 35, 15, 5, 2, 1, 55),"
       "(2, 2000, 1200, 1, 0, 0, 0, 0, 0, 0, 0, 0),"
       "(3, 500, 20000, 3, 1, 1, 1, 0, 0, 0, 0, 50);");

  auto store = OpenStore("sqlite:" + path);
  EXPECT_EQ(store->SchemaVersion(), 3);
  // Their figures were never verified: they keep their names and
  // submissions, but the ranking lists only games the server replayed.
  EXPECT_EQ(store->PlayerCount(), 0);
  EXPECT_TRUE(store->Top(0, 10).empty());
  EXPECT_FALSE(store->Player("Old Timer", 10));
  EXPECT_TRUE(store->Search("old", 0, 5).empty());
  // The key hash stays the owner.
  const SubmitResult r = store->Submit(MakeSubmission("Newbie", 30000), std::string(64, 'd'), "a", 5000, 0);
  EXPECT_EQ(r.status, SubmitStatus::NicknameTaken);
  // A verified game brings the old player back, with the history kept.
  const SubmitResult back =
      store->Submit(MakeSubmission("Old Timer", 900), hash, "a", 6000, 0, VerifiedGame{.netWorth = "0,100;60,900"});
  EXPECT_EQ(back.status, SubmitStatus::Accepted);
  EXPECT_EQ(back.position, 1);
  EXPECT_EQ(back.players, 1);
  const auto page = store->Player("Old Timer", 10);
  ASSERT_TRUE(page);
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
  const SubmitResult n = store->Submit(MakeSubmission("Fresh", 20000), hash, "a", 7000, 0);
  EXPECT_EQ(n.position, 1);
  EXPECT_EQ(n.players, 2);
  EXPECT_EQ(Names(store->Top(0, 10)), (std::vector<std::string>{"Fresh", "Old Timer"}));
  store.reset();
  EXPECT_EQ(OpenStore("sqlite:" + path)->SchemaVersion(), 3);  // opening again changes nothing
}

// The buckets a database holds were counted at the levels it records; a
// server of other levels (ranking.h) counts them again when it opens it.
TEST(SqliteStore, BucketsOfOtherLevelsAreCountedAgain) {
  TempDir dir;
  const std::string path = (dir.path() / "levels.db").string();
  {
    auto store = OpenStore("sqlite:" + path);
    store->Submit(MakeSubmission("Ann", 70000), std::string(64, 'a'), "a", 1000, 0);
    store->Submit(MakeSubmission("Bob", 900), std::string(64, 'a'), "a", 2000, 0);
    store->Submit(MakeSubmission("Cid", 5000), std::string(64, 'a'), "a", 3000, 0);
  }
  // As a server of other levels would have left it: buckets that mean
  // something else here.
  Exec(path, "UPDATE ranking_levels SET levels = '0,5,10'; DELETE FROM score_buckets;"
                "INSERT INTO score_buckets(level, bucket, players) VALUES(5, 0, 40), (30, 0, 7);");
  auto store = OpenStore("sqlite:" + path);
  EXPECT_EQ(store->PlayerCount(), 3);
  EXPECT_EQ(store->Player("Cid", 0)->row.position, 2);
  EXPECT_EQ(store->Player("Bob", 0)->row.position, 3);
  EXPECT_EQ(store->Submit(MakeSubmission("Dee", 6000), std::string(64, 'a'), "a", 4000, 0).position, 2);
}

TEST(SqliteStore, RefusesANewerSchema) {
  TempDir dir;
  const std::string path = (dir.path() / "new.db").string();
  Exec(path, "CREATE TABLE schema_version(version INTEGER NOT NULL); INSERT INTO schema_version VALUES(4);");
  try {
    OpenStore("sqlite:" + path);
    FAIL() << "opened a newer schema";
  } catch (const StoreError& e) {
    EXPECT_NE(std::string(e.what()).find("schema version 4, newer than this server knows (3)"), std::string::npos)
        << e.what();
  }
}

TEST(SqliteStore, RefusesForeignFilesAndAddresses) {
  TempDir dir;
  const std::string other = (dir.path() / "other.db").string();
  Exec(other, "CREATE TABLE notes(text TEXT);");
  EXPECT_THROW(OpenStore("sqlite:" + other), StoreError);
  const std::string text = (dir.path() / "text.db").string();
  { std::FILE* f = std::fopen(text.c_str(), "w"); std::fputs("hello, this is no database at all\n", f); std::fclose(f); }
  EXPECT_THROW(OpenStore("sqlite:" + text), StoreError);
  EXPECT_THROW(OpenStore("sqlite:" + (dir.path() / "missing" / "x.db").string()), StoreError);
  EXPECT_THROW(OpenStore("sqlite:"), StoreError);
  EXPECT_THROW(OpenStore("mysql://localhost/x"), StoreError);
  EXPECT_THROW(OpenStore(""), StoreError);
}

// A small volume (a 16 MiB tmpfs) takes thousands of submissions: the log is
// checkpointed early, by the checkpointer rather than the writer; when the
// volume fills all the same, the store recovers once space returns.
TEST(SqliteStore, ASmallVolumeDoesNotFillWithLog) {
  TempDir dir;
  const auto mountPoint = dir.path() / "small";
  std::filesystem::create_directory(mountPoint);
  if (::geteuid() != 0 || ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=16m") != 0)
    GTEST_SKIP() << "mounting a tmpfs needs root";
  struct Unmount {
    std::filesystem::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{mountPoint};
  const auto db = mountPoint / "ranking.db";
  auto store = OpenStore("sqlite:" + db.string());
  std::atomic<int> failed{0};
  std::uintmax_t walMax = 0;
  std::atomic<bool> writing{true};
  std::thread watcher([&] {
    while (writing.load()) {
      std::error_code ec;
      walMax = std::max<std::uintmax_t>(walMax, std::filesystem::file_size(db.string() + "-wal", ec) * !ec);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&, t] {
      for (int i = 0; i < 1500; ++i) {
        try {
          auto s = MakeSubmission("w" + std::to_string(t) + "-" + std::to_string(i), 1000 + i);
          store->Submit(s, std::string(64, 'a'), "x", 1'765'000'000'000LL + i, 0);
        } catch (const StoreError&) {
          ++failed;
        }
      }
    });
  for (auto& w : writers) w.join();
  writing.store(false);
  watcher.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(store->PlayerCount(), 6000);
  EXPECT_LT(walMax, std::uintmax_t{10} << 20) << "bytes of log at most";

  // Full: a filler takes the rest of the volume; writes may fail meanwhile.
  {
    std::FILE* filler = std::fopen((mountPoint / "filler").c_str(), "w");
    ASSERT_NE(filler, nullptr);
    std::string block(1 << 16, 'f');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {}
    std::fclose(filler);
  }
  for (int i = 0; i < 300; ++i) {
    try {
      store->Submit(MakeSubmission("full" + std::to_string(i), 5), std::string(64, 'b'), "x", 1'765'000'100'000LL, 0);
    } catch (const StoreError&) {
    }
  }
  std::filesystem::remove(mountPoint / "filler");
  for (int i = 0; i < 100; ++i) {
    try {
      store->Submit(MakeSubmission("back" + std::to_string(i), 5), std::string(64, 'c'), "x", 1'765'000'200'000LL, 0);
    } catch (const StoreError& e) {
      ADD_FAILURE() << i << ": " << e.what();
    }
  }
  EXPECT_NE(store->Player("back99", 1), std::nullopt);
}

}  // namespace
}  // namespace tarnwick::server::testing

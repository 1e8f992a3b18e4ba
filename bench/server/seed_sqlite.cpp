// Fills an SQLite ranking database with N players (one accepted submission
// each) straight through SQL, for the load tests of the server:
//   tarnwick-seed-ranking PATH [PLAYERS]     (default 1000000)
// Players are named p0000000, p0000001, ...; every one has the key
// "0123456789abcdef" twice, so a load test can submit again for any seeded
// player. Scores spread like a real ranking: most below 60 000, a long tail.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "protocol.h"
#include "store.h"

namespace {

// Stops the program with status 1 on a failed SQLite call. Row and done count as success too, so
// one check serves exec, prepare and step. Exiting inside the open transaction leaves it
// uncommitted, so no partial ranking remains.
void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "seed: %s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tarnwick-seed-ranking PATH [PLAYERS]\n");
    return 2;
  }
  const std::string path = argv[1];
  const long long count = argc > 2 ? std::atoll(argv[2]) : 1'000'000;
  const auto start = std::chrono::steady_clock::now();
  {
    // The store lives only in this block, so it is gone before the raw connection below opens the
    // same file.
    auto store = tarnwick::server::OpenStore("sqlite:" + path);  // the schema, as the server makes it
    // Ids are handed out from 1 below, so existing players could clash with them.
    if (store->PlayerCount() != 0) {
      std::fprintf(stderr, "seed: %s already holds players\n", path.c_str());
      return 1;
    }
  }
  sqlite3* db = nullptr;
  Check(sqlite3_open(path.c_str(), &db), db, "open");
  Check(sqlite3_exec(db, "PRAGMA synchronous=OFF; PRAGMA cache_size=-200000; BEGIN", nullptr, nullptr, nullptr), db,
        "begin");
  sqlite3_stmt* player = nullptr;
  sqlite3_stmt* submission = nullptr;
  // Eight values fill eleven columns: ?2 also gives the folded nickname and ?5 both times, as the
  // only submission is also the best.
  Check(sqlite3_prepare_v2(db,
                           "INSERT INTO players(id, nickname, nickname_fold, key_hash, best_score, best_time, "
                           "best_rank, best_total_trades, best_efficiency, last_time, submissions) "
                           "VALUES(?1, ?2, lower(?2), ?3, ?4, ?5, ?6, ?7, ?8, ?5, 1)",
                           -1, &player, nullptr),
        db, "prepare");
  Check(sqlite3_prepare_v2(db,
                           "INSERT INTO submissions(player_id, seq, time, version, score, rank, total_trades, items_sold, "
                           "trades_with_profit, trades_with_loss, incidents, incidents_solved, load_count, "
                           "efficiency, cash, bank_balance, debt, day, beat) VALUES(?1, 1, ?2, '1.0.03', ?3, ?4, "
                           "?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)",
                           -1, &submission, nullptr),
        db, "prepare");
  const std::string keyHash = tarnwick::server::Sha256Hex("0123456789abcdef0123456789abcdef");
  std::mt19937_64 random(42);
  // The median is e^9.5, about 13 360; roughly nine draws in ten stay below 60 000.
  std::lognormal_distribution<double> money(9.5, 1.1);
  const long long now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  for (long long i = 0; i < count; ++i) {
    char nick[32];
    std::snprintf(nick, sizeof nick, "p%07lld", i);
    tarnwick::protocol::Submission s;
    s.cash = std::min<long long>(2'000'000'000, static_cast<long long>(money(random)));
    s.bankBalance = static_cast<long long>(random() % 20000);
    s.debt = static_cast<long long>(random() % 3000);
    s.tradesWithProfit = static_cast<long long>(random() % 300);
    s.tradesWithLoss = static_cast<long long>(random() % 80);
    s.itemsSold = static_cast<long long>(random() % 3000);
    s.incidents = static_cast<long long>(random() % 30);
    // The solved count never exceeds the incidents: 4 incidents give 0 to 4.
    s.incidentsSolved = s.incidents ? static_cast<long long>(random() % (s.incidents + 1)) : 0;
    s.loadCount = static_cast<long long>(random() % 6);
    s.day = static_cast<long long>(random() % 60);
    s.beat = static_cast<long long>(random() % 3600);
    // Needs the raw figures above, and must run before the score, rank, total trades and
    // efficiency are bound below.
    tarnwick::protocol::FillComputedFigures(s);
    // Spreads the times over the last 30 days. The LL matters: 2 592 000 000 ms does not fit a
    // 32-bit int.
    const long long time = now - static_cast<long long>(random() % (30LL * 24 * 3600 * 1000));

    sqlite3_bind_int64(player, 1, i + 1);
    // SQLite copies the nickname, whose buffer ends with this pass; the key hash outlives the
    // statement and needs no copy.
    sqlite3_bind_text(player, 2, nick, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(player, 3, keyHash.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_int64(player, 4, s.score);
    sqlite3_bind_int64(player, 5, time);
    sqlite3_bind_int64(player, 6, s.rank);
    sqlite3_bind_int64(player, 7, s.totalTrades);
    sqlite3_bind_int64(player, 8, s.efficiency);
    Check(sqlite3_step(player), db, "player");
    // A stepped statement must be reset before it can take new bindings.
    sqlite3_reset(player);

    // The order must match ?1 to ?17 of the submission insert, since the loop binds by position.
    const long long values[] = {i + 1,         time,          s.score,      s.rank,           s.totalTrades,
                                s.itemsSold,   s.tradesWithProfit, s.tradesWithLoss, s.incidents, s.incidentsSolved,
                                s.loadCount,   s.efficiency,  s.cash,       s.bankBalance,    s.debt,
                                s.day,         s.beat};
    for (int k = 0; k < 17; ++k) sqlite3_bind_int64(submission, k + 1, values[k]);
    Check(sqlite3_step(submission), db, "submission");
    sqlite3_reset(submission);
  }
  // Both statements go before sqlite3_close, which refuses to close while any remain.
  sqlite3_finalize(player);
  sqlite3_finalize(submission);
  const std::string buckets = tarnwick::server::FillScoreBucketsSql();
  // The bucket SQL runs inside the still open transaction and must end with its own semicolon. The
  // checkpoint has to follow COMMIT; it moves the log into the database file and empties it.
  Check(sqlite3_exec(db, (buckets + "COMMIT; PRAGMA wal_checkpoint(TRUNCATE); ANALYZE;").c_str(), nullptr, nullptr,
                     nullptr),
        db, "buckets");
  sqlite3_close(db);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("seeded %lld players into %s in %.1f s\n", count, path.c_str(), seconds);
  return 0;
}

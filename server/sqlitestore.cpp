#include "sqlitestore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <thread>
#include <exception>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "storecommon.h"

namespace tarnwick::server {

const char* const kSqliteSchemaV1 = R"sql(
CREATE TABLE schema_version(version INTEGER NOT NULL);
INSERT INTO schema_version(version) VALUES(1);
CREATE TABLE players(
  id INTEGER PRIMARY KEY,
  nickname TEXT NOT NULL UNIQUE,
  key_hash TEXT NOT NULL,
  best_score INTEGER NOT NULL,
  best_time INTEGER NOT NULL,
  last_time INTEGER NOT NULL);
CREATE INDEX players_order ON players(best_score DESC, best_time, nickname);
CREATE TABLE submissions(
  id INTEGER PRIMARY KEY,
  player_id INTEGER NOT NULL REFERENCES players(id),
  time INTEGER NOT NULL,
  score INTEGER NOT NULL,
  rank INTEGER NOT NULL,
  total_trades INTEGER NOT NULL,
  items_sold INTEGER NOT NULL,
  trades_with_profit INTEGER NOT NULL,
  trades_with_loss INTEGER NOT NULL,
  incidents INTEGER NOT NULL,
  incidents_solved INTEGER NOT NULL,
  load_count INTEGER NOT NULL,
  efficiency INTEGER NOT NULL);
CREATE INDEX submissions_player ON submissions(player_id, id);
CREATE TABLE rate_limits(
  address TEXT NOT NULL,
  minute INTEGER NOT NULL,
  attempts INTEGER NOT NULL,
  PRIMARY KEY(address, minute));
)sql";

namespace {

// The pieces of the version 2 tables that a new database and the migration
// from version 1 both create (the migration builds players and submissions
// under new names first): the columns after "CREATE TABLE players(" and
// after the first column of submissions, and whole statements.
constexpr char kPlayersColumns[] = R"sql(
  id INTEGER PRIMARY KEY,
  nickname TEXT NOT NULL,
  nickname_fold TEXT NOT NULL,
  key_hash TEXT NOT NULL,
  best_score INTEGER NOT NULL,
  best_time INTEGER NOT NULL,
  best_rank INTEGER NOT NULL,
  best_total_trades INTEGER NOT NULL,
  best_efficiency INTEGER NOT NULL,
  last_time INTEGER NOT NULL,
  submissions INTEGER NOT NULL);
)sql";
constexpr char kPlayersIndexes[] = R"sql(CREATE UNIQUE INDEX players_name ON players(nickname_fold, nickname);
CREATE INDEX players_order ON players()sql" TARNWICK_RANKING_ORDER R"sql();
)sql";
constexpr char kSubmissionsColumns[] = R"sql(  seq INTEGER NOT NULL,
  time INTEGER NOT NULL,
  version TEXT NOT NULL,
  score INTEGER NOT NULL,
  rank INTEGER NOT NULL,
  total_trades INTEGER NOT NULL,
  items_sold INTEGER NOT NULL,
  trades_with_profit INTEGER NOT NULL,
  trades_with_loss INTEGER NOT NULL,
  incidents INTEGER NOT NULL,
  incidents_solved INTEGER NOT NULL,
  load_count INTEGER NOT NULL,
  efficiency INTEGER NOT NULL,
  cash INTEGER NOT NULL,
  bank_balance INTEGER NOT NULL,
  debt INTEGER NOT NULL,
  day INTEGER NOT NULL,
  beat INTEGER NOT NULL,
  PRIMARY KEY(player_id, seq)) WITHOUT ROWID;
)sql";
constexpr char kScoreBucketsTable[] = R"sql(CREATE TABLE score_buckets(
  level INTEGER NOT NULL,
  bucket INTEGER NOT NULL,
  players INTEGER NOT NULL,
  PRIMARY KEY(level, bucket)) WITHOUT ROWID;
)sql";
constexpr char kRateLimitsTable[] = R"sql(CREATE TABLE rate_limits(
  minute INTEGER NOT NULL,
  address TEXT NOT NULL,
  attempts INTEGER NOT NULL,
  PRIMARY KEY(minute, address)) WITHOUT ROWID;
)sql";

constexpr auto kSchemaV2 = JoinSql(R"sql(
CREATE TABLE schema_version(version INTEGER NOT NULL);
INSERT INTO schema_version(version) VALUES(2);
CREATE TABLE players()sql", kPlayersColumns, kPlayersIndexes, R"sql(CREATE TABLE submissions(
  player_id INTEGER NOT NULL REFERENCES players(id),
)sql", kSubmissionsColumns, kScoreBucketsTable, kRateLimitsTable);

// Version 1 to 2, inside the opening transaction: the tables are rebuilt
// in the new layout (players found by folded and exact nickname in one
// index, submissions clustered by player, rate rows by minute).
constexpr auto kMigrateV1ToV2 = JoinSql(R"sql(
CREATE TABLE players_new()sql", kPlayersColumns, R"sql(INSERT INTO players_new(id, nickname, nickname_fold, key_hash, best_score, best_time, best_rank,
                        best_total_trades, best_efficiency, last_time, submissions)
SELECT p.id, p.nickname, lower(p.nickname), p.key_hash, p.best_score, p.best_time,
  COALESCE((SELECT s.rank FROM submissions s WHERE s.player_id = p.id AND s.score = p.best_score
            ORDER BY s.id LIMIT 1), 1),
  COALESCE((SELECT s.total_trades FROM submissions s WHERE s.player_id = p.id AND s.score = p.best_score
            ORDER BY s.id LIMIT 1), 0),
  COALESCE((SELECT s.efficiency FROM submissions s WHERE s.player_id = p.id AND s.score = p.best_score
            ORDER BY s.id LIMIT 1), 0),
  p.last_time,
  (SELECT COUNT(*) FROM submissions s WHERE s.player_id = p.id)
FROM players p;
CREATE TABLE submissions_new(
  player_id INTEGER NOT NULL REFERENCES players_new(id),
)sql", kSubmissionsColumns, R"sql(INSERT INTO submissions_new
SELECT player_id, ROW_NUMBER() OVER (PARTITION BY player_id ORDER BY id), time, '1.0.03', score, rank,
  total_trades, items_sold, trades_with_profit, trades_with_loss, incidents, incidents_solved, load_count,
  efficiency, 0, 0, 0, 0, 0
FROM submissions;
DROP TABLE submissions;
DROP TABLE players;
DROP TABLE rate_limits;
ALTER TABLE players_new RENAME TO players;
ALTER TABLE submissions_new RENAME TO submissions;
)sql", kPlayersIndexes, kScoreBucketsTable, kRateLimitsTable, R"sql(UPDATE schema_version SET version = 2;
)sql");
// ... and then the buckets are filled (FillScoreBucketsSql, ranking.h).

// The daily challenge's tables (store.h), created whenever they are missing.
constexpr char kChallengeTables[] = R"sql(
CREATE TABLE IF NOT EXISTS challenge_secret(
  id INTEGER PRIMARY KEY CHECK(id = 1),
  secret TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS challenge_entries(
  date INTEGER NOT NULL,
  nickname TEXT NOT NULL,
  score INTEGER NOT NULL,
  rank INTEGER NOT NULL,
  cash INTEGER NOT NULL,
  bank_balance INTEGER NOT NULL,
  debt INTEGER NOT NULL,
  total_trades INTEGER NOT NULL,
  time INTEGER NOT NULL,
  PRIMARY KEY(date, nickname)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS challenge_order ON challenge_entries(date, score DESC, time, nickname);
CREATE INDEX IF NOT EXISTS challenge_player ON challenge_entries(nickname, date);
CREATE TABLE IF NOT EXISTS challenge_days(
  date INTEGER PRIMARY KEY,
  players INTEGER NOT NULL);
)sql";

// The columns of a ChallengeBoardRow (all but its position), in the order
// ReadChallengeRow reads them.
#define TARNWICK_CHALLENGE_COLUMNS "date, nickname, score, rank, cash, bank_balance, debt, total_trades, time"

template <class Row>
ChallengeBoardRow ReadChallengeRow(const Row& st) {
  return ChallengeBoardRow{.date = static_cast<int>(st.Int(0)), .nickname = st.Text(1), .score = st.Int(2),
                           .rank = st.Int(3), .cash = st.Int(4), .bankBalance = st.Int(5), .debt = st.Int(6),
                           .totalTrades = st.Int(7), .time = st.Int(8)};
}

// Version 2 to 3: the figures of version 2 were believed as sent. Players
// keep their nickname, key and submissions (marked unverified); their best
// moves aside and they leave the ranking until they submit a game the server
// replays. A new database is made as version 2 and migrated the same way.
constexpr char kMigrateV2ToV3[] = R"sql(
ALTER TABLE players ADD COLUMN best_day INTEGER NOT NULL DEFAULT 0;
ALTER TABLE players ADD COLUMN best_net_worth TEXT NOT NULL DEFAULT '';
ALTER TABLE players ADD COLUMN unverified_best INTEGER;
UPDATE players SET unverified_best = best_score, best_score = -1;
ALTER TABLE submissions ADD COLUMN verified INTEGER NOT NULL DEFAULT 0;
DELETE FROM score_buckets;
UPDATE schema_version SET version = 3;
)sql";

std::string Message(sqlite3* db, const std::string& what) {
  return what + ": " + (db ? sqlite3_errmsg(db) : "out of memory") + ".";
}

class Statement {
 public:
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  ~Statement() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int i, long long v) {
    Check(sqlite3_bind_int64(stmt_, i, v));
    return *this;
  }
  Statement& Bind(int i, const std::string& v) {
    Check(sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    return *this;
  }
  // True while a row is there.
  bool Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw StoreError(Message(db_, "The ranking database failed"));
  }
  void Run() {
    while (Step()) {
    }
  }
  long long Int(int column) const { return sqlite3_column_int64(stmt_, column); }
  std::string Text(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
  }

 private:
  void Check(int rc) {
    if (rc != SQLITE_OK) throw StoreError(Message(db_, "The ranking database refused a value"));
  }
  sqlite3* db_;
  sqlite3_stmt* stmt_;
};

// The write-ahead log is checkpointed by a thread of its own once it holds
// kCheckpointPages pages (passively: the writer goes on meanwhile, and
// readers are not waited for); a writer that never pauses keeps a passive
// checkpoint from ever catching up, so past kForcePages the checkpoint holds
// new writes back and waits for readers of old snapshots (RESTART) until
// the log can start again from its beginning. After a checkpoint the file is cut back to
// kWalKeepBytes. A volume of a few MB therefore does not fill with log, and
// a checkpoint that failed (a full disk) is tried again every
// kCheckpointTick.
constexpr int kCheckpointPages = 1000;  // about 4 MB of 4 KiB pages
constexpr int kForcePages = 2000;
constexpr long long kWalKeepBytes = 4 << 20;
constexpr std::chrono::milliseconds kCheckpointTick{250};

class Connection {
 public:
  explicit Connection(const std::string& path, bool writer = false) {
    const int rc = sqlite3_open_v2(path.c_str(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      const std::string message = Message(db_, "The ranking database \"" + path + "\" cannot be opened");
      sqlite3_close(db_);
      db_ = nullptr;
      throw StoreError(message);
    }
    try {
      Configure(writer);
    } catch (...) {
      sqlite3_close(db_);  // the destructor does not run for a half-made object
      throw;
    }
  }

  void Configure(bool writer) {
    sqlite3_busy_timeout(db_, 5000);
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=NORMAL");
    Exec("PRAGMA foreign_keys=ON");
    // Reads through a memory map (no system call per page); the writer keeps
    // a larger cache of the trees it changes and never checkpoints itself:
    // the store's checkpointer thread does, off the writer's commit. After a
    // checkpoint the log is cut back to kWalKeepBytes.
    Exec("PRAGMA mmap_size=4294967296");
    if (writer) {
      Exec("PRAGMA cache_size=-16384");  // 16 MiB
      Exec("PRAGMA wal_autocheckpoint=0");
      Exec(("PRAGMA journal_size_limit=" + std::to_string(kWalKeepBytes)).c_str());
    } else {
      Exec("PRAGMA cache_size=-1024");  // 1 MiB: pages come from the map
    }
  }
  ~Connection() {
    for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string message = std::string("The ranking database failed: ") + (error ? error : "unknown error") + ".";
      sqlite3_free(error);
      throw StoreError(message);
    }
  }

  Statement Prepare(const char* sql) {
    auto it = cache_.find(sql);
    if (it == cache_.end()) {
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
        throw StoreError(Message(db_, "The ranking database failed to prepare a query"));
      it = cache_.emplace(sql, stmt).first;
    }
    return Statement(db_, it->second);
  }

  bool InTransaction() const { return sqlite3_get_autocommit(db_) == 0; }
  sqlite3* Handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
  std::unordered_map<const char*, sqlite3_stmt*> cache_;  // keyed by the literal's address
};

using Transaction = tarnwick::server::Transaction<Connection>;

// Binds a player's best figures, those of submission `s` reached at
// `nowMs`, to the parameters first .. first + 4: score, time, rank, total
// trades, efficiency.
void BindBest(Statement& st, int first, const protocol::Submission& s, long long nowMs, const VerifiedGame& game) {
  st.Bind(first, s.score).Bind(first + 1, nowMs).Bind(first + 2, s.rank).Bind(first + 3, s.totalTrades);
  st.Bind(first + 4, s.efficiency).Bind(first + 5, s.day).Bind(first + 6, game.netWorth);
}

// Submission attempts per minute and address in memory, for the store that
// owns its file (see SqliteStore): a submission then writes no rate row.
// At most kMaxEntries are kept; past that the table counts the others.
class MemoryAttempts {
 public:
  static constexpr std::size_t kMaxEntries = 100'000;

  // Counts one attempt; the attempts of `address` in `minute`, or 0 when
  // full.
  long long Note(const std::string& address, long long minute) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (minute > latest_) {
      latest_ = minute;
      for (auto it = counts_.begin(); it != counts_.end();)
        it = it->first.first < latest_ - 1 ? counts_.erase(it) : std::next(it);
    }
    const auto it = counts_.find({minute, address});
    if (it != counts_.end()) return ++it->second;
    if (counts_.size() >= kMaxEntries) return 0;
    counts_.emplace(std::make_pair(minute, address), 1);
    return 1;
  }
  void Put(long long minute, const std::string& address, long long attempts) {
    std::lock_guard<std::mutex> lock(mutex_);
    latest_ = std::max(latest_, minute);
    counts_[{minute, address}] = attempts;
  }
  template <typename F>
  void ForEach(F&& each) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [key, attempts] : counts_) each(key.first, key.second, attempts);
  }

 private:
  struct Hash {
    std::size_t operator()(const std::pair<long long, std::string>& k) const {
      return std::hash<std::string>()(k.second) ^ (static_cast<std::size_t>(k.first) * 0x9E3779B97F4A7C15ULL);
    }
  };
  std::mutex mutex_;
  long long latest_ = std::numeric_limits<long long>::min();
  std::unordered_map<std::pair<long long, std::string>, long long, Hash> counts_;
};

class SqliteStore final : public Store {
 public:
  explicit SqliteStore(std::string path) : path_(std::move(path)) {
    auto c = std::make_unique<Connection>(path_);
    OpenSchema(*c);
    // The first server on a file owns it (an flock, beside SQLite's own
    // locks): it keeps the attempts in memory, saved to rate_limits when it
    // closes (a kill -9 forgets the minute's counts). Another server on the
    // same file counts in the table.
    ownerFd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    owner_ = ownerFd_ >= 0 && ::flock(ownerFd_, LOCK_EX | LOCK_NB) == 0;
    if (owner_) LoadAttempts(*c);
    idle_.push_back(std::move(c));
    checkpointer_ = std::thread([this] { Checkpoints(); });
  }
  ~SqliteStore() override {
    {
      std::lock_guard<std::mutex> lock(checkpointMutex_);
      stopCheckpoints_ = true;
    }
    checkpointWake_.notify_all();
    checkpointer_.join();
    if (owner_) {
      try {
        Connection c(path_);
        SaveAttempts(c);
      } catch (const StoreError&) {
        // the counts of this minute are forgotten
      }
    }
    if (ownerFd_ >= 0) ::close(ownerFd_);
  }
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  int SchemaVersion() override {
    Lease c(*this);
    auto st = c->Prepare("SELECT version FROM schema_version");
    return st.Step() ? static_cast<int>(st.Int(0)) : 0;
  }

  void Ping() override {
    Lease c(*this);
    auto st = c->Prepare("SELECT 1");
    st.Step();
  }

  long long NoteAttempt(const std::string& address, long long nowMs) override {
    if (owner_)
      if (const long long n = memoryAttempts_.Note(address, nowMs / 60000)) return n;
    Write w;
    w.address = &address;
    w.nowMs = nowMs;
    RunWrite(w);
    return w.attempts;
  }

  SubmitResult Submit(const protocol::Submission& s, const std::string& keyHash, const std::string& address,
                      long long nowMs, long long rateLimit, const VerifiedGame& game) override {
    Write w;
    w.submission = &s;
    w.game = &game;
    w.keyHash = &keyHash;
    w.address = &address;
    w.nowMs = nowMs;
    w.rateLimit = rateLimit;
    RunWrite(w);
    return w.result;
  }

  long long PlayerCount() override {
    Lease c(*this);
    return Count(*c);
  }

  std::vector<RankingRow> Top(long long offset, long long limit) override {
    std::vector<RankingRow> rows;
    if (offset < 0 || limit <= 0) return rows;
    Lease c(*this);
    Transaction t(*c, "BEGIN");
    // Seek to the first score of the page through the buckets, then walk the
    // order index from there: the cost does not grow with the offset.
    const auto [score, skip] = SeekPosition(*c, offset);
    if (score < 0) return rows;
    auto st = c->Prepare("SELECT " TARNWICK_RANKING_COLUMNS
                         " FROM players WHERE best_score <= ?1 AND best_score >= 0 ORDER BY " TARNWICK_RANKING_ORDER " "
                         "LIMIT ?2 OFFSET ?3");
    st.Bind(1, score).Bind(2, limit).Bind(3, skip);
    long long position = offset;
    while (st.Step()) {
      rows.push_back(ReadRankingRow(st, 0));
      rows.back().position = ++position;
    }
    return rows;
  }

  std::vector<RankingRow> Search(const std::string& query, long long offset, long long limit) override {
    std::vector<RankingRow> rows;
    const std::string fold = FoldNickname(query);
    if (fold.empty() || !IsValidUtf8(fold) || offset < 0 || limit <= 0) return rows;
    const std::string upper = PrefixUpperBound(fold);
    Lease c(*this);
    Transaction t(*c, "BEGIN");
    // Two statements, so that the index range has both ends whenever there
    // is an upper bound (an OR in the condition would walk to the end of
    // the index when fewer than `limit` players match).
    auto st = upper.empty() ? c->Prepare("SELECT " TARNWICK_RANKING_COLUMNS
                                         " FROM players WHERE nickname_fold >= ?1 AND best_score >= 0 "
                                         "ORDER BY nickname_fold, nickname LIMIT ?2 OFFSET ?3")
                            : c->Prepare("SELECT " TARNWICK_RANKING_COLUMNS
                                         " FROM players WHERE nickname_fold >= ?1 AND best_score >= 0 "
                                         "AND nickname_fold < ?4 ORDER BY nickname_fold, nickname LIMIT ?2 OFFSET ?3");
    st.Bind(1, fold).Bind(2, limit).Bind(3, offset);
    if (!upper.empty()) st.Bind(4, upper);
    while (st.Step()) rows.push_back(ReadRankingRow(st, 0));
    for (RankingRow& r : rows) r.position = Position(*c, r.score, r.bestTime, r.nickname);
    return rows;
  }

  std::optional<PlayerPage> Player(const std::string& nickname, long long historyLimit,
                                   long long challengeLimit) override {
    Lease c(*this);
    Transaction t(*c, "BEGIN");
    PlayerPage page;
    long long id = 0;
    {
      auto st = c->Prepare("SELECT id, best_day, best_net_worth, " TARNWICK_RANKING_COLUMNS
                           " FROM players WHERE nickname_fold = ?1 AND nickname = ?2 AND best_score >= 0");
      st.Bind(1, FoldNickname(nickname)).Bind(2, nickname);
      if (!st.Step()) return std::nullopt;
      id = st.Int(0);
      page.bestDay = st.Int(1);
      page.bestNetWorth = st.Text(2);
      page.row = ReadRankingRow(st, 3);
    }
    page.row.position = Position(*c, page.row.score, page.row.bestTime, page.row.nickname);
    page.players = Count(*c);
    if (historyLimit > 0) {
      auto st = c->Prepare("SELECT time, " TARNWICK_SUBMISSION_COLUMNS
                           ", verified FROM submissions WHERE player_id = ?1 ORDER BY seq DESC LIMIT ?2");
      st.Bind(1, id).Bind(2, historyLimit);
      while (st.Step()) page.history.push_back(ReadHistoryEntry(st, page.row.nickname));
    }
    page.challenges = ChallengeRows(*c, nickname, challengeLimit);
    return page;
  }

  ChallengePut PutChallengeEntry(const ChallengeBoardRow& row) override {
    Lease c(*this);
    Transaction t(*c, "BEGIN IMMEDIATE");
    ChallengePut out;
    long long before = -1;
    {
      auto st = c->Prepare("SELECT score FROM challenge_entries WHERE date = ?1 AND nickname = ?2");
      st.Bind(1, row.date).Bind(2, row.nickname);
      if (st.Step()) before = st.Int(0);
    }
    if (before < 0 || row.score > before) {
      auto st = c->Prepare(
          "INSERT INTO challenge_entries(" TARNWICK_CHALLENGE_COLUMNS ") VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) "
          "ON CONFLICT(date, nickname) DO UPDATE SET score = excluded.score, rank = excluded.rank, "
          "cash = excluded.cash, bank_balance = excluded.bank_balance, debt = excluded.debt, "
          "total_trades = excluded.total_trades, time = excluded.time");
      st.Bind(1, row.date).Bind(2, row.nickname).Bind(3, row.score).Bind(4, row.rank).Bind(5, row.cash);
      st.Bind(6, row.bankBalance).Bind(7, row.debt).Bind(8, row.totalTrades).Bind(9, row.time);
      st.Run();
      out.kept = true;
    }
    if (before < 0) {
      auto st = c->Prepare(
          "INSERT INTO challenge_days(date, players) VALUES(?1, 1) "
          "ON CONFLICT(date) DO UPDATE SET players = players + 1");
      st.Bind(1, row.date);
      st.Run();
    }
    {
      auto st = c->Prepare("SELECT score, time FROM challenge_entries WHERE date = ?1 AND nickname = ?2");
      st.Bind(1, row.date).Bind(2, row.nickname);
      if (!st.Step()) throw StoreError("The ranking database lost a challenge entry.");
      out.position = ChallengePosition(*c, row.date, st.Int(0), st.Int(1), row.nickname);
    }
    out.players = ChallengePlayers(*c, row.date);
    t.Commit();
    return out;
  }

  ChallengeBoard ChallengeBoardOf(int date, long long offset, long long limit) override {
    ChallengeBoard board;
    Lease c(*this);
    Transaction t(*c, "BEGIN");
    board.players = ChallengePlayers(*c, date);
    if (offset < 0 || limit <= 0) return board;
    auto st = c->Prepare("SELECT " TARNWICK_CHALLENGE_COLUMNS
                         " FROM challenge_entries WHERE date = ?1 ORDER BY score DESC, time, nickname "
                         "LIMIT ?2 OFFSET ?3");
    st.Bind(1, date).Bind(2, limit).Bind(3, offset);
    long long position = offset;
    while (st.Step()) {
      board.rows.push_back(ReadChallengeRow(st));
      board.rows.back().position = ++position;
    }
    return board;
  }

  std::vector<ChallengeBoardRow> ChallengeHistory(const std::string& nickname, long long limit) override {
    if (limit <= 0) return {};
    Lease c(*this);
    Transaction t(*c, "BEGIN");
    return ChallengeRows(*c, nickname, limit);
  }

 protected:
  std::string KeepChallengeSecret(const std::string& candidate) override {
    Lease c(*this);
    {
      auto st = c->Prepare("SELECT secret FROM challenge_secret WHERE id = 1");
      if (st.Step()) return st.Text(0);
    }
    Transaction t(*c, "BEGIN IMMEDIATE");
    {
      auto st = c->Prepare("INSERT INTO challenge_secret(id, secret) VALUES(1, ?1) ON CONFLICT(id) DO NOTHING");
      st.Bind(1, candidate);
      st.Run();
    }
    std::string kept;
    {
      auto st = c->Prepare("SELECT secret FROM challenge_secret WHERE id = 1");
      if (!st.Step()) throw StoreError("The ranking database kept no challenge secret.");
      kept = st.Text(0);
    }
    t.Commit();
    return kept;
  }

 private:
  // Up to `limit` entries of `nickname`, newest date first, with their
  // positions, inside the caller's transaction.
  static std::vector<ChallengeBoardRow> ChallengeRows(Connection& c, const std::string& nickname, long long limit) {
    std::vector<ChallengeBoardRow> rows;
    if (limit <= 0) return rows;
    {
      auto st = c.Prepare("SELECT " TARNWICK_CHALLENGE_COLUMNS
                          " FROM challenge_entries WHERE nickname = ?1 ORDER BY date DESC LIMIT ?2");
      st.Bind(1, nickname).Bind(2, limit);
      while (st.Step()) rows.push_back(ReadChallengeRow(st));
    }
    for (ChallengeBoardRow& r : rows) r.position = ChallengePosition(c, r.date, r.score, r.time, r.nickname);
    return rows;
  }

  // 1 + the entries of `date` before (score, time, nickname) in the board's order.
  static long long ChallengePosition(Connection& c, int date, long long score, long long time,
                                     const std::string& nickname) {
    // Two index ranges (an OR would not keep to the index).
    auto above = c.Prepare("SELECT COUNT(*) FROM challenge_entries WHERE date = ?1 AND score > ?2");
    above.Bind(1, date).Bind(2, score);
    above.Step();
    auto ties = c.Prepare(
        "SELECT COUNT(*) FROM challenge_entries WHERE date = ?1 AND score = ?2 AND (time, nickname) < (?3, ?4)");
    ties.Bind(1, date).Bind(2, score).Bind(3, time).Bind(4, nickname);
    ties.Step();
    return above.Int(0) + ties.Int(0) + 1;
  }

  static long long ChallengePlayers(Connection& c, int date) {
    auto st = c.Prepare("SELECT players FROM challenge_days WHERE date = ?1");
    st.Bind(1, date);
    return st.Step() ? st.Int(0) : 0;
  }

  // A connection taken from the pool for one call.
  class Lease {
   public:
    explicit Lease(SqliteStore& store) : store_(store) {
      {
        std::lock_guard<std::mutex> lock(store_.poolMutex_);
        if (!store_.idle_.empty()) {
          c_ = std::move(store_.idle_.back());
          store_.idle_.pop_back();
        }
      }
      if (!c_) c_ = std::make_unique<Connection>(store_.path_);
    }
    ~Lease() {
      if (c_->InTransaction()) return;  // a broken connection is dropped
      std::lock_guard<std::mutex> lock(store_.poolMutex_);
      store_.idle_.push_back(std::move(c_));
    }
    Connection* operator->() { return c_.get(); }
    Connection& operator*() { return *c_; }

   private:
    SqliteStore& store_;
    std::unique_ptr<Connection> c_;
  };

  // One write waiting for the group commit: a submission, or an attempt
  // alone (NoteAttempt) when submission is null.
  struct Write {
    const protocol::Submission* submission = nullptr;
    const VerifiedGame* game = nullptr;
    const std::string* keyHash = nullptr;
    const std::string* address = nullptr;
    long long nowMs = 0;
    long long rateLimit = 0;
    SubmitResult result;
    long long attempts = 0;
    std::exception_ptr error;
    bool done = false;
  };

  // Group commit: the first caller that finds no writer at work becomes the
  // writer, takes every write queued so far, runs them in one transaction
  // (each in its own savepoint, so a failing one takes nothing else with it)
  // and wakes the others. Under load many submissions share one commit and
  // the pages they touch; alone, a write commits at once.
  void RunWrite(Write& w) {
    std::unique_lock<std::mutex> lock(queueMutex_);
    queue_.push_back(&w);
    while (!w.done) {
      if (writerBusy_) {
        queueDone_.wait(lock);
        continue;
      }
      writerBusy_ = true;
      std::vector<Write*> batch;
      while (!queue_.empty() && batch.size() < kMaxBatch) {
        batch.push_back(queue_.front());
        queue_.pop_front();
      }
      lock.unlock();
      RunBatch(batch);
      lock.lock();
      for (Write* b : batch) b->done = true;
      writerBusy_ = false;
      queueDone_.notify_all();
    }
    if (w.error) std::rethrow_exception(w.error);
  }

  void RunBatch(const std::vector<Write*>& batch) {
    try {
      if (!writer_) {
        writer_ = std::make_unique<Connection>(path_, /*writer=*/true);
        sqlite3_wal_hook(writer_->Handle(), &SqliteStore::AfterCommit, this);
      }
      Connection& c = *writer_;
      if (walPages_.load(std::memory_order_relaxed) >= kForcePages) {
        // The checkpointer has fallen behind (a busy machine): the log is
        // checkpointed here, before the batch and outside its commit, so that
        // it cannot outgrow a small volume.
        int logged = 0, done = 0;
        if (sqlite3_wal_checkpoint_v2(c.Handle(), nullptr, SQLITE_CHECKPOINT_RESTART, &logged, &done) == SQLITE_OK &&
            done == logged)
          walPages_.store(0, std::memory_order_relaxed);
      }
      Transaction t(c, "BEGIN IMMEDIATE");
      for (Write* w : batch) {
        c.Prepare("SAVEPOINT one").Run();
        try {
          if (w->submission)
            w->result = ApplySubmit(c, *w->submission, *w->game, *w->keyHash, *w->address, w->nowMs, w->rateLimit);
          else
            w->attempts = CountAttempt(c, *w->address, w->nowMs);
          c.Prepare("RELEASE one").Run();
        } catch (...) {
          w->error = std::current_exception();
          c.Exec("ROLLBACK TO one");
          c.Exec("RELEASE one");
        }
      }
      t.Commit();
    } catch (...) {
      writer_.reset();  // a connection in an unknown state is not kept
      for (Write* w : batch)
        if (!w->error) w->error = std::current_exception();
    }
  }

  SubmitResult ApplySubmit(Connection& c, const protocol::Submission& s, const VerifiedGame& game,
                           const std::string& keyHash,
                           const std::string& address, long long nowMs, long long rateLimit) {
    SubmitResult result;
    long long attempts = owner_ ? memoryAttempts_.Note(address, nowMs / 60000) : 0;
    if (attempts == 0) attempts = CountAttempt(c, address, nowMs);
    if (rateLimit > 0 && attempts > rateLimit) {
      result.status = SubmitStatus::RateLimited;
      return result;
    }

    long long playerId = 0, bestScore = 0, bestTime = 0, seq = 1;
    {
      auto st = c.Prepare(
          "SELECT id, key_hash, best_score, best_time, submissions FROM players "
          "WHERE nickname_fold = ?1 AND nickname = ?2");
      st.Bind(1, FoldNickname(s.nickname)).Bind(2, s.nickname);
      if (st.Step()) {
        if (st.Text(1) != keyHash) {
          result.status = SubmitStatus::NicknameTaken;
        } else {
          playerId = st.Int(0);
          bestScore = st.Int(2);
          bestTime = st.Int(3);
          seq = st.Int(4) + 1;
        }
      }
    }
    if (result.status == SubmitStatus::NicknameTaken) return result;  // the attempt still counts
    if (playerId == 0) {
      auto st = c.Prepare(
          "INSERT INTO players(nickname, nickname_fold, key_hash, best_score, best_time, best_rank, "
          "best_total_trades, best_efficiency, best_day, best_net_worth, last_time, submissions) "
          "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?5, 1) RETURNING id");
      st.Bind(1, s.nickname).Bind(2, FoldNickname(s.nickname)).Bind(3, keyHash);
      BindBest(st, 4, s, nowMs, game);
      if (!st.Step()) throw StoreError("The ranking database did not create the player.");
      playerId = st.Int(0);
      st.Run();
      MoveBuckets(c, -1, s.score);
      bestScore = s.score;
      bestTime = nowMs;
    } else if (s.score > bestScore) {
      auto st = c.Prepare(
          "UPDATE players SET best_score = ?2, best_time = ?3, best_rank = ?4, best_total_trades = ?5, "
          "best_efficiency = ?6, best_day = ?7, best_net_worth = ?8, last_time = ?3, "
          "submissions = submissions + 1 WHERE id = ?1");
      st.Bind(1, playerId);
      BindBest(st, 2, s, nowMs, game);
      st.Run();
      MoveBuckets(c, bestScore, s.score);  // -1: a player without a verified game comes in
      bestScore = s.score;
      bestTime = nowMs;
    } else {
      auto st = c.Prepare("UPDATE players SET last_time = ?2, submissions = submissions + 1 WHERE id = ?1");
      st.Bind(1, playerId).Bind(2, nowMs);
      st.Run();
    }
    {
      auto st = c.Prepare("INSERT INTO submissions(player_id, time, " TARNWICK_SUBMISSION_COLUMNS
                          ", seq, verified) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, "
                          "?15, ?16, ?17, ?18, ?19, 1)");
      st.Bind(1, playerId).Bind(2, nowMs);
      int parameter = 3;
      ForEachSubmissionField(s, [&](const auto& field) { st.Bind(parameter++, field); });
      st.Bind(parameter, seq);
      st.Run();
    }
    result.position = Position(c, bestScore, bestTime, s.nickname);
    result.players = Count(c);
    return result;
  }

  void OpenSchema(Connection& c) {
    Transaction t(c, "BEGIN IMMEDIATE");
    int version = 0;
    {
      auto st = c.Prepare("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'schema_version'");
      st.Step();
      if (st.Int(0) == 1) {
        auto v = c.Prepare("SELECT version FROM schema_version");
        if (v.Step()) version = static_cast<int>(v.Int(0));
      }
    }
    if (version == 0) {
      auto st = c.Prepare("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'");
      st.Step();
      const bool empty = st.Int(0) == 0;
      if (!empty && version == 0) {
        auto has = c.Prepare("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'schema_version'");
        has.Step();
        if (has.Int(0) == 0)
          throw StoreError("The file \"" + path_ + "\" is an SQLite database of something else than the ranking.");
        throw StoreError("The ranking database \"" + path_ + "\" has no schema version.");
      }
      c.Exec(kSchemaV2.data());
      c.Exec(kMigrateV2ToV3);
    } else if (version == 1) {
      c.Exec(kMigrateV1ToV2.data());
      c.Exec(FillScoreBucketsSql().c_str());
      c.Exec(kMigrateV2ToV3);
    } else if (version == 2) {
      c.Exec(kMigrateV2ToV3);
    } else if (version != kSchemaVersion) {
      throw SchemaVersionError("The ranking database \"" + path_ + "\"", version);
    }
    c.Exec(kChallengeTables);
    KeepBucketLevels(c);
    t.Commit();
  }

  // Counts the buckets again when the database's were counted at other
  // levels than kBucketLevels (ranking.h), and records these.
  static void KeepBucketLevels(Connection& c) {
    c.Exec("CREATE TABLE IF NOT EXISTS ranking_levels(levels TEXT NOT NULL)");
    std::string recorded = kHistoricLevels;
    {
      auto st = c.Prepare("SELECT levels FROM ranking_levels");
      if (st.Step()) recorded = st.Text(0);
    }
    const std::string levels = BucketLevelsText();
    if (recorded != levels) {
      c.Exec("DELETE FROM score_buckets");
      c.Exec(FillScoreBucketsSql().c_str());
    }
    c.Exec("DELETE FROM ranking_levels");
    auto st = c.Prepare("INSERT INTO ranking_levels(levels) VALUES(?1)");
    st.Bind(1, levels);
    st.Run();
  }

  // The attempts of the latest two minutes of the table into memory (the
  // rows go: memory holds them now).
  void LoadAttempts(Connection& c) {
    Transaction t(c, "BEGIN IMMEDIATE");
    {
      auto st = c.Prepare(
          "SELECT minute, address, attempts FROM rate_limits "
          "WHERE minute >= (SELECT MAX(minute) FROM rate_limits) - 1");
      while (st.Step()) memoryAttempts_.Put(st.Int(0), st.Text(1), st.Int(2));
    }
    c.Exec("DELETE FROM rate_limits");
    t.Commit();
  }

  void SaveAttempts(Connection& c) {
    Transaction t(c, "BEGIN IMMEDIATE");
    memoryAttempts_.ForEach([&](long long minute, const std::string& address, long long attempts) {
      auto st = c.Prepare(
          "INSERT INTO rate_limits(address, minute, attempts) VALUES(?1, ?2, ?3) "
          "ON CONFLICT(minute, address) DO UPDATE SET attempts = attempts + excluded.attempts");
      st.Bind(1, address).Bind(2, minute).Bind(3, attempts);
      st.Run();
    });
    t.Commit();
  }

  static long long CountAttempt(Connection& c, const std::string& address, long long nowMs) {
    const long long minute = nowMs / 60000;
    {
      // At most 64 old rows per attempt: the rows of a busy minute go away
      // over the next ones instead of all in one transaction.
      auto st = c.Prepare(
          "DELETE FROM rate_limits WHERE (minute, address) IN "
          "(SELECT minute, address FROM rate_limits WHERE minute < ?1 LIMIT 64)");
      st.Bind(1, minute - 1);
      st.Run();
    }
    auto st = c.Prepare(
        "INSERT INTO rate_limits(address, minute, attempts) VALUES(?1, ?2, 1) "
        "ON CONFLICT(minute, address) DO UPDATE SET attempts = attempts + 1 RETURNING attempts");
    st.Bind(1, address).Bind(2, minute);
    if (!st.Step()) throw StoreError("The ranking database did not count the attempt.");
    const long long attempts = st.Int(0);
    st.Run();
    return attempts;
  }

  // Moves one player from score `from` (-1: none) to score `to` (-1: none).
  static void MoveBuckets(Connection& c, long long from, long long to) {
    for (int level : kBucketLevels) {
      if (from >= 0 && to >= 0 && (from >> level) == (to >> level)) continue;
      if (from >= 0) {
        auto st = c.Prepare("UPDATE score_buckets SET players = players - 1 WHERE level = ?1 AND bucket = ?2");
        st.Bind(1, level).Bind(2, from >> level);
        st.Run();
        auto del = c.Prepare("DELETE FROM score_buckets WHERE level = ?1 AND bucket = ?2 AND players <= 0");
        del.Bind(1, level).Bind(2, from >> level);
        del.Run();
      }
      if (to >= 0) {
        auto st = c.Prepare(
            "INSERT INTO score_buckets(level, bucket, players) VALUES(?1, ?2, 1) "
            "ON CONFLICT(level, bucket) DO UPDATE SET players = players + 1");
        st.Bind(1, level).Bind(2, to >> level);
        st.Run();
      }
    }
  }

  long long Count(Connection& c) const {
    auto st = c.Prepare(countSql_.c_str());
    st.Step();
    return st.Int(0);
  }

  // Players with a best score strictly above `score`: one statement over
  // the bucket ranges of every level (built from kBucketLevels).
  long long CountAbove(Connection& c, long long score) const {
    auto st = c.Prepare(countAboveSql_.c_str());
    st.Bind(1, score);
    st.Step();
    return st.Int(0);
  }

  // 1 + the players before (score, time, nickname): the buckets above, and
  // the ties before as the score's level-0 bucket less the player and the
  // ties after (at most kTiesScanned rows of the order index), or past that
  // counted.
  long long Position(Connection& c, long long score, long long bestTime, const std::string& nickname) const {
    long long ties = 0;
    {
      auto st = c.Prepare(tiesFromBucketSql_.c_str());
      st.Bind(1, score).Bind(2, bestTime).Bind(3, nickname);
      st.Step();
      ties = st.Int(0);
    }
    if (ties < 0) {
      auto st = c.Prepare(tiesBeforeSql_.c_str());
      st.Bind(1, score).Bind(2, bestTime).Bind(3, nickname);
      st.Step();
      ties = st.Int(0);
    }
    return CountAbove(c, score) + ties + 1;
  }

  // The best score of the player at 0-based `offset` in the ranking and how
  // many players with that score or above come before them, or score -1
  // when the ranking is shorter. Walks the buckets from the top level down,
  // highest bucket first, at most 64 rows per level.
  static std::pair<long long, long long> SeekPosition(Connection& c, long long offset) {
    long long before = 0;  // players in higher buckets than the current one
    long long lowBucket = 0, highBucket = std::numeric_limits<long long>::max();  // exclusive range at this level
    constexpr int kLevelCount = static_cast<int>(std::size(kBucketLevels));
    lowBucket = -1;
    for (int i = kLevelCount - 1; i >= 0; --i) {
      const int level = kBucketLevels[i];
      auto st = c.Prepare(
          "SELECT bucket, players FROM score_buckets WHERE level = ?1 AND bucket > ?2 AND bucket < ?3 "
          "ORDER BY bucket DESC");
      st.Bind(1, level).Bind(2, lowBucket).Bind(3, highBucket);
      bool found = false;
      long long bucket = 0;
      while (st.Step()) {
        const long long n = st.Int(1);
        if (before + n > offset) {
          bucket = st.Int(0);
          found = true;
          break;
        }
        before += n;
      }
      if (!found) return {-1, 0};
      if (i == 0) return {bucket, offset - before};
      const int child = kBucketLevels[i - 1];
      lowBucket = (bucket << (level - child)) - 1;
      highBucket = (bucket + 1) << (level - child);
    }
    return {-1, 0};
  }

  // Called by SQLite after each commit of the writer with the pages in the log.
  static int AfterCommit(void* self, sqlite3*, const char*, int pages) {
    auto* store = static_cast<SqliteStore*>(self);
    store->walPages_.store(pages, std::memory_order_relaxed);
    if (pages >= kCheckpointPages) {
      std::lock_guard<std::mutex> lock(store->checkpointMutex_);
      store->checkpointWanted_ = true;
      store->checkpointWake_.notify_one();
    }
    return SQLITE_OK;
  }

  void Checkpoints() {
    std::unique_ptr<Connection> c;
    std::unique_lock<std::mutex> lock(checkpointMutex_);
    while (!stopCheckpoints_) {
      checkpointWake_.wait_for(lock, kCheckpointTick, [this] { return checkpointWanted_ || stopCheckpoints_; });
      checkpointWanted_ = false;
      const int pages = walPages_.load(std::memory_order_relaxed);
      if (stopCheckpoints_ || pages < kCheckpointPages) continue;
      lock.unlock();
      try {
        if (!c) c = std::make_unique<Connection>(path_);
        int logged = 0, done = 0;
        int rc = SQLITE_BUSY;
        if (pages < kForcePages)
          rc = sqlite3_wal_checkpoint_v2(c->Handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &logged, &done);
        if ((rc != SQLITE_OK || done < logged) && walPages_.load(std::memory_order_relaxed) >= kForcePages) {
          // Writers never pause for long enough: take the writer's turn of
          // the group commit (the submissions queue up meanwhile and go in
          // one batch after), and wait for readers of old snapshots.
          {
            std::unique_lock<std::mutex> queue(queueMutex_);
            queueDone_.wait(queue, [this] { return !writerBusy_; });
            writerBusy_ = true;
          }
          rc = sqlite3_wal_checkpoint_v2(c->Handle(), nullptr, SQLITE_CHECKPOINT_RESTART, &logged, &done);
          {
            std::lock_guard<std::mutex> queue(queueMutex_);
            writerBusy_ = false;
          }
          queueDone_.notify_all();
        }
        // Done: the next commit starts the log again from its beginning.
        if (rc == SQLITE_OK && logged >= 0 && done == logged) walPages_.store(0, std::memory_order_relaxed);
      } catch (const StoreError&) {
        c.reset();  // tried again at the next tick
      }
      lock.lock();
    }
  }

  const std::string path_;
  // Built from the ranking's levels (ranking.h); kept for the life of the
  // store, whose connections cache the statement by this text's address.
  const std::string countAboveSql_ = "SELECT " + CountAboveSql("?1");
  // The ties before from the bucket, or -1 when kTiesScanned or more come
  // after (then tiesBeforeSql_ counts them).
  const std::string tiesFromBucketSql_ =
      "SELECT CASE WHEN t.after < " + std::to_string(kTiesScanned) +
      " THEN COALESCE((SELECT players FROM score_buckets WHERE level = 0 AND bucket = ?1), 0) - 1 - t.after "
      "ELSE -1 END FROM (SELECT COUNT(*) AS after FROM (SELECT 1 FROM players WHERE " +
      TiesAfterSql("?1", "?2", "?3") + " LIMIT " + std::to_string(kTiesScanned) + ")) t";
  const std::string tiesBeforeSql_ = "SELECT COUNT(*) FROM players WHERE " + TiesBeforeSql("?1", "?2", "?3");
  const std::string countSql_ =
      "SELECT COALESCE(SUM(players), 0) FROM score_buckets WHERE level = " + std::to_string(kTopBucketLevel);
  int ownerFd_ = -1;
  bool owner_ = false;
  MemoryAttempts memoryAttempts_;
  std::mutex poolMutex_;
  std::vector<std::unique_ptr<Connection>> idle_;
  static constexpr std::size_t kMaxBatch = 256;
  std::mutex queueMutex_;
  std::condition_variable queueDone_;
  std::deque<Write*> queue_;
  bool writerBusy_ = false;
  std::unique_ptr<Connection> writer_;  // used by the writer of the moment only
  std::atomic<int> walPages_{0};
  std::mutex checkpointMutex_;
  std::condition_variable checkpointWake_;
  bool stopCheckpoints_ = false;
  bool checkpointWanted_ = false;
  std::thread checkpointer_;
};

}  // namespace

std::unique_ptr<Store> OpenSqliteStore(const std::string& path) {
  // No global memory statistics: they take a process-wide mutex on every
  // allocation. Only possible before SQLite starts; later calls change nothing.
  static const int configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  (void)configured;
  return std::make_unique<SqliteStore>(path);
}

}  // namespace tarnwick::server

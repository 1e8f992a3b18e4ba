// tarnwick-floor-server: the floor the ranking server's figures are measured
// against (bench/server/compare.sh). Built from the same parts, as plainly as
// they go: cpp-httplib with TCP_NODELAY and a thread pool, nlohmann/json, the
// rules library's replay, one prepared upsert per submission (SQLite or
// PostgreSQL, on the database the real server made and the seed tools
// filled), and positions from a counting structure in memory (a Fenwick tree
// over the scores). A submission costs what it costs the project at the
// least: the document is parsed, its record decoded and replayed in the
// shipped world files by the same protocol::VerifySubmission (ReplayGame)
// the server calls, and a game the replay does not reproduce is refused.
// Beyond that it checks nothing, keeps no history of its own, has no rate
// limit and no bounds: it only shows what the parts cost.
//   tarnwick-floor-server PORT sqlite:PATH | postgresql://...
#include <httplib.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "protocol.h"
#include "replay.h"

namespace {

// Players per score, for scores 0 .. kScores-1 (higher ones count as the top).
constexpr long long kScores = 1 << 22;

// Score s is kept at index s + 1, because a Fenwick tree cannot use index 0; tree_[i] counts the
// players in the (i & -i) scores that end at index i. Each public method takes the mutex, so the
// tree and the total agree whenever one of them is read.
class Counts {
 public:
  Counts() : tree_(kScores + 1, 0) {}
  void Add(long long score, int delta) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Reaches every node whose range covers the score, at most 23 of them. Score 5 sits at index 6
    // and touches 6, 8, 16, 32 and so on up to 4194304.
    for (long long i = Clamp(score) + 1; i <= kScores; i += i & -i) tree_[i] += delta;
    total_ += delta;
  }
  // Players with a score above `score`.
  long long Above(long long score) {
    std::lock_guard<std::mutex> lock(mutex_);
    long long atOrBelow = 0;
    // Dropping the lowest set bit steps through adjoining ranges down to 0: for score 5, tree_[6]
    // holds scores 4 and 5 and tree_[4] scores 0 to 3. Players with the same score are thus
    // included here and not counted as above.
    for (long long i = Clamp(score) + 1; i > 0; i -= i & -i) atOrBelow += tree_[i];
    return total_ - atOrBelow;
  }
  long long Total() {
    std::lock_guard<std::mutex> lock(mutex_);
    return total_;
  }
  // The score of the player at `offset` (0 = the best) and the players above that score.
  std::pair<long long, long long> ScoreAt(long long offset) {
    std::lock_guard<std::mutex> lock(mutex_);
    // From the bottom: the rank from below is total - offset.
    long long want = total_ - offset, pos = 0;
    // Finds the largest index whose running count is still below want; the player sought sits one
    // index further, which is score pos. With bests 3, 5, 5, offset 2 gives want 1 and pos 3,
    // offset 0 gives want 3 and pos 5. The first step spans the whole tree, whose count is not
    // below want for any offset from 0 up, so pos + 1 stays inside the tree. An offset at or past
    // the total leaves pos at 0.
    for (long long step = kScores; step > 0; step >>= 1)
      if (pos + step <= kScores && tree_[pos + step] < want) {
        pos += step;
        want -= tree_[pos];
      }
    long long atOrBelow = 0;
    // Counts again with the whole tie group included. With bests 3, 5, 5 and offset 1 the result
    // is score 5 with 0 above, which tells the caller that the player is the second of the fives.
    for (long long i = pos + 1; i > 0; i -= i & -i) atOrBelow += tree_[i];
    return {pos, total_ - atOrBelow};
  }

 private:
  // Keeps the index inside the tree: -3 counts as 0, and 5000000 as 4194303.
  static long long Clamp(long long s) { return s < 0 ? 0 : s >= kScores ? kScores - 1 : s; }
  std::mutex mutex_;
  std::vector<int> tree_;
  long long total_ = 0;
};

struct Row {
  std::string nickname;
  long long score = 0, time = 0;
};

// One database: SQLite (a writer under a mutex, a reader per thread) or
// PostgreSQL (a connection per thread).
class Db {
 public:
  virtual ~Db() = default;
  // The upsert; returns the best score before (-1 for a new player).
  virtual void Upsert(const std::string& nick, const std::string& keyHash, long long score, long long now) = 0;
  // `skip` passes over players tied at `score` that belong to earlier pages; it is not an offset
  // into the whole board.
  virtual std::vector<Row> Page(long long score, long long skip, long long limit) = 0;  // from `score` down
  // False when there is no such nickname, with `row` and `history` left as they were; otherwise
  // `history` receives up to 200 scores, newest first.
  virtual bool Player(const std::string& nick, Row& row, std::vector<long long>& history) = 0;
  virtual void All(const std::function<void(const std::string&, long long)>& each) = 0;
};

class SqliteDb final : public Db {
 public:
  explicit SqliteDb(std::string path) : path_(std::move(path)), writer_(Open()) {}
  void Upsert(const std::string& nick, const std::string& keyHash, long long score, long long now) override {
    // The connection is opened without SQLite's own locking and the statement is shared by all
    // submissions, so binding, step and reset must stay together under this lock.
    std::lock_guard<std::mutex> lock(writeMutex_);
    sqlite3_stmt* st = Stmt(writer_, upsert_,
                            "INSERT INTO players(nickname, nickname_fold, key_hash, best_score, best_time, best_rank, "
                            "best_total_trades, best_efficiency, last_time, submissions) "
                            "VALUES(?1, lower(?1), ?2, ?3, ?4, 1, 0, 0, ?4, 1) ON CONFLICT(nickname_fold, nickname) "
                            "DO UPDATE SET best_score = max(best_score, excluded.best_score), last_time = ?4, "
                            "submissions = submissions + 1");
    sqlite3_bind_text(st, 1, nick.data(), static_cast<int>(nick.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, keyHash.data(), static_cast<int>(keyHash.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 3, score);
    sqlite3_bind_int64(st, 4, now);
    sqlite3_step(st);
    // A statement that has been stepped takes no new bindings until it is reset, so each use of a
    // kept statement ends with one.
    sqlite3_reset(st);
  }
  std::vector<Row> Page(long long score, long long skip, long long limit) override {
    Reader& r = Local();
    sqlite3_stmt* st = Stmt(r.db, r.page,
                            "SELECT nickname, best_score, best_time FROM players WHERE best_score <= ?1 "
                            "ORDER BY best_score DESC, best_time, nickname LIMIT ?3 OFFSET ?2");
    sqlite3_bind_int64(st, 1, score);
    sqlite3_bind_int64(st, 2, skip);
    sqlite3_bind_int64(st, 3, limit);
    std::vector<Row> rows;
    // SQLite's text pointer is good only until the next step or reset; building the Row copies it
    // in time.
    while (sqlite3_step(st) == SQLITE_ROW)
      rows.push_back({reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_int64(st, 1),
                      sqlite3_column_int64(st, 2)});
    sqlite3_reset(st);
    return rows;
  }
  bool Player(const std::string& nick, Row& row, std::vector<long long>& history) override {
    Reader& r = Local();
    // Both columns of the upsert's conflict target are compared, so at most one row can match.
    sqlite3_stmt* st = Stmt(r.db, r.player,
                            "SELECT id, best_score, best_time FROM players WHERE nickname_fold = lower(?1) AND "
                            "nickname = ?1");
    sqlite3_bind_text(st, 1, nick.data(), static_cast<int>(nick.size()), SQLITE_TRANSIENT);
    const bool found = sqlite3_step(st) == SQLITE_ROW;
    long long id = 0;
    // The columns must be read before the reset below, which takes the row away.
    if (found) row = {nick, sqlite3_column_int64(st, 1), sqlite3_column_int64(st, 2)}, id = sqlite3_column_int64(st, 0);
    // Only one step was made, so the query is still open here; the reset ends its read even when
    // the player was not found.
    sqlite3_reset(st);
    if (!found) return false;
    sqlite3_stmt* h = Stmt(r.db, r.history,
                           "SELECT score FROM submissions WHERE player_id = ?1 ORDER BY seq DESC LIMIT 200");
    sqlite3_bind_int64(h, 1, id);
    while (sqlite3_step(h) == SQLITE_ROW) history.push_back(sqlite3_column_int64(h, 0));
    sqlite3_reset(h);
    return true;
  }
  void All(const std::function<void(const std::string&, long long)>& each) override {
    // Prepared for one use and finalized, unlike the kept statements. It uses writer_ without the
    // lock, which holds because main() calls All before the server listens.
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(writer_, "SELECT nickname, best_score FROM players", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
      each(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_int64(st, 1));
    sqlite3_finalize(st);
  }

 private:
  // A thread's own connection with the statements prepared on it; each stays null until its first
  // use.
  struct Reader {
    sqlite3* db = nullptr;
    sqlite3_stmt *page = nullptr, *player = nullptr, *history = nullptr;
  };
  sqlite3* Open() {
    sqlite3* db = nullptr;
    // Without the create flag a missing file is an error, not a new empty database. NOMUTEX leaves
    // it to the callers that no two threads use one connection at once.
    if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "cannot open %s\n", path_.c_str());
      std::exit(2);
    }
    // Waits up to 5 seconds for another connection's lock before giving up; set first, so that it
    // also covers the switch to WAL below.
    sqlite3_busy_timeout(db, 5000);
    // WAL lets the readers go on while the writer commits, and NORMAL does without a disk sync at
    // each commit. The sync and mapping settings belong to the connection, so every Open() repeats
    // them.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA mmap_size=4294967296", nullptr,
                 nullptr, nullptr);
    return db;
  }
  Reader& Local() {
    // Keyed by the object, so that two databases used on one thread do not share a connection. The
    // reference handed out stays valid when the map grows.
    thread_local std::unordered_map<const SqliteDb*, Reader> readers;
    Reader& r = readers[this];
    if (!r.db) r.db = Open();
    return r;
  }
  // `st` is the caller's slot: the first call fills it and later calls ignore `sql`. A slot must
  // therefore stay with one query and one connection.
  static sqlite3_stmt* Stmt(sqlite3* db, sqlite3_stmt*& st, const char* sql) {
    if (!st) sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    return st;
  }
  // Declared before writer_ because members are initialised in this order and Open() reads the
  // path.
  std::string path_;
  std::mutex writeMutex_;
  sqlite3* writer_;
  sqlite3_stmt* upsert_ = nullptr;
};

class PgDb final : public Db {
 public:
  // Connects to nothing yet; each thread connects at its first Exec().
  explicit PgDb(std::string url) : url_(std::move(url)) {}
  void Upsert(const std::string& nick, const std::string& keyHash, long long score, long long now) override {
    // Named strings, because the array below holds only pointers into them and they must live
    // until Exec() returns.
    const std::string s = std::to_string(score), t = std::to_string(now);
    const char* v[] = {nick.c_str(), keyHash.c_str(), s.c_str(), t.c_str()};
    // No lock is needed on this side: each thread has its own connection, and the database settles
    // upserts that meet on one nickname.
    PQclear(Exec("upsert",
                 "INSERT INTO players(nickname, nickname_fold, key_hash, best_score, best_time, best_rank, "
                 "best_total_trades, best_efficiency, last_time, submissions) "
                 "VALUES($1, lower($1), $2, $3, $4, 1, 0, 0, $4, 1) ON CONFLICT(nickname) DO UPDATE SET "
                 "best_score = GREATEST(players.best_score, excluded.best_score), last_time = $4, "
                 "submissions = players.submissions + 1",
                 4, v));
  }
  std::vector<Row> Page(long long score, long long skip, long long limit) override {
    const std::string a = std::to_string(score), b = std::to_string(skip), c = std::to_string(limit);
    const char* v[] = {a.c_str(), b.c_str(), c.c_str()};
    PGresult* r = Exec("page",
                       "SELECT nickname, best_score, best_time FROM players WHERE best_score <= $1 "
                       "ORDER BY best_score DESC, best_time, nickname LIMIT $3 OFFSET $2",
                       3, v);
    std::vector<Row> rows;
    // The values point into the result, so the rows copy them before PQclear frees it.
    for (int i = 0; i < PQntuples(r); ++i)
      rows.push_back({PQgetvalue(r, i, 0), std::atoll(PQgetvalue(r, i, 1)), std::atoll(PQgetvalue(r, i, 2))});
    PQclear(r);
    return rows;
  }
  bool Player(const std::string& nick, Row& row, std::vector<long long>& history) override {
    const char* v[] = {nick.c_str()};
    PGresult* r = Exec("player", "SELECT id, best_score, best_time FROM players WHERE nickname = $1", 1, v);
    const bool found = PQntuples(r) == 1;
    std::string id;
    // The id stays text, as it goes straight back as a parameter; it is copied before the result
    // is freed.
    if (found) row = {nick, std::atoll(PQgetvalue(r, 0, 1)), std::atoll(PQgetvalue(r, 0, 2))}, id = PQgetvalue(r, 0, 0);
    PQclear(r);
    if (!found) return false;
    const char* w[] = {id.c_str()};
    PGresult* h = Exec("history", "SELECT score FROM submissions WHERE player_id = $1 ORDER BY id DESC LIMIT 200", 1, w);
    for (int i = 0; i < PQntuples(h); ++i) history.push_back(std::atoll(PQgetvalue(h, i, 0)));
    PQclear(h);
    return true;
  }
  void All(const std::function<void(const std::string&, long long)>& each) override {
    // The whole table is held in memory before the first call of `each`.
    PGresult* r = Exec("all", "SELECT nickname, best_score FROM players", 0, nullptr);
    for (int i = 0; i < PQntuples(r); ++i) each(PQgetvalue(r, i, 0), std::atoll(PQgetvalue(r, i, 1)));
    PQclear(r);
  }

 private:
  // Prepared statements belong to a connection, so the names already prepared are noted beside it.
  struct Conn {
    PGconn* c = nullptr;
    std::unordered_map<std::string, bool> prepared;
  };
  // Runs `sql` under `name`, preparing it the first time this thread uses the name. Later calls
  // send only the name, so one name must always go with the same text. The caller frees the result
  // with PQclear.
  PGresult* Exec(const char* name, const char* sql, int n, const char* const* values) {
    thread_local std::unordered_map<const PgDb*, Conn> conns;
    Conn& c = conns[this];
    if (!c.c) c.c = PQconnectdb(url_.c_str());
    if (!c.prepared[name]) {
      PQclear(PQprepare(c.c, name, sql, n, nullptr));
      c.prepared[name] = true;
    }
    // No lengths or formats are given, so the parameters are zero-terminated text, and the final 0
    // asks for text back, which the callers read with atoll.
    return PQexecPrepared(c.c, name, n, values, nullptr, nullptr, 0);
  }
  std::string url_;
};

// Works in a single pass, so the & of an entity it has just written is not escaped again: a<b
// becomes a&lt;b.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tarnwick-floor-server PORT sqlite:PATH|postgresql://...\n");
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const std::string database = argv[2];
  std::unique_ptr<Db> db;
  // rfind from position 0 tests for the prefix, and 7 is its length: sqlite:/tmp/a.db opens
  // /tmp/a.db. Any other text goes to libpq whole.
  if (database.rfind("sqlite:", 0) == 0) db = std::make_unique<SqliteDb>(database.substr(7));
  else db = std::make_unique<PgDb>(database);

  Counts counts;
  // Guards `best` and keeps each change to it together with the matching change in `counts`.
  std::mutex bestMutex;
  std::unordered_map<std::string, long long> best;
  // Both structures are filled before the server listens, so no lock is taken here and the first
  // request already sees the full board.
  db->All([&](const std::string& nick, long long score) {
    best.emplace(nick, score);
    counts.Add(score, 1);
  });

  WorldFiles world;
  std::string worldError;
  if (!ReadWorldFiles(TARNWICK_WORLD_DIR, world, worldError)) {
    std::fprintf(stderr, "floor: the world files: %s\n", worldError.c_str());
    return 2;
  }

  httplib::Server server;
  // Database connections are held per thread, so the pool's size also limits how many the handlers
  // open.
  server.new_task_queue = [] { return new httplib::ThreadPool(16); };
  // Short answers leave at once instead of waiting to be joined with later data.
  server.set_tcp_nodelay(true);
  server.set_payload_max_length(tarnwick::protocol::kMaxSubmissionBytes);
  server.Post("/ranking/submit", [&](const httplib::Request& req, httplib::Response& res) {
    // Parse, decode the record, replay it: the work no submission can skip.
    const auto doc = nlohmann::json::parse(req.body, nullptr, false);
    // The parse above does not throw: a broken body gives a discarded value, which fails the
    // is_object() test below.
    tarnwick::protocol::Submission sent;
    std::string error;
    try {
      // The throw joins the exceptions of at() and get(), so a wrong version, a missing field, a
      // wrong type and an undecodable record all end in the one 400 below.
      if (!doc.is_object() || doc.value("protocol", 0) != tarnwick::protocol::kProtocolVersion) throw 0;
      sent.version = doc.at("version").get<std::string>();
      sent.nickname = doc.at("nickname").get<std::string>();
      sent.key = doc.at("key").get<std::string>();
      sent.rankName = doc.at("rankName").get<std::string>();
      // The first entry spells out std::pair so that the list's type can be deduced; the others
      // are converted to it, which requires every field listed to have the same type.
      for (auto [name, field] : {std::pair{"score", &sent.score}, {"rank", &sent.rank},
                                 {"totalTrades", &sent.totalTrades}, {"itemsSold", &sent.itemsSold},
                                 {"tradesWithProfit", &sent.tradesWithProfit}, {"tradesWithLoss", &sent.tradesWithLoss},
                                 {"incidents", &sent.incidents}, {"incidentsSolved", &sent.incidentsSolved},
                                 {"loadCount", &sent.loadCount}, {"efficiency", &sent.efficiency},
                                 {"cash", &sent.cash}, {"bankBalance", &sent.bankBalance}, {"debt", &sent.debt},
                                 {"day", &sent.day}, {"beat", &sent.beat}})
        *field = doc.at(name).get<long long>();
      if (!tarnwick::protocol::DecodeRecord(doc.at("record").get<std::string>(), kMaxRecordBytes, sent.record,
                                            error))
        throw 0;
    } catch (...) {
      res.status = 400;
      return;
    }
    // A well-formed submission that fails here gets 422 with the reason as text, and neither the
    // database nor the board has been touched yet.
    const tarnwick::protocol::Verification verified = tarnwick::protocol::VerifySubmission(sent, world, ReplayLimits{});
    if (!verified.ok) {
      res.status = 422;
      res.set_content(verified.reason, "text/plain");
      return;
    }
    const std::string& nick = sent.nickname;
    const long long score = sent.score;
    // The time is a constant, so new players with equal scores also tie on best_time and Page
    // orders them by nickname.
    db->Upsert(nick, sent.key, score, 1'765'000'000'000LL);
    long long bestNow = score;
    {
      // Held from the lookup to the last change of the counts, so that two submissions of one
      // player cannot both take out the same old best. Counts takes its own mutex inside this one
      // and never the other way round.
      std::lock_guard<std::mutex> lock(bestMutex);
      auto [it, inserted] = best.emplace(nick, score);
      if (inserted) {
        counts.Add(score, 1);
      } else if (score > it->second) {
        // A better score moves the player: from 700 to 900, one leaves 700 and one joins 900, and
        // the total ends unchanged. An equal or lower score changes nothing.
        counts.Add(it->second, -1);
        counts.Add(score, 1);
        it->second = score;
      }
      // The position reported is that of the player's best, which may be higher than the score
      // just sent.
      bestNow = it->second;
    }
    // Ties share a position: with bests 900, 700, 700 both players at 700 are number 2.
    res.set_content(nlohmann::json{{"accepted", true}, {"position", counts.Above(bestNow) + 1},
                                   {"players", counts.Total()}}
                        .dump(),
                    "application/json");
  });
  server.Get("/ranking", [&](const httplib::Request& req, httplib::Response& res) {
    // A missing page, a text that is not a number, 0 and negative numbers all give page 1.
    const long long page = req.has_param("page") ? std::max(1LL, std::atoll(req.get_param_value("page").c_str())) : 1;
    const long long offset = (page - 1) * 50;
    // Spares the database from stepping over every better player. If page 3 (offset 100) starts at
    // score 700 with 96 players above it, Page starts at 700 and skips only 4 rows.
    const auto [score, above] = counts.ScoreAt(offset);
    std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Ranking</title></head><body><table>";
    // Rows are numbered one after the other, ties included, unlike the shared positions that Above
    // gives.
    long long position = offset;
    for (const Row& r : db->Page(score, offset - above, 50))
      html += "<tr><td>" + std::to_string(++position) + "</td><td>" + Escape(r.nickname) + "</td><td>" +
              std::to_string(r.score) + "</td></tr>";
    html += "</table></body></html>";
    res.set_content(html, "text/html; charset=utf-8");
  });
  server.Get("/ranking/player/([^/]+)", [&](const httplib::Request& req, httplib::Response& res) {
    Row row;
    std::vector<long long> history;
    // The pattern admits a single path segment; its text is looked up as the nickname, and an
    // unknown one gets a 404 without a body.
    if (!db->Player(req.matches[1], row, history)) {
      res.status = 404;
      return;
    }
    // The nickname was chosen by whoever submitted it, so it is escaped in the title and the
    // heading alike.
    std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + Escape(row.nickname) +
                       "</title></head><body><h1>" + Escape(row.nickname) + "</h1><p>Number " +
                       std::to_string(counts.Above(row.score) + 1) + " of " + std::to_string(counts.Total()) +
                       "</p><ol>";
    for (long long s : history) html += "<li>" + std::to_string(s) + "</li>";
    html += "</ol></body></html>";
    res.set_content(html, "text/html; charset=utf-8");
  });
  // Printed ahead of the call below, which blocks for as long as the server runs; it listens on
  // the loopback interface alone.
  std::fprintf(stderr, "floor: listening on http://127.0.0.1:%d\n", port);
  server.listen("127.0.0.1", port);
  return 0;
}

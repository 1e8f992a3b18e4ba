// The ranking's storage: one small interface, two back ends (SQLite in one
// file, PostgreSQL shared by any number of server processes).
//
// The server process keeps no state of its own: everything below lives in
// the database, and every method is one transaction, so several servers may
// use one PostgreSQL database at once. Every method may be called from any
// number of threads at once. Every statement is parameterised.
//
// Order of the ranking (everywhere: pages, positions, the API):
//   1. best score, higher first;
//   2. the time the player first reached that best score, earlier first;
//   3. the nickname, bytewise (SQLite BINARY, PostgreSQL COLLATE "C").
// A player's position is 1 + the number of players before them in this
// order. Only a strictly higher score replaces a player's best (so an equal
// score later does not move them back).
//
// Times are milliseconds since 1970-01-01 UTC, handed in by the caller.
//
// Schema (version 3). The tables and what they mean are the same for every
// back end; the physical layout (keys, clustering, types) is the back end's
// own. SQLite's:
//   schema_version(version INTEGER NOT NULL)          -- exactly one row
//   players(id INTEGER PRIMARY KEY,
//           nickname TEXT NOT NULL,                   -- bytewise
//           nickname_fold TEXT NOT NULL,              -- FoldNickname(nickname)
//           key_hash TEXT NOT NULL,                   -- 64 lowercase hex, SHA-256 of the key
//           best_score INTEGER NOT NULL, best_time INTEGER NOT NULL,
//           best_rank INTEGER NOT NULL,               -- 1 .. 5, of the best submission
//           best_total_trades INTEGER NOT NULL, best_efficiency INTEGER NOT NULL,
//           last_time INTEGER NOT NULL,               -- latest accepted submission
//           submissions INTEGER NOT NULL,             -- accepted submissions
//           best_day INTEGER NOT NULL,                -- the game day of the best game
//           best_net_worth TEXT NOT NULL,             -- its net worth over game time
//                                                     -- (FormatNetWorthCurve)
//           unverified_best INTEGER)                  -- see version 2 below
//     best_score is -1 for a player with no verified game: such a player
//     owns their nickname but is in no bucket, no page and no position.
//     UNIQUE INDEX players_name ON players(nickname_fold, nickname)
//       (one index serves the exact look-up, fold = ? AND nickname = ?, the
//       uniqueness of nicknames and the prefix search)
//     INDEX players_order ON players(best_score DESC, best_time, nickname)
//   submissions(player_id INTEGER NOT NULL REFERENCES players,
//           seq INTEGER NOT NULL,                     -- 1, 2, ... per player
//           time INTEGER NOT NULL, version TEXT NOT NULL, score, rank, total_trades,
//           items_sold, trades_with_profit, trades_with_loss, incidents,
//           incidents_solved, load_count, efficiency, cash, bank_balance, debt,
//           day, beat INTEGER NOT NULL,
//           verified INTEGER NOT NULL,                -- 1: the server replayed its record
//           PRIMARY KEY(player_id, seq))              -- clustered: WITHOUT ROWID
//   score_buckets(level INTEGER, bucket INTEGER, players INTEGER NOT NULL,
//           PRIMARY KEY(level, bucket))
//     How many players have a best score in each bucket, kept in the same
//     transaction as players.best_score. Level L (the shifts of
//     kBucketLevels in ranking.h: 0, 6, 12, 18, 24, 30) has bucket =
//     best_score >> L. The players with a better score than S
//     are counted from at most 63 rows per level: at level 0 the buckets in
//     (S, (S>>6 + 1) << 6), at level L the buckets in
//     (S>>L, ((S>>(L+6)) + 1) << 6), and at level 30 the buckets above
//     S>>30. Ties with score S come from players_order (best_score = S and
//     (best_time, nickname) < the player's). Rows whose count drops to 0 are
//     deleted. The number of players is the sum of level 30 (two rows).
//     See BucketRanges() in ranking.h, which both back ends use. The same buckets,
//     walked from the top level down, find the score at any offset, so a
//     deep page of the ranking costs no more than the first.
//   rate_limits(minute INTEGER, address TEXT, attempts INTEGER NOT NULL,
//           PRIMARY KEY(minute, address))
//     One row per minute (time / 60000) and address that saw a submission
//     attempt; each attempt deletes up to 64 rows older than the previous
//     minute (so a busy minute is cleared over the following ones).
//
// Schema version 2 took the figures of a submission as sent. Opening it
// migrates it to version 3 in one transaction: every player keeps their
// nickname, key and submissions (verified 0), their best score moves to
// unverified_best and best_score becomes -1, and the buckets are emptied:
// the ranking lists only games the server replayed.
//
// Schema version 1 (the first release) had players(id, nickname UNIQUE,
// key_hash, best_score, best_time, last_time), submissions with a rowid and
// without version/cash/bank_balance/debt/day/beat, rate_limits keyed by
// (address, minute), and no score_buckets. Opening it migrates it to
// version 2 in one transaction: the new columns are filled (old submissions
// get 0 and version "1.0.03"), the best figures are copied from each
// player's first submission of their best score, and the buckets are built
// from players.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "protocol.h"
#include "ranking.h"

namespace tarnwick::server {

// The schema version this server writes. A database with a higher version is
// refused; a lower one is migrated.
inline constexpr int kSchemaVersion = 3;

// Every storage failure: the message is clear English for an operator
// (it names the database's own error where there is one).
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A transaction on one connection of a back end: begun by the constructor with
// the back end's own BEGIN statement, rolled back unless committed. The
// connection needs Exec(const char*) (throwing StoreError) and InTransaction().
template <class Connection>
class Transaction {
 public:
  Transaction(Connection& c, const char* begin) : c_(c) { c_.Exec(begin); }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction() {
    if (!done_ && c_.InTransaction()) {
      try {
        c_.Exec("ROLLBACK");
      } catch (const StoreError&) {
        // the connection is broken; its owner drops it
      }
    }
  }
  void Commit() {
    c_.Exec("COMMIT");
    done_ = true;
  }

 private:
  Connection& c_;
  bool done_ = false;
};

// One line of the ranking.
struct RankingRow {
  long long position = 0;
  std::string nickname;
  long long score = 0;  // the best score
  long long rank = 1;   // 1 .. 5, of the best submission
  long long totalTrades = 0;   // of the best submission
  long long efficiency = 0;    // of the best submission
  long long bestTime = 0;      // when the best score was first reached
  long long lastTime = 0;      // latest accepted submission
  long long submissions = 0;   // accepted submissions

  bool operator==(const RankingRow&) const = default;
};

// One accepted submission as kept.
struct HistoryEntry {
  long long time = 0;
  protocol::Submission submission;  // key is empty: it is never stored
  // False for a submission accepted before the server replayed games (kept
  // from an older database): its figures are what the game sent.
  bool verified = true;
};

// One entry of a daily challenge's board (dailychallenge.h): a player's best
// counted game of that date. The board's order: score, higher first; then
// the time that score was submitted, earlier first; then the nickname,
// bytewise.
struct ChallengeBoardRow {
  int date = 0;           // days since 1970-01-01
  std::string nickname;
  long long score = 0;    // at the end of the challenge
  long long rank = 1;     // 1 .. 5
  long long cash = 0, bankBalance = 0, debt = 0, totalTrades = 0;
  long long time = 0;     // ms since 1970, when this score was submitted
  long long position = 0; // filled by the reads

  bool operator==(const ChallengeBoardRow&) const = default;
};

// What the server keeps of a submission's replayed game beyond its figures.
struct VerifiedGame {
  std::string netWorth;  // FormatNetWorthCurve of the replay's net worth
};

struct PlayerPage {
  RankingRow row;
  long long bestDay = 0;       // the game day of the best verified game
  std::string bestNetWorth;    // its net worth over game time (FormatNetWorthCurve)
  std::vector<HistoryEntry> history;  // newest first
  long long players = 0;              // players in the ranking, at the same moment
  std::vector<ChallengeBoardRow> challenges;  // daily challenges, newest first
};

enum class SubmitStatus {
  Accepted,
  NicknameTaken,  // the nickname belongs to another key: nothing was stored
  RateLimited,    // too many attempts from the address: only the attempt was counted
};

struct SubmitResult {
  SubmitStatus status = SubmitStatus::Accepted;
  long long position = 0;  // when Accepted: the player's position afterwards
  long long players = 0;   // when Accepted: players in the ranking afterwards
};

struct ChallengeBoard {
  long long players = 0;  // on the date's board
  std::vector<ChallengeBoardRow> rows;
};

struct ChallengePut {
  bool kept = false;       // the entry is now the player's (first, or a better score)
  long long position = 0;  // the player's position on the board afterwards
  long long players = 0;   // on the board afterwards
};

class Store {
 public:
  virtual ~Store() = default;

  // The schema version of the open database (kSchemaVersion after opening).
  virtual int SchemaVersion() = 0;

  // Throws StoreError when the database cannot be reached.
  virtual void Ping() = 0;

  // Counts one submission attempt from `address` in the minute of `nowMs`
  // and returns the attempts from that address in that minute, this one
  // included. Deletes some rate rows older than the previous minute.
  virtual long long NoteAttempt(const std::string& address, long long nowMs) = 0;

  // One transaction:
  //  1. counts the attempt as NoteAttempt does; more than `rateLimit`
  //     attempts in the minute (rateLimit > 0) → RateLimited;
  //  2. the nickname unknown → it is created for `keyHash`; known with
  //     another key hash → NicknameTaken;
  //  3. the submission is kept with time nowMs (all its fields but the key
  //     and the record), as verified;
  //  4. a score strictly above the player's best (or the first submission)
  //     becomes the best: best_score, best_time = nowMs and the best's rank,
  //     totalTrades, efficiency, day and `game`; the score buckets follow;
  //  5. last_time = nowMs, submissions + 1;
  //  6. returns the player's position by their best score and the number of
  //     players.
  // The submission must have passed protocol::ParseSubmission and its
  // record the replay (the service does both before it calls this).
  virtual SubmitResult Submit(const protocol::Submission& s, const std::string& keyHash,
                              const std::string& address, long long nowMs, long long rateLimit,
                              const VerifiedGame& game = {}) = 0;

  // Players in the ranking.
  virtual long long PlayerCount() = 0;

  // Up to `limit` rows of the ranking starting after `offset` players
  // (offset 0 is the first), in the ranking's order, positions filled.
  virtual std::vector<RankingRow> Top(long long offset, long long limit) = 0;

  // The players whose FoldNickname(nickname) starts with FoldNickname(query),
  // ordered by folded nickname then nickname (bytewise), up to `limit` rows
  // after skipping `offset`, each with their position. An empty query
  // matches nobody.
  virtual std::vector<RankingRow> Search(const std::string& query, long long offset, long long limit) = 0;

  // The player `nickname` (exact, bytewise) with up to `historyLimit` of
  // their submissions, newest first, the number of players and up to
  // `challengeLimit` of their daily challenges (as ChallengeHistory gives
  // them), all from one moment; nothing when unknown or without a verified
  // game.
  virtual std::optional<PlayerPage> Player(const std::string& nickname, long long historyLimit,
                                           long long challengeLimit = 0) = 0;

  // ---- The daily challenge (dailychallenge.h). Its tables are created when a
  // database without them is opened, whatever its schema version:
  //   challenge_secret(id = 1, secret TEXT)   -- 64 lowercase hex digits
  //   challenge_entries(date, nickname, score, rank, cash, bank_balance,
  //           debt, total_trades, time, PRIMARY KEY(date, nickname))
  //     INDEX challenge_order ON (date, score DESC, time, nickname)
  //     INDEX challenge_player ON (nickname, date)
  //   challenge_days(date PRIMARY KEY, players)   -- entries of each date

  // The deployment's challenge secret, 64 lowercase hex digits: 32 bytes
  // of the system's random source, made by the first server that asks and
  // kept in the database; read once per store.
  std::string ChallengeSecret();

  // Enters `row` (its position ignored) on its date's board in one
  // transaction: a player without an entry that date gets this one; an
  // entry with a lower score is replaced by it; otherwise the entry stays.
  virtual ChallengePut PutChallengeEntry(const ChallengeBoardRow& row) = 0;

  // Up to `limit` entries of the board of `date` after `offset`, in the
  // board's order with their positions, and the players of that board.
  virtual ChallengeBoard ChallengeBoardOf(int date, long long offset, long long limit) = 0;

  // The entries of player `nickname` (exact), newest date first, up to
  // `limit`, each with its position on its date's board.
  virtual std::vector<ChallengeBoardRow> ChallengeHistory(const std::string& nickname, long long limit) = 0;

 protected:
  // Keeps `candidate` as the secret when the database has none yet (the
  // first server wins, whatever the others do at the same moment) and
  // returns the secret kept.
  virtual std::string KeepChallengeSecret(const std::string& candidate) = 0;

 private:
  std::mutex challengeSecretMutex_;
  std::string challengeSecret_;
};

// Opens (creating or migrating) the database at `url`:
//   sqlite:PATH                      SQLite file PATH (created if missing)
//   postgresql://...  postgres://... PostgreSQL, as libpq takes the address
// Anything else, a newer schema, or a database that cannot be opened throws
// StoreError with a clear message.
std::unique_ptr<Store> OpenStore(const std::string& url);

std::unique_ptr<Store> OpenSqliteStore(const std::string& path);
// Built when the server is configured with PostgreSQL support
// (TARNWICK_SERVER_POSTGRESQL); otherwise OpenStore refuses such addresses.
std::unique_ptr<Store> OpenPgStore(const std::string& url);

// The nickname as searched: ASCII letters in lower case, every other byte as
// it is.
std::string FoldNickname(std::string_view nickname);

// The smallest valid UTF-8 string above every string that starts with
// `prefix` (valid UTF-8): its last code point that is not U+10FFFF is
// increased by one and what follows it is dropped. "" when there is none (or
// `prefix` is not UTF-8). The upper bound of a prefix range query
// `fold >= prefix AND (upper = '' OR fold < upper)`, in bytewise order (which
// is code point order for UTF-8). Valid UTF-8, so PostgreSQL takes it as text.
std::string PrefixUpperBound(std::string_view prefix);

bool IsValidUtf8(std::string_view text);

// Lowercase hexadecimal SHA-256 of `text` (64 digits).
std::string Sha256Hex(std::string_view text);

}  // namespace tarnwick::server

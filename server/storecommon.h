// What both storage back ends (sqlitestore.cpp, pgstore.cpp) do in the same
// way: the columns of a ranking row and of a kept submission, each as the
// list of column names the SQL text uses and the fields of the entry that
// the columns hold, side by side, and the pieces of schema text they share.
// A new column is added here once; beyond that each back end changes only
// its schema (for PostgreSQL with the functions that write the tables) and
// the numbered parameters of the statement that stores it. Internal to the
// back ends.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "ranking.h"
#include "standing.h"
#include "store.h"

// The ranking's order and its buckets are in ranking.h (TARNWICK_RANKING_ORDER,
// TiesBeforeSql, kBucketLevels and the SQL built from them).

// The players columns of a RankingRow (all but its position), in the order
// of ForEachRankingField. A macro, so that it joins the literal SQL text
// (the back ends keep prepared statements by their text).
#define TARNWICK_RANKING_COLUMNS \
  "nickname, best_score, best_rank, best_total_trades, best_efficiency, best_time, last_time, submissions"

// The submissions columns that hold a submission, in the order of
// ForEachSubmissionField.
#define TARNWICK_SUBMISSION_COLUMNS                                                                 \
  "version, score, rank, total_trades, items_sold, trades_with_profit, trades_with_loss, incidents, " \
  "incidents_solved, load_count, efficiency, cash, bank_balance, debt, day, beat"

namespace tarnwick::server {

// Calls f(field) for each field of `r` in TARNWICK_RANKING_COLUMNS, in order
// (`r` a RankingRow, const to read it, not to fill it).
template <class Row, class F>
void ForEachRankingField(Row& r, F&& f) {
  f(r.nickname), f(r.score), f(r.rank), f(r.totalTrades);
  f(r.efficiency), f(r.bestTime), f(r.lastTime), f(r.submissions);
}

// Calls f(field) for each field of `s` in TARNWICK_SUBMISSION_COLUMNS, in
// order (`s` a protocol::Submission, const to bind it, not to fill it).
template <class Submission, class F>
void ForEachSubmissionField(Submission& s, F&& f) {
  f(s.version), f(s.score), f(s.rank), f(s.totalTrades), f(s.itemsSold), f(s.tradesWithProfit);
  f(s.tradesWithLoss), f(s.incidents), f(s.incidentsSolved), f(s.loadCount), f(s.efficiency);
  f(s.cash), f(s.bankBalance), f(s.debt), f(s.day), f(s.beat);
}

// The readers below take a row of a back end's result: any type with
// Text(int column) (std::string) and Int(int column) (long long).
template <class ResultRow>
void ReadColumn(const ResultRow& row, int column, std::string& out) {
  out = row.Text(column);
}
template <class ResultRow>
void ReadColumn(const ResultRow& row, int column, long long& out) {
  out = row.Int(column);
}

// The ranking row in the columns TARNWICK_RANKING_COLUMNS from column
// `first` on; its position is left to the caller.
template <class ResultRow>
RankingRow ReadRankingRow(const ResultRow& row, int first) {
  RankingRow r;
  int column = first;
  ForEachRankingField(r, [&](auto& field) { ReadColumn(row, column++, field); });
  return r;
}

// The history entry of player `nickname` in the columns
// "time, " TARNWICK_SUBMISSION_COLUMNS ", verified" (verified as 0 or 1).
template <class ResultRow>
HistoryEntry ReadHistoryEntry(const ResultRow& row, const std::string& nickname) {
  HistoryEntry e;
  e.time = row.Int(0);
  protocol::Submission& s = e.submission;
  s.nickname = nickname;
  s.key.clear();
  int column = 1;
  ForEachSubmissionField(s, [&](auto& field) { ReadColumn(row, column++, field); });
  s.rankName = RankName(static_cast<int>(s.rank) - 1);
  e.verified = row.Int(column) != 0;
  return e;
}

// The error for a database of schema `version` that this server does not
// open: newer than kSchemaVersion, or unknown. `database` names the database
// for the operator, as the start of the message.
inline StoreError SchemaVersionError(const std::string& database, int version) {
  if (version > kSchemaVersion)
    return StoreError(database + " has schema version " + std::to_string(version) +
                      ", newer than this server knows (" + std::to_string(kSchemaVersion) +
                      "): run a newer tarnwick-server.");
  return StoreError(database + " has an unknown schema version " + std::to_string(version) + ".");
}

// Constant strings (literals, constexpr char arrays) joined into one
// constant with its terminating NUL: schema text built from shared pieces.
template <std::size_t... N>
consteval std::array<char, (N + ...) - sizeof...(N) + 1> JoinSql(const char (&... parts)[N]) {
  std::array<char, (N + ...) - sizeof...(N) + 1> out{};
  std::size_t at = 0;
  const auto append = [&](const char* part, std::size_t size) {
    for (std::size_t i = 0; i + 1 < size; ++i) out[at++] = part[i];
  };
  (append(parts, N), ...);
  return out;
}

}  // namespace tarnwick::server

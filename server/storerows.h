// What both storage back ends (sqlitestore.cpp, pgstore.cpp) read and write
// in the same way: the columns of a ranking row and of a kept submission,
// each as the list of column names the SQL text uses and the fields of the
// entry that the columns hold, side by side. A new column is added here
// once; each back end adds it to its schema only. Internal to the back ends.
#pragma once

#include <string>

#include "standing.h"
#include "store.h"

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
// "time, " TARNWICK_SUBMISSION_COLUMNS.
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
  return e;
}

}  // namespace tarnwick::server

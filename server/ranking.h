// The ranking's rule, stated once: the order of the players, and the score
// buckets that count them. Every back end builds its SQL from what is here
// (the order's text, the levels' statements and function bodies, made when
// the schema is opened), so changing the table below changes every store;
// the store conformance suite checks each store against RankedBefore.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The order as SQL text, a macro so that it joins literal SQL: the best
// score, higher first; then the time it was first reached, earlier first;
// then the nickname, bytewise (SQLite's BINARY, the "C" collation of
// PostgreSQL's column). RankedBefore says the same in C++.
#define TARNWICK_RANKING_ORDER "best_score DESC, best_time, nickname"

namespace tarnwick::server {

// A player's place in the order: best score, when it was first reached
// (ms), nickname.
struct RankingKey {
  long long score = 0;
  long long time = 0;
  std::string_view nickname;
};

// Whether `a` comes before `b` in the ranking (see TARNWICK_RANKING_ORDER).
inline bool RankedBefore(const RankingKey& a, const RankingKey& b) {
  if (a.score != b.score) return a.score > b.score;
  if (a.time != b.time) return a.time < b.time;
  return a.nickname < b.nickname;  // char_traits<char>: bytewise, as unsigned bytes
}

// The bucket levels of score_buckets (store.h), as shifts, lowest first: at
// level L a player with best score S is counted in bucket S >> L. Each level
// but the top one is counted only inside its parent bucket (the next level's),
// so a position reads at most 2^(parent - L) - 1 rows of each level; the top
// level is read whole. The number of players is the sum of the top level.
inline constexpr int kBucketLevels[] = {0, 6, 12, 18, 24, 30};
inline constexpr std::size_t kBucketLevelCount = std::size(kBucketLevels);
inline constexpr int kTopBucketLevel = kBucketLevels[kBucketLevelCount - 1];
// Level 0 counts the players of each score exactly: the ties of a score
// come from it (below).
static_assert(kBucketLevels[0] == 0, "the lowest bucket level must count single scores");

// The ties of a score before a player: the ties after them are counted
// from the order index, at most this many rows, and the ties before are the
// score's level-0 count less the player and those (a player who has just
// reached a score, like every new player of a crowd on one score, has none
// after them); only past that many are the ties before counted instead.
inline constexpr long long kTiesScanned = 256;

// The ranges of score_buckets whose sums count the players with a best score
// strictly above `score` (0 .. 2^31-1): for each level, the buckets b with
// low < b < high (high = -1 means no upper end).
struct BucketRange {
  int level;
  long long low;
  long long high;
};
std::vector<BucketRange> BucketRanges(long long score);

// ---- SQL built from the levels (both back ends write `>>` and `<<`).

// One level as the SQL builders see it: its shift, and for all but the top
// level its parent's shift and the shift between them.
struct BucketLevel {
  int index = 0;     // in kBucketLevels
  int shift = 0;
  bool top = false;  // the highest level
  int parent = 0;    // the next level's shift (not for the top)
  int width = 0;     // parent - shift: a parent bucket holds 2^width of these (not for the top)
};

// `each` of every level, lowest first, joined by `separator`.
std::string JoinLevels(const std::function<std::string(const BucketLevel&)>& each, std::string_view separator);

// The levels as a database records them ("0,6,12,18,24,30"): the buckets a
// database holds were counted at the levels it records (a database that
// records none has kHistoricLevels, the only ones earlier servers knew). A
// server that opens a database of other levels counts its buckets again
// from players (FillScoreBucketsSql) and records its own.
std::string BucketLevelsText();
inline constexpr const char* kHistoricLevels = "0,6,12,18,24,30";

// The statements that fill score_buckets from players (empty buckets first):
// one INSERT per level.
std::string FillScoreBucketsSql();

// The condition on players (its columns unqualified) that holds for the
// players with score `score` that come before (`time`, `nickname`) in the
// ranking's order: the three are SQL expressions.
std::string TiesBeforeSql(std::string_view score, std::string_view time, std::string_view nickname);
// The same for the players with that score after them.
std::string TiesAfterSql(std::string_view score, std::string_view time, std::string_view nickname);

// An SQL expression counting the players strictly above the score `score`
// (an SQL expression) from score_buckets alone: one bounded range of each
// level, summed. `bucket` names score_buckets in the text.
std::string CountAboveSql(std::string_view score);

// What a standing reads of score_buckets, one bounded range of each level
// (those of CountAboveSql, the lowest level's taking in the score's own
// bucket and the top level read whole) and no more: a FROM list of one-row
// derived tables, each named after its level (`l0`, `l6`, ...), and the SQL
// expressions of three sums over them: the players strictly above the score
// `score` (an SQL expression), those of that very score (its level-0 count),
// and all the players (the top level's sum).
struct BucketSums {
  std::string from;
  std::string above;
  std::string at;
  std::string all;
};
BucketSums BucketSumsSql(std::string_view score);

}  // namespace tarnwick::server

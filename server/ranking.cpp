/*
 * Turns the table of bucket levels into the sums that give a player's position, once as plain
 * number ranges and otherwise as SQL text. JoinLevels walks the levels and hands each one to a
 * builder, so the SQL builders share one account of a level's parent and width. Score, time and
 * nickname arrive as SQL expressions and are pasted in unchanged. Nothing here touches a database
 * or keeps state.
 */
#include "ranking.h"

namespace tarnwick::server {

std::vector<BucketRange> BucketRanges(long long score) {
  std::vector<BucketRange> ranges;
  for (std::size_t i = 0; i < kBucketLevelCount; ++i) {
    const int level = kBucketLevels[i];
    const long long low = score >> level;
    long long high = -1;
    if (i + 1 < kBucketLevelCount) {
      const int parent = kBucketLevels[i + 1];
      // The first bucket of this level past the score's parent bucket. For score 100, level 0
      // gives 100 < b < 128 (scores 101 to 127) and level 6 gives 1 < b < 64 (scores 128 to 4095),
      // so the ranges meet without overlap and no player counts twice.
      high = ((score >> parent) + 1) << (parent - level);
    }
    ranges.push_back({level, low, high});
  }
  return ranges;
}

std::string JoinLevels(const std::function<std::string(const BucketLevel&)>& each, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < kBucketLevelCount; ++i) {
    BucketLevel level{.index = static_cast<int>(i), .shift = kBucketLevels[i], .top = i + 1 == kBucketLevelCount};
    if (!level.top) {
      level.parent = kBucketLevels[i + 1];
      level.width = level.parent - level.shift;
    }
    if (i > 0) out += separator;
    out += each(level);
  }
  return out;
}

std::string BucketLevelsText() {
  return JoinLevels([](const BucketLevel& l) { return std::to_string(l.shift); }, ",");
}

std::string FillScoreBucketsSql() {
  return JoinLevels(
      [](const BucketLevel& l) {
        const std::string s = std::to_string(l.shift);
        // GROUP BY 2 means the second selected column, the bucket number. Players with a negative
        // best score enter no bucket.
        return "INSERT INTO score_buckets(level, bucket, players) SELECT " + s + ", best_score >> " + s +
               ", COUNT(*) FROM players WHERE best_score >= 0 GROUP BY 2;";
      },
      "\n");
}

std::string TiesBeforeSql(std::string_view score, std::string_view time, std::string_view nickname) {
  return "best_score = " + std::string(score) + " AND (best_time, nickname) < (" + std::string(time) + ", " +
         std::string(nickname) + ")";
}

std::string TiesAfterSql(std::string_view score, std::string_view time, std::string_view nickname) {
  return "best_score = " + std::string(score) + " AND (best_time, nickname) > (" + std::string(time) + ", " +
         std::string(nickname) + ")";
}

std::string CountAboveSql(std::string_view score) {
  const std::string s(score);
  return "(" +
         JoinLevels(
             [&](const BucketLevel& l) {
               const std::string shift = std::to_string(l.shift);
               // The score's own bucket is left out because the level below splits it up and
               // counts its higher part.
               std::string range = "b.level = " + shift + " AND b.bucket > (" + s + " >> " + shift + ")";
               if (!l.top)
                 range += " AND b.bucket < (((" + s + " >> " + std::to_string(l.parent) + ") + 1) << " +
                          std::to_string(l.width) + ")";
               // SUM over no rows is NULL, and one NULL term would make the whole addition NULL.
               return "(SELECT COALESCE(SUM(b.players), 0) FROM score_buckets b WHERE " + range + ")";
             },
             " + ") +
         ")";
}

BucketSums BucketSumsSql(std::string_view score) {
  const std::string s(score);
  BucketSums sums;
  const auto name = [](const BucketLevel& l) { return "l" + std::to_string(l.shift); };
  sums.from = JoinLevels(
      [&](const BucketLevel& l) {
        const std::string shift = std::to_string(l.shift);
        const std::string above = "b.bucket > (" + s + " >> " + shift + ")";
        // The lowest and the top level read more than the range above.
        const bool wider = l.index == 0 || l.top;
        // Where a level reads more rows than those above the score, the FILTER keeps the extra
        // ones out of this sum.
        std::string columns = "COALESCE(SUM(b.players)" + (wider ? " FILTER (WHERE " + above + ")" : "") + ", 0) AS above";
        std::string range = "b.level = " + shift;
        if (l.index == 0) {
          columns += ", COALESCE(SUM(b.players) FILTER (WHERE b.bucket = " + s + "), 0) AS at";
          range += " AND b.bucket >= " + s;
        } else if (!l.top) {
          range += " AND " + above;
        }
        if (l.top) columns += ", COALESCE(SUM(b.players), 0) AS players";
        if (!l.top)
          range += " AND b.bucket < (((" + s + " >> " + std::to_string(l.parent) + ") + 1) << " +
                   std::to_string(l.width) + ")";
        return "(SELECT " + columns + " FROM score_buckets b WHERE " + range + ") " + name(l);
      },
      ",\n           ");
  sums.above = "(" + JoinLevels([&](const BucketLevel& l) { return name(l) + ".above"; }, " + ") + ")";
  sums.at = "l" + std::to_string(kBucketLevels[0]) + ".at";
  sums.all = "l" + std::to_string(kTopBucketLevel) + ".players";
  return sums;
}

}  // namespace tarnwick::server

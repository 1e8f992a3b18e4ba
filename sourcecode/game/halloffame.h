// The local hall of fame: the ten best finished games of this game folder,
// kept in "halloffame.csv" beside "Tarnwick.ini".
//
// Order: the higher score first; of equal scores the one that got there
// first stays ahead, so a new game that only ties the tenth does not enter.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gameworld.h"

struct HallOfFameEntry {
  std::string nickname;
  int score = 0;
  int rank = 1;  // as shown: 1 .. 5
  int days = 0;  // game days played
  std::string date;  // the day the game ended, "YYYY-MM-DD"
};

// The entry for the game of `w` at game time `gameTimeMs`, ended on `date`.
HallOfFameEntry HallOfFameEntryFor(const GameWorld& w, int gameTimeMs, std::string date);

class HallOfFame {
 public:
  static constexpr int kSize = 10;

  const std::vector<HallOfFameEntry>& Entries() const { return entries_; }
  void Clear() { entries_.clear(); }

  // Enters a finished game: its place 0 .. 9 (to be highlighted), or none when
  // it does not make the ten, or when the entry is not valid (an empty or too
  // long nickname, a negative score or day count, a rank outside 1 .. 5, a
  // date not of the form YYYY-MM-DD).
  std::optional<int> Insert(const HallOfFameEntry& entry);

  // Header "nickname,score,rank,days,date", then one line an entry, best first.
  std::string FormatCsv() const;
  // Replaces the list with what `text` holds. Damaged lines are skipped,
  // lines out of order are put in order and entries beyond the ten dropped;
  // the first problem is described in `problem` ("line N: ...") and the
  // result is then false.
  bool ParseCsv(std::string_view text, std::string& problem);

 private:
  std::vector<HallOfFameEntry> entries_;
};

// True for a date of the form YYYY-MM-DD with a month 01 .. 12 and a day 01 .. 31.
bool IsHallOfFameDate(std::string_view date);

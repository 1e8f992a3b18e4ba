// The local hall of fame: the ten best finished games of this game folder,
// kept in "halloffame.csv" beside "Tarnwick.ini".
//
// Order: the higher score first; of equal scores the one that got there
// first stays ahead, so a new game that only ties the tenth does not enter.
#pragma once

#include <cstddef>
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

// The hall of fame's file, in the game folder beside "Tarnwick.ini".
inline constexpr const char* kHallOfFameFile = "halloffame.csv";
// A larger file is not read (ten entries take a few KB at most).
inline constexpr std::size_t kMaxHallOfFameBytes = 64 * 1024;

// The hall of fame as kept in its file. The file is read anew before every
// change, so two games running in the same folder lose no entry of each
// other's, and is replaced as a whole (a crash leaves the old list or the
// new one).
//  - a missing file is an empty list;
//  - a damaged file gives the entries that could be read; it is rewritten,
//    with them, only when a finished game enters the ten;
//  - a file that is not a regular file (a link, a pipe, a folder), one above
//    the size limit and one that cannot be read give an empty list and are
//    left alone: no game is entered into them.
// Each problem is logged and handed out for the player once (TakeProblem).
class HallOfFameFile {
 public:
  explicit HallOfFameFile(std::string path = kHallOfFameFile) : path_(std::move(path)) {}

  // Reads the file into List().
  void Load();
  // Enters a finished game (the file is read first): its place 0 .. 9 when
  // it made the ten and the file was written, none otherwise.
  std::optional<int> Record(const HallOfFameEntry& entry);

  const HallOfFame& List() const { return list_; }
  // What is wrong with the file and was not handed out before, for the
  // player ("" when nothing new is wrong).
  std::string TakeProblem();

 private:
  void Problem(std::string problem);

  std::string path_;
  HallOfFame list_;
  bool writable_ = true;  // the file is missing or a regular file that was read
  std::string problem_, handedOut_;
};

// True for a date of the form YYYY-MM-DD with a month 01 .. 12 and a day 01 .. 31.
bool IsHallOfFameDate(std::string_view date);

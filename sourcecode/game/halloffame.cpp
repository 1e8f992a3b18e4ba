/*
 * Keeps a short list of results, highest score first, and stores it as CSV text.
 * HallOfFameEntryFor builds an entry from the world; HallOfFameFile::Record reloads the file,
 * inserts the entry into a copy, writes that copy and only then adopts it. Insert and ParseCsv
 * both check entries and keep the falling order, on which Insert's search relies. Trouble with the
 * file goes through Problem to the log and waits for TakeProblem.
 */
#include "halloffame.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "csv.h"
#include "economy.h"
#include "fileio.h"
#include "log.h"
#include "standing.h"
#include "textutil.h"

static CLog g_log;

namespace fileio = tarnwick::fileio;

namespace {

constexpr std::size_t kMaxNickname = kNicknameSize - 1;

bool Valid(const HallOfFameEntry& e) {
  return !e.nickname.empty() && e.nickname.size() <= kMaxNickname &&
         e.nickname.find('\0') == std::string::npos && e.score >= 0 && e.rank >= 1 && e.rank <= kRankCount &&
         e.days >= 0 && IsHallOfFameDate(e.date);
}

}  // namespace

bool IsHallOfFameDate(std::string_view d) {
  if (d.size() != 10 || d[4] != '-' || d[7] != '-') return false;
  // Digits are proved first, so the two-digit sums below stay within 0 to 99. The day is checked
  // against 31 whatever the month.
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
    if (d[i] < '0' || d[i] > '9') return false;
  const int month = (d[5] - '0') * 10 + (d[6] - '0');
  const int day = (d[8] - '0') * 10 + (d[9] - '0');
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

HallOfFameEntry HallOfFameEntryFor(const GameWorld& w, int gameTimeMs, std::string date) {
  HallOfFameEntry e;
  // The length is bounded, so a nickname without a terminator gives 256 characters, which Valid
  // then refuses.
  e.nickname.assign(w.nickname, ::strnlen(w.nickname, kNicknameSize));
  e.score = GetScore(w);
  e.rank = GetRank(w) + 1;
  e.days = gameTimeMs < 0 ? 0 : DayOfGameTime(gameTimeMs);
  e.date = std::move(date);
  return e;
}

std::optional<int> HallOfFame::Insert(const HallOfFameEntry& entry) {
  if (!Valid(entry)) return std::nullopt;
  // After every entry with the same score or more.
  const auto at = std::find_if(entries_.begin(), entries_.end(),
                               [&](const HallOfFameEntry& e) { return e.score < entry.score; });
  // Places count from 0: with scores 900, 500, 100 a new 500 gets place 2, behind the older 500. A
  // list already full of equal or better scores leaves no place, and nothing changes.
  const auto place = static_cast<int>(at - entries_.begin());
  if (place >= kSize) return std::nullopt;
  entries_.insert(at, entry);
  if (entries_.size() > static_cast<std::size_t>(kSize)) entries_.resize(kSize);
  return place;
}

std::string HallOfFame::FormatCsv() const {
  std::string out = "nickname,score,rank,days,date\n";
  for (const HallOfFameEntry& e : entries_) {
    tarnwick::csv::AppendField(out, e.nickname);
    out.push_back(',');
    tarnwick::csv::AppendInt(out, e.score);
    out.push_back(',');
    tarnwick::csv::AppendInt(out, e.rank);
    out.push_back(',');
    tarnwick::csv::AppendInt(out, e.days);
    out.push_back(',');
    // The date needs no quoting, because Insert and ParseCsv let in only digits and hyphens.
    out.append(e.date);
    out.push_back('\n');
  }
  return out;
}

// Lines that fail the checks are noted and skipped while the good ones are kept, so a false result
// can come with a filled list. Entries gather in a local list that replaces entries_ at the end.
bool HallOfFame::ParseCsv(std::string_view text, std::string& problem) {
  entries_.clear();
  std::vector<HallOfFameEntry> read;
  tarnwick::csv::ReadWithHeader(
      text, {5, kMaxNickname}, "nickname,score,rank,days,date",
      "the header \"nickname,score,rank,days,date\" is missing", problem, [&](const auto& f, const auto& note) {
        std::int64_t score = 0, rank = 0, days = 0;
        if (f.size() != 5 || !tarnwick::csv::ParseInt(f[1], 0, INT_MAX, score) ||
            !tarnwick::csv::ParseInt(f[2], 1, kRankCount, rank) || !tarnwick::csv::ParseInt(f[3], 0, INT_MAX, days)) {
          note("a line needs a nickname, a score, a rank from 1 to 5, the days and a date");
          return;
        }
        HallOfFameEntry e{f[0], static_cast<int>(score), static_cast<int>(rank), static_cast<int>(days), f[4]};
        if (!Valid(e)) {
          note("the nickname is empty or the date is not of the form YYYY-MM-DD");
          return;
        }
        if (read.size() >= static_cast<std::size_t>(kSize)) {
          note("more than ten entries");
          // Still read: a better entry further down belongs in the ten.
        } else if (!read.empty() && read.back().score < e.score) {
          note("the entries are not in order of score");
        }
        read.push_back(std::move(e));
        if (read.size() > 4 * static_cast<std::size_t>(kSize)) {
          // Keep what is read bounded whatever the file's size.
          std::stable_sort(read.begin(), read.end(),
                           [](const HallOfFameEntry& a, const HallOfFameEntry& b) { return a.score > b.score; });
          // No entry that could still place is lost: at least kSize others stand ahead of each one
          // dropped, and later lines can only push it further down.
          read.resize(kSize);
        }
      });
  std::stable_sort(read.begin(), read.end(),
                   [](const HallOfFameEntry& a, const HallOfFameEntry& b) { return a.score > b.score; });
  if (read.size() > static_cast<std::size_t>(kSize)) read.resize(kSize);
  entries_ = std::move(read);
  return problem.empty();
}

// A text equal to the current one is not logged again. An empty one, from a load without trouble,
// clears the state, so the same trouble is logged anew if it returns.
void HallOfFameFile::Problem(std::string problem) {
  if (problem == problem_) return;
  problem_ = std::move(problem);
  if (!problem_.empty()) g_log.Write("\nHall of fame: %s", problem_.c_str());
}

void HallOfFameFile::Load() {
  list_.Clear();
  // Stays false for a file that is too large, refused or unreadable, so Record cannot replace
  // contents the game has not read. A missing file may be created, and one with bad lines may be
  // rewritten.
  writable_ = false;
  std::string text, why, problem;
  switch (fileio::ReadFile(path_, text, kMaxHallOfFameBytes, &why)) {
    case fileio::ReadStatus::Ok:
      writable_ = true;
      if (!list_.ParseCsv(text, problem))
        problem = tarnwick::Format("\"%s\": %s", path_.c_str(), problem.c_str());
      break;
    case fileio::ReadStatus::Missing:
      writable_ = true;
      break;
    case fileio::ReadStatus::TooLarge:
      problem = tarnwick::Format("\"%s\" is larger than %zu KB; the game has left it as it is", path_.c_str(),
                                 kMaxHallOfFameBytes >> 10);
      break;
    case fileio::ReadStatus::Refused:
      problem = why;
      break;
    case fileio::ReadStatus::Error:
      problem = tarnwick::Format("\"%s\" cannot be read (%s)", path_.c_str(), why.c_str());
      break;
  }
  Problem(std::move(problem));
}

std::optional<int> HallOfFameFile::Record(const HallOfFameEntry& entry) {
  Load();
  if (!writable_) return std::nullopt;
  HallOfFame updated = list_;
  const std::optional<int> place = updated.Insert(entry);
  if (!place) return std::nullopt;
  std::string why;
  if (!fileio::WriteFileAtomic(path_, updated.FormatCsv(), &why)) {
    Problem(tarnwick::Format("\"%s\" could not be written (%s)", path_.c_str(), why.c_str()));
    return std::nullopt;
  }
  // The folder's entry too, so the new list survives a power cut; if that
  // fails the list is still in place.
  const std::size_t slash = path_.rfind('/');
  // For example, "data/hall.csv" gives "data", "hall.csv" gives the working folder and "/hall.csv"
  // gives the root, where cutting at the slash would leave an empty name.
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path_.substr(0, slash));
  if (!fileio::SyncDir(folder, &why)) g_log.Write("\nHall of fame: the folder was not flushed (%s)", why.c_str());
  // A damaged file's problem stays to be reported: its unreadable lines are gone now.
  list_ = std::move(updated);
  return place;
}

// A text is handed out once and then held back until a different one takes its place, since every
// Load may find the same trouble again.
std::string HallOfFameFile::TakeProblem() {
  if (problem_.empty() || problem_ == handedOut_) return {};
  handedOut_ = problem_;
  return problem_;
}

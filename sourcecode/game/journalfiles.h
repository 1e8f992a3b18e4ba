// The trader's journal in a profile folder: the ledger as "ledger.csv" and
// the price memory as "prices.csv". They are written by the profile's save
// (inside its all-or-nothing swap) and removed by its Delete; this reads them.
#pragma once

#include <cstddef>
#include <string>

class Journal;

inline constexpr const char* kLedgerFile = "ledger.csv";
inline constexpr const char* kPricesFile = "prices.csv";
// A journal file above this size is refused unread: the journal of a long
// game writes about 2 MB in all, and one with the longest names the game
// allows stays well below this.
inline constexpr std::size_t kMaxJournalFileBytes = std::size_t{16} << 20;

// Reads the journal files of profile folder `folder` into `journal`, which
// is emptied first. A missing file leaves its part empty without a word (a
// profile saved before the journal existed). Returns what was wrong, for
// the player and the log, one line a file, or "" when nothing was: a damaged
// file gives what of it could be read; a file too large, one that is not a
// regular file or one that cannot be read gives nothing. Nothing on the disk
// is changed.
std::string ReadJournalFiles(const std::string& folder, Journal& journal);

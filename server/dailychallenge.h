// The daily challenge on the server: the state of each date, the rule that
// decides whether a replayed game counts on a date's board, and the JSON the
// game and tools read.
//
// The state of a date is the first 8 bytes (little-endian) of
// HMAC-SHA-256(secret, "tarnwick daily challenge YYYY-MM-DD"), with the
// deployment's secret kept in the database (Store::ChallengeSecret): nobody
// without the secret knows tomorrow's, and every server of one database
// gives the same one.
//
// A replayed game counts on the board of date D when its record is a
// challenge of date D, it started from the state of D, its length is the
// server's, the challenge ended in it (the replay has the world it ended
// with: a game lost or left before the end has none), it was played under
// the nickname it is submitted with, and it arrives before D + 1 00:00 UTC
// plus the grace period. Its score is that of the world the challenge ended
// with, whatever the game did afterwards. A player has one entry a day: a
// better score replaces it, an equal or lower one leaves it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "challenge.h"  // the rules library's
#include "replay.h"
#include "store.h"

namespace tarnwick::server {

struct ChallengeConfig {
  // The length of play in seconds of game time (a day, 3600; shorter only
  // for tests: TARNWICK_CHALLENGE_SECONDS).
  int seconds = tarnwick::challenge::kDaySeconds;
  // How long after the end of its date a challenge still takes games
  // (TARNWICK_CHALLENGE_GRACE).
  long long graceSeconds = 3600;
};

// The state of `date` (days since 1970-01-01) under `secret` (its bytes).
std::uint64_t ChallengeState(std::string_view secret, int date);

// The deployment's secret as bytes (Store::ChallengeSecret decoded).
std::string ChallengeSecretBytes(Store& store);

// The challenge of `date` as this deployment plays it.
tarnwick::challenge::Start ChallengeOf(Store& store, const ChallengeConfig& config, int date);
// When the challenge of `date` stops taking games (Unix seconds).
long long ChallengeCloses(const ChallengeConfig& config, int date);

// What became of a game handed to EnterChallenge.
struct ChallengeEntry {
  bool counted = false;  // a valid game of the date's challenge
  bool kept = false;     // it is now the player's entry on that board
  int date = 0;
  long long score = 0;      // at the end of the challenge (when counted)
  long long position = 0;   // the player's position on the board afterwards (when counted)
  long long players = 0;    // players on that board afterwards (when counted)
  // For the player: why the game does not count, or where it stands.
  std::string message;
};

// Decides whether the replayed game counts on its date's board and, when it
// does, stores it there (one transaction). Call it after the game's replay
// succeeded and the store accepted the submission of `nickname` (so that
// the nickname is the submitter's). `nowUnix`: seconds since 1970 UTC.
// Throws StoreError when the database fails.
ChallengeEntry EnterChallenge(Store& store, const ChallengeConfig& config, const ReplayResult& replay,
                              const std::string& nickname, long long nowUnix);

// GET /api/challenge/YYYY-MM-DD: the challenge document (ChallengeJson's
// fields) with "players" and a "board" array of {position, nickname, score,
// rank, rankName, cash, bank, debt, trades, submitted}.
std::string ChallengeBoardJson(const tarnwick::challenge::Start& start, const std::string& closes,
                               const ChallengeBoard& board);

}  // namespace tarnwick::server

// The daily challenge as the ranking server announces it and the game reads
// it.
//
// Request: GET <base>/api/challenge (today's, by the server's UTC date) or
// GET <base>/api/challenge/YYYY-MM-DD (that date's, with its board).
// Answer: 200, Content-Type application/json, one JSON object of at most
// kMaxChallengeBytes bytes (the board of a date aside, which only pages and
// tools read):
//   "date"       string  "YYYY-MM-DD", the UTC date of the challenge
//   "generator"  string  16 lowercase hexadecimal digits: the generator's
//                        state at the game's first moment (the 64-bit
//                        number, most significant digit first)
//   "seconds"    number  the length of play in seconds of game time,
//                        3600 (one game day) unless the server was started
//                        with a shorter one for tests; 1 .. 3600
//   "rule"       string  what counts, for people: "one game day"
//   "closes"     string  when the server stops taking games of this
//                        challenge for its board, "YYYY-MM-DDTHH:MM:SSZ"
// Other fields may follow and are ignored by the game. Example:
//   {"date":"2026-12-16","generator":"9e3779b97f4a7c15","seconds":3600,
//    "rule":"one game day","closes":"2026-12-17T01:00:00Z"}
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "challenge.h"

namespace tarnwick::protocol {

inline constexpr std::size_t kMaxChallengeBytes = 4096;

struct ChallengeAnswer {
  bool valid = false;
  tarnwick::challenge::Start start;
  std::string closes;  // as sent, checked for its form
};

// The document above (without a board), on one line.
std::string ChallengeJson(const tarnwick::challenge::Start& start, const std::string& closes);
// The game's strict reading: `valid` false for anything else (a wrong type,
// a missing field, a date that is not one, a generator that is not 16
// lowercase hex digits, seconds out of range, a body over the limit).
ChallengeAnswer ParseChallengeAnswer(std::string_view body);
// "YYYY-MM-DDTHH:MM:SSZ" of a Unix time.
std::string UtcTimeText(long long unixSeconds);

}  // namespace tarnwick::protocol

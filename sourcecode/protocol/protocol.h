// The statistics submission document shared by the game (which sends it) and
// the ranking server (which checks it), and the server's answer.
//
// Statistics submission protocol (version 2)
// -------------------------------------------
// Request: one POST to <base>/ranking/submit with the headers
//   Content-Type: application/json; charset=utf-8
// and as body one JSON object in UTF-8 of at most 4096 bytes, on one line,
// every field present exactly once, no other field, fields in this order:
//   "protocol"         number  2
//   "version"          string  the game's version, "1.0.03" (1 to 32 of the
//                              characters 0-9 A-Z a-z . - _ +)
//   "nickname"         string  the player's nickname; the server refuses what
//                              the game's own nickname check refuses
//                              (tarnwick::IsPlainFolderName, 255 bytes)
//   "key"              string  32 lowercase hexadecimal digits: the player's
//                              secret, made once from the system's random
//                              source. The first key that submits a nickname
//                              owns it; the server keeps only its SHA-256.
//   "score"            number  GetScore of the figures below
//   "rank"             number  GetRank + 1, 1 .. 5
//   "rankName"         string  RankName(GetRank): "punk dealer", "pro dealer",
//                              "street boss", "area boss" or "lord"
//   "totalTrades"      number  tradesWithProfit + tradesWithLoss
//   "itemsSold"        number
//   "tradesWithProfit" number
//   "tradesWithLoss"   number
//   "incidents"        number  incidents met
//   "incidentsSolved"  number  at most "incidents"
//   "loadCount"        number  loads of the profile (each costs 5 points)
//   "efficiency"       number  percent, as the statistics dialog shows it
//   "cash"             number  money in hand
//   "bankBalance"      number  money in the bank
//   "debt"             number  the loan
//   "day"              number  the game day of the submission
//   "beat"             number  the beat of that day, 0 .. 3599
// Every number is a JSON integer (no fraction, no exponent) from 0 to
// 2147483647, except "totalTrades" (a sum of two counters: up to 4294967294). The server recomputes score, rank, rank name, total trades and
// efficiency from cash, bankBalance, debt and the counters with the rules
// library (standing.h) and refuses a document whose figures disagree.
// Example (one line):
//   {"protocol":2,"version":"1.0.03","nickname":"Jo","key":"00112233445566778899aabbccddeeff",
//    "score":1200,"rank":1,"rankName":"punk dealer","totalTrades":0,"itemsSold":0,
//    "tradesWithProfit":0,"tradesWithLoss":0,"incidents":0,"incidentsSolved":0,
//    "loadCount":0,"efficiency":0,"cash":1000,"bankBalance":1000,"debt":800,"day":0,"beat":12}
//
// Answer: JSON, Content-Type application/json.
//   200 {"accepted":true,"position":N,"players":M}   N: the player's place by
//        their best score after this submission (1 = first), M: players ranked
//   400 {"accepted":false,"reason":"..."}  not JSON, missing or extra or
//        repeated fields, wrong types
//   403 ... the nickname belongs to another key
//   413 ... body over 4096 bytes
//   422 ... values out of range, figures that do not agree, a nickname the
//        game refuses, a protocol number other than 2
//   429 ... too many submissions from one address in a minute
//   (500/503 with the same shape when the server's storage fails)
// The reason is one short English sentence meant to be shown to the player.
//
// Version 1 (retired) had the same fields from "version" to "efficiency", no
// key, and answered with the HTTP status alone; a version 2 server refuses it
// with 400 (missing fields).
#pragma once

#include <string>
#include <string_view>

#include "gameworld.h"
#include "version.h"

namespace tarnwick::protocol {

inline constexpr int kProtocolVersion = 2;
// The version of the game this source tree builds.
inline constexpr const char* kGameVersion = tarnwick::kGameVersion;
// The largest submission body the server reads.
inline constexpr std::size_t kMaxSubmissionBytes = 4096;
inline constexpr std::size_t kKeyDigits = 32;

struct Submission {
  int protocol = kProtocolVersion;
  std::string version = kGameVersion;
  std::string nickname;
  std::string key;  // 32 lowercase hex digits
  long long score = 0;
  long long rank = 1;  // 1 .. 5 as shown
  std::string rankName;
  long long totalTrades = 0;
  long long itemsSold = 0;
  long long tradesWithProfit = 0;
  long long tradesWithLoss = 0;
  long long incidents = 0;
  long long incidentsSolved = 0;
  long long loadCount = 0;
  long long efficiency = 0;
  long long cash = 0;
  long long bankBalance = 0;
  long long debt = 0;
  long long day = 0;
  long long beat = 0;

  bool operator==(const Submission&) const = default;
};

// The document above, on one line, fields in the documented order; strings
// are JSON-escaped (bytes that are not UTF-8 become U+FFFD).
std::string SubmissionJson(const Submission& s);

// The submission of the player in `world`: score, rank, rank name and the
// statistics figures come from the rules library.
Submission SubmissionFromWorld(const GameWorld& world, const std::string& key, int day, int beat);

// Recomputes score, rank, rankName, totalTrades and efficiency from the
// inputs (cash, bankBalance, debt and the counters) with the rules library.
// The inputs must be in 0 .. 2147483647.
void FillComputedFigures(Submission& s);

struct ParsedSubmission {
  int status = 0;  // 0 accepted as well-formed and consistent; 400 or 422
  std::string reason;  // for the player when status != 0
  Submission submission;
};

// The strict reading of a request body: see the table above. Never throws.
ParsedSubmission ParseSubmission(std::string_view body);

// The answers' bodies (one line, no line break).
std::string AcceptedAnswerJson(long long position, long long players);
std::string RefusedAnswerJson(const std::string& reason);

// The game's reading of an answer body. `valid` is false for anything that is
// not one of the two answer shapes (then nothing else is meaningful). A
// reason is cut to 300 bytes, control characters become spaces, and bytes
// that are not UTF-8 are dropped.
struct SubmitAnswer {
  bool valid = false;
  bool accepted = false;
  long long position = 0;
  long long players = 0;
  std::string reason;
};
SubmitAnswer ParseSubmitAnswer(std::string_view body);

// True for exactly 32 characters 0-9 a-f.
bool IsValidKey(std::string_view key);

}  // namespace tarnwick::protocol

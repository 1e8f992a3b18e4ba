// The statistics submission document shared by the game (which sends it) and
// the ranking server (which checks it), and the server's answer.
//
// Statistics submission protocol (version 3)
// -------------------------------------------
// Request: one POST to <base>/ranking/submit with the headers
//   Content-Type: application/json; charset=utf-8
// and as body one JSON object in UTF-8 of at most kMaxSubmissionBytes
// (262144) bytes, on one line, every field present exactly once, no other
// field, fields in this order:
//   "protocol"         number  3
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
//   "record"           string  the game record (sourcecode/game/record.h) as
//                              it stands at the submission, closed with a
//                              Save at the game time of the submission:
//                              one zstd frame that states its content size
//                              (at most kMaxRecordBytes), in standard base64
//                              with padding, no line breaks.
// Every number is a JSON integer (no fraction, no exponent) from 0 to
// 2147483647, except "totalTrades" (a sum of two counters: up to 4294967294).
// The server first recomputes score, rank, rank name, total trades and
// efficiency from cash, bankBalance, debt and the counters with the rules
// library (standing.h) and refuses a document whose figures disagree. Then it
// plays the record again with the same rules and its own copy of the world
// files (replay.h) and accepts the document only when the world the replay
// ends in gives exactly these figures: the nickname of the record's new game,
// the counters, cash, bank balance, debt, day and beat. A score is believed
// because the server reproduced it, never because it was sent.
//
// Why zstd: it is fast in both directions (a record decompresses in well
// under a millisecond), well kept and in Debian (libzstd), a frame states
// its decompressed size up front so that a claim beyond the cap is refused
// before anything is decompressed, and on game records it packs tighter than
// zlib does (the records are long runs of small varints).
//
// Example (one line, the record shortened):
//   {"protocol":3,"version":"1.0.03","nickname":"Jo","key":"00112233445566778899aabbccddeeff",
//    "score":1200,"rank":1,"rankName":"punk dealer","totalTrades":0,"itemsSold":0,
//    "tradesWithProfit":0,"tradesWithLoss":0,"incidents":0,"incidentsSolved":0,
//    "loadCount":0,"efficiency":0,"cash":1000,"bankBalance":1000,"debt":800,"day":0,"beat":12,
//    "record":"KLUv/SBZ..."}
//
// Answer: JSON, Content-Type application/json.
//   200 {"accepted":true,"position":N,"players":M}   N: the player's place by
//        their best verified score after this submission (1 = first), M:
//        players ranked; for a game that began as a daily challenge a
//        fourth field "challenge" follows: one sentence for the player on
//        the game's place on that day's board, or why it is not there
//   400 {"accepted":false,"reason":"..."}  not JSON, missing or extra or
//        repeated fields, wrong types, a record that is not base64
//   403 ... the nickname belongs to another key
//   413 ... body over kMaxSubmissionBytes
//   422 ... values out of range, figures that do not agree, a nickname the
//        game refuses, a record that does not decompress or claims more than
//        kMaxRecordBytes, a record the replay refuses or whose world does not
//        give the figures sent ("The game record does not reproduce the score
//        sent." and what the replay found), an older protocol ("This version
//        of the game is too old for the ranking: please update Tarnwick.")
//   429 ... too many submissions from one address in a minute
//   (500/503 with the same shape when the server's storage fails)
// The reason is one or two short English sentences meant to be shown to the
// player.
//
// Version 2 had the fields from "protocol" to "beat" and no record: the
// figures were believed as sent. Version 1 had the fields from "version" to
// "efficiency", no key, and answered with the HTTP status alone. A version 3
// server refuses both with 422 and the update sentence above (a document
// without "protocol" counts as version 1).
#pragma once

#include <string>
#include <string_view>

#include "gameworld.h"
#include "record.h"
#include "replay.h"
#include "version.h"

namespace tarnwick::protocol {

inline constexpr int kProtocolVersion = 3;
// The version of the game this source tree builds.
inline constexpr const char* kGameVersion = tarnwick::kGameVersion;
// The largest submission body the server reads: the record of a 24-day game
// of continuous play compresses to some 30 KB (40 KB in base64); this leaves
// room for games several times as long. The server refuses a larger body
// before it reads it.
inline constexpr std::size_t kMaxSubmissionBytes = 256 * 1024;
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
  // The game record's bytes (record.h), uncompressed; the document carries
  // it compressed and in base64.
  std::string record;

  bool operator==(const Submission&) const = default;
};

// The document above, on one line, fields in the documented order; strings
// are JSON-escaped (bytes that are not UTF-8 become U+FFFD).
std::string SubmissionJson(const Submission& s);

// The submission of the player in `world` (without its record): score, rank, rank name and the
// statistics figures come from the rules library.
Submission SubmissionFromWorld(const GameWorld& world, const std::string& key, int day, int beat);

// The submission of the game in play at game time `gameTime`: its figures,
// and its record as it stands, closed there with a Save on a copy (the
// game's own record goes on unchanged). False, with the reason in `missing`,
// when the game has no record (a game begun before games were recorded, or
// one whose record stopped).
bool SubmissionOfGame(const GameWorld& world, const GameRecord& record, const std::string& key, int gameTime,
                      Submission& out, std::string& missing);

// Recomputes score, rank, rankName, totalTrades and efficiency from the
// inputs (cash, bankBalance, debt and the counters) with the rules library.
// The inputs must be in 0 .. 2147483647.
void FillComputedFigures(Submission& s);

struct ParsedSubmission {
  int status = 0;  // 0 accepted as well-formed and consistent; 400, 413 or 422
  std::string reason;  // for the player when status != 0
  Submission submission;
};

// The strict reading of a request body: see the table above; the record is
// decoded and decompressed (within kMaxRecordBytes) but not replayed. Never
// throws.
ParsedSubmission ParseSubmission(std::string_view body);

// The sentence of a refused replay, for the player.
inline constexpr const char* kNotReproduced = "The game record does not reproduce the score sent.";
inline constexpr const char* kTooOld = "This version of the game is too old for the ranking: please update Tarnwick.";

// Compares the figures of a submission with the world a replay of its record
// ended in at game time `gameTime`: "" when they agree (nickname, counters,
// money, day and beat, and so score and rank), else the first field that
// differs, as the field's name in the document.
std::string FirstDifference(const Submission& sent, const GameWorld& replayed, int gameTime);

// The server's belief in a submission that ParseSubmission took: its record
// replayed in `world` within `limits`, and the replay's final world compared
// with the figures sent. `ok` when they agree; otherwise `reason`, for the
// player: kNotReproduced and what the replay found.
struct Verification {
  bool ok = false;
  std::string reason;
  ReplayResult replay;
};
Verification VerifySubmission(const Submission& sent, const WorldFiles& world, const ReplayLimits& limits);

// The record in the document: one zstd frame in base64. Decoding refuses
// (false, with a sentence for the player in `error`) what is not base64, not
// one whole zstd frame, or a frame that claims or holds more than `maxBytes`;
// it never allocates more than the bytes it has actually decompressed.
std::string EncodeRecord(std::string_view record);
bool DecodeRecord(std::string_view text, std::size_t maxBytes, std::string& record, std::string& error);
std::string Base64(std::string_view bytes);
bool FromBase64(std::string_view text, std::string& bytes);

// The answers' bodies (one line, no line break).
std::string AcceptedAnswerJson(long long position, long long players, const std::string& challenge = "");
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
  std::string challenge;  // when accepted: the daily challenge's sentence, cleaned like a reason
};
SubmitAnswer ParseSubmitAnswer(std::string_view body);

// True for exactly 32 characters 0-9 a-f.
bool IsValidKey(std::string_view key);

}  // namespace tarnwick::protocol

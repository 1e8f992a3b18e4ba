// The game's online services: the update check at start-up and the
// submission of the player's statistics to the online ranking. Everything runs on the calling (user-interface) thread and
// blocks it for at most the transfer bounds of download.h (about 15 s).
//
// Statistics submission: protocol version 2, described with the document
// itself in sourcecode/protocol/protocol.h (the library the game shares with
// the ranking server). The game posts the document to <base>/ranking/submit (see
// serveraddress.h) with the transfer bounds of download.h and reads the
// server's JSON answer: the player's position, or the reason of a refusal.
// The ranking key (rankingkey.h) goes with every document; it is never
// logged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "download.h"
#include "protocol.h"
#include "gameworld.h"
#include "rankingkey.h"
#include "serveraddress.h"
#include "standing.h"
#include "services.h"
#include "version.h"

namespace tarnwick::net {

// The version this build is; the update check compares the answer with it.
inline constexpr const char* kGameVersion = tarnwick::kGameVersion;
// The update check's answer, in the working folder; left on disk.
inline constexpr const char* kUpdateAnswerFile = "tarnwick.tmp";
// The longest first word of an answer that is looked at.
inline constexpr std::size_t kMaxAnswerWord = 1023;

// ---- Update check ----------------------------------------------------------

// The first whitespace-delimited word of `text` (at most kMaxAnswerWord
// characters; a longer word is cut), or "" when there is none. Whitespace is
// space, tab, line feed, carriage return, vertical tab and form feed.
std::string FirstWord(std::string_view text);

// The first word of file `path` (read up to kMaxBodyBytes + kMaxAnswerWord
// bytes), or "" when the file is missing, unreadable or holds no word.
std::string FirstWordOfFile(const std::string& path);

// The text of the update box: three lines, the last being downloadPageUrl
// after a blank line.
std::string UpdateAvailableText(const std::string& downloadPageUrl);

// The check at the end of the start-up, with the built-in addresses. Never
// fails; the start-up goes on whatever happens.
void RunUpdateCheck(Prompter& prompter);
// The same against any address and within any bounds:
//  1. nothing at all unless ini_UpdateCheck is 1;
//  2. downloadFile(url, "tarnwick.tmp") (its result is not looked at: a
//     failed download leaves an earlier answer in place);
//  3. the first word of "tarnwick.tmp": "1.0.03" exactly logs
//     "[UPDATECHECK] Game is up to date!"; no file or no word does nothing;
//     any other word shows the update box (plain, OK only, standard caption).
void RunUpdateCheck(Prompter& prompter, const std::string& url, const std::string& downloadPageUrl,
                    const Limits& limits);

// ---- Statistics submission -------------------------------------------------

// The box text after a submission: `result` says how the transfer ended and
// `answer` is the server's answer read with protocol::ParseSubmitAnswer.
//  - 2xx and an accepted answer: the player's position;
//  - 2xx and an answer that cannot be read: submitted, without a position;
//  - a refusal the server explained (any status): its reason;
//  - any other status: the status; no answer at all: why not.
std::string SubmitResultText(const PostResult& result, const protocol::SubmitAnswer& answer);

// Submits the player's statistics: takes the ranking key from `keyPath`
// (making it first when there is none; a damaged key file is left alone and
// nothing is sent), posts the document for the current game day and beat to
// `url` within `limits`, logs the outcome and tells the player: an
// information box when it was accepted, a warning box with the reason
// otherwise (standard caption). Returns whether it was accepted.
bool SubmitStatistics(const GameWorld& world, const std::string& url, Prompter& prompter,
                      const Limits& limits = {}, const std::string& keyPath = kRankingKeyFile);

}  // namespace tarnwick::net

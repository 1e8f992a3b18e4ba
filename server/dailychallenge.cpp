/*
 * Gives each date a starting state that depends on the deployment's secret, and puts a replayed
 * game on that date's board only if it began from that state. The secret goes from the store
 * through ChallengeSecretBytes into ChallengeState, and ChallengeOf joins the result with the
 * configured length. EnterChallenge computes the same state again for the date the replay names,
 * runs its refusals in order and then writes one row to the store. ChallengeBoardJson turns stored
 * rows back into text. The functions keep no state of their own: what lasts is in the Store, and
 * the clock is passed in by the caller.
 */
#include "dailychallenge.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <nlohmann/json.hpp>

#include "challenge.h"
#include "challengedoc.h"
#include "standing.h"

namespace tarnwick::server {

namespace challenge = tarnwick::challenge;

// Deterministic in the secret and the date, which is what lets EnterChallenge recompute the state
// instead of storing it for each day.
std::uint64_t ChallengeState(std::string_view secret, int date) {
  // The exact bytes of this text are part of the rule: a change to the wording or to the date's
  // format changes the state of every date, and games already begun would be refused.
  const std::string message = "tarnwick daily challenge " + challenge::DateText(date);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // HMAC returns null on failure, and the loop below reads eight bytes of the digest, so a failed
  // or shorter result must stop here and not be used as a state.
  if (!HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
            reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length) ||
      length < 8)
    throw StoreError("HMAC-SHA-256 is not available.");
  std::uint64_t state = 0;
  // Starts with digest[7] so that digest[0] ends up in the lowest byte, whatever the byte order of
  // the machine. A digest beginning 01 02 with the next six bytes zero gives 0x0201, which is 513.
  for (int i = 7; i >= 0; --i) state = (state << 8) | digest[i];
  return state;
}

// Decodes two hex digits into one byte; an empty text gives an empty secret.
std::string ChallengeSecretBytes(Store& store) {
  const std::string hex = store.ChallengeSecret();
  std::string bytes;
  // The test on i + 1 keeps the second digit of the pair within the text; a last digit without a
  // partner is left out.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    // Expects lowercase hex: everything above '9' is measured from 'a', so 'f' gives 15. No other
    // character is checked for.
    auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    // "2f" becomes 2 * 16 + 15 = 47.
    bytes += static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1]));
  }
  return bytes;
}

// Asks the store for the secret on each call, so it can fail whenever the store does.
challenge::Start ChallengeOf(Store& store, const ChallengeConfig& config, int date) {
  return challenge::Start{.date = date, .generator = ChallengeState(ChallengeSecretBytes(store), date),
                          .seconds = config.seconds};
}

long long ChallengeCloses(const ChallengeConfig& config, int date) {
  // The end of a date is the start of the next one, hence date + 1. For date 0 and a grace of 3600
  // this gives 86400 + 3600 = 90000. The LL keeps the product out of int, which it would overflow
  // from date 24855 on.
  return 86400LL * (date + 1) + config.graceSeconds;
}

namespace {

// Leaves counted and kept at their default of false, so a refusal differs from an entry by its
// flags and not only by its message.
ChallengeEntry Refused(int date, std::string message) {
  ChallengeEntry e;
  e.date = date;
  e.message = std::move(message);
  return e;
}

}  // namespace

// Each check relies on those before it: the challenge's fields are read only once the replay is
// known to be a challenge, and the world at its end only once it is known to exist. The first two
// refusals carry date 0 because no date has been read yet. Nothing is written until all checks
// have passed.
ChallengeEntry EnterChallenge(Store& store, const ChallengeConfig& config, const ReplayResult& replay,
                              const std::string& nickname, long long nowUnix) {
  if (!replay.ok) return Refused(0, "The game could not be verified, so it does not count for a challenge.");
  if (!replay.isChallenge) return Refused(0, "This game is not a daily challenge.");
  const int date = replay.challenge.date;
  const std::string day = challenge::DateText(date);
  // The date comes from the record, so it is held against the server's clock first; both date
  // checks are done before the secret is fetched.
  if (date > challenge::DateOfUnixTime(nowUnix))
    return Refused(date, "The challenge of " + day + " has not begun yet.");
  // The closing second itself is already too late, as the comparison includes equality.
  if (nowUnix >= ChallengeCloses(config, date))
    return Refused(date, "The challenge of " + day + " is closed: it took games until " +
                             protocol::UtcTimeText(ChallengeCloses(config, date)) + ".");
  // Only the generator is compared here, so that a wrong length gets its own message below.
  if (replay.challenge.generator != ChallengeOf(store, config, date).generator)
    return Refused(date, "This game did not start from the challenge of " + day + ".");
  if (replay.challenge.seconds != config.seconds)
    return Refused(date, "This game was not played for the challenge's length (" + std::to_string(config.seconds) +
                             " seconds of game time).");
  // Must come before the dereference that follows.
  if (!replay.challengeWorld)
    return Refused(date, "The game has not reached the end of its challenge yet.");
  // The figures of the row are taken from this world and not from the one at the end of the
  // replay, so play after the challenge cannot alter the entry.
  const GameWorld& ended = *replay.challengeWorld;
  if (nickname != ended.nickname)
    return Refused(date, "This game was played under another nickname than the one it was submitted with.");

  // The rank is stored counting from 1 and the time in milliseconds; ChallengeBoardJson undoes
  // both, with - 1 for RankName and / 1000 for UtcTimeText.
  const ChallengeBoardRow row{.date = date,
                              .nickname = nickname,
                              .score = GetScore(ended),
                              .rank = GetRank(ended) + 1,
                              .cash = ended.cash,
                              .bankBalance = ended.bankBalance,
                              .debt = ended.debt,
                              .totalTrades = ComputeStatistics(ended).totalTrades,
                              .time = nowUnix * 1000};
  const ChallengePut put = store.PutChallengeEntry(row);
  ChallengeEntry e;
  // A valid game counts even when the player's earlier entry stays; only kept tells the two cases
  // apart.
  e.counted = true;
  e.kept = put.kept;
  e.date = date;
  // This is the score of the game just handed in, while the position is the player's standing
  // after the store's decision. When kept is false the two belong to different games.
  e.score = row.score;
  e.position = put.position;
  e.players = put.players;
  const std::string standing =
      "number " + std::to_string(put.position) + " of " + std::to_string(put.players) + " on the board of " + day;
  e.message = put.kept ? "Your challenge score " + std::to_string(row.score) + " is " + standing + "."
                       : "Your better game of the challenge of " + day + " stays on its board (" + standing + ").";
  return e;
}

// Extends the challenge document as text instead of parsing it, so its own fields keep their order
// and form.
std::string ChallengeBoardJson(const challenge::Start& start, const std::string& closes, const ChallengeBoard& board) {
  // The challenge's own fields first, as the game reads them.
  std::string out = protocol::ChallengeJson(start, closes);
  // Relies on ChallengeJson ending in its brace with nothing after it, and on the object having at
  // least one field, because the text added below begins with a comma.
  out.pop_back();  // its closing brace
  // The ordered variant writes the keys in the order given below; the plain json type would sort
  // them.
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (const ChallengeBoardRow& r : board.rows) {
    rows.push_back({{"position", r.position},
                    {"nickname", r.nickname},
                    {"score", r.score},
                    {"rank", r.rank},
                    {"rankName", RankName(static_cast<int>(r.rank) - 1)},
                    {"cash", r.cash},
                    {"bank", r.bankBalance},
                    {"debt", r.debt},
                    {"trades", r.totalTrades},
                    {"submitted", protocol::UtcTimeText(r.time / 1000)}});
  }
  out += ",\"players\":" + std::to_string(board.players);
  // The replace handler puts U+FFFD in place of invalid UTF-8, for example in a nickname. The
  // default handler would throw, and one such row would cost the whole board. The -1 keeps the
  // output on one line.
  out += ",\"board\":" + rows.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "}";
  return out;
}

}  // namespace tarnwick::server

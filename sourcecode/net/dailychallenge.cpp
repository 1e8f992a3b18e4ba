/*
 * Fetches a challenge with one bounded GET and turns the result into either a start and closing
 * time or a reason for failure. FetchChallenge records that reason as plain state without
 * translating it, and ChallengeProblem later turns it into the player's text.
 */
#include "dailychallenge.h"

#include "challengedoc.h"
#include "textutil.h"
#include "translate.h"

namespace tarnwick::net {

ChallengeFetch FetchChallenge(const std::string& url, const Limits& limits) {
  ChallengeFetch out;
  Limits bounded = limits;
  // Only lowers the caller's cap; a smaller one stays.
  if (bounded.maxBodyBytes > protocol::kMaxChallengeBytes) bounded.maxBodyBytes = protocol::kMaxChallengeBytes;
  const PostResult got = GetAnswer(url, bounded);
  out.outcome = got.outcome;
  out.httpStatus = got.httpStatus;
  if (got.outcome != PostOutcome::Accepted) return out;
  // Accepted rests on the 2xx status alone, so a body that broke off or passed the cap gets here
  // too and must not be parsed.
  const protocol::ChallengeAnswer answer =
      got.bodyComplete ? protocol::ParseChallengeAnswer(got.body) : protocol::ChallengeAnswer{};
  if (!answer.valid) {
    out.unreadable = true;
    return out;
  }
  out.ok = true;
  out.start = answer.start;
  out.closes = answer.closes;
  return out;
}

std::string ChallengeProblem(const ChallengeFetch& fetch) {
  using tarnwick::Tr;
  if (fetch.ok) return {};
  // Tested before the outcome, which is still Accepted for an unreadable answer.
  if (fetch.unreadable) return Tr("Rules", "The ranking server's answer is not a daily challenge.");
  switch (fetch.outcome) {
    case PostOutcome::Accepted:
    case PostOutcome::HttpStatus:
      return tarnwick::Format(
          tarnwick::TrFormat("Formats", "The ranking server has no daily challenge to give (HTTP status %lld)."),
          static_cast<long long>(fetch.httpStatus));
    case PostOutcome::Timeout:
      return Tr("Rules", "The ranking server did not answer in time.");
    case PostOutcome::SecureConnection:
      return Tr("Rules", "No secure connection to the ranking server could be made.");
    // Refused, NoNetwork and Failed share this text.
    default:
      return Tr("Rules", "The ranking server could not be reached. Please check your connection to the internet.");
  }
}

}  // namespace tarnwick::net

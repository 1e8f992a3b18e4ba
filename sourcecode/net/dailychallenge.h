// Fetching today's daily challenge from the ranking server (the document of
// challengedoc.h), within the transfer bounds of download.h. Only when the
// player asks for it: the game's start-up never waits for it.
#pragma once

#include <string>

#include "challenge.h"
#include "download.h"

namespace tarnwick::net {

struct ChallengeFetch {
  bool ok = false;
  tarnwick::challenge::Start start;
  std::string closes;  // when the server stops taking games of it (UTC)
  // When !ok: how the transfer ended, and whether an answer came that is
  // not a challenge.
  PostOutcome outcome = PostOutcome::Failed;
  long httpStatus = 0;
  bool unreadable = false;
};

// GETs `url` (Addresses().challenge) and reads the answer strictly. Safe to
// call on a thread of its own; shows, logs and translates nothing.
ChallengeFetch FetchChallenge(const std::string& url, const Limits& limits = {});

// Why a fetch failed, for the player (translated: call it on the thread
// that shows it).
std::string ChallengeProblem(const ChallengeFetch& fetch);

}  // namespace tarnwick::net

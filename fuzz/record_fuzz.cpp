// The game record (record.bin of each profile): its reader, and its replay
// against the shipped world files, as the ranking server will run it on
// records anyone can send. A record that reads is written back to the same
// events; a replay either ends at the last save with a world whose player
// file loads again, or names the step it refused.
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_replay.h"
#include "gameworld.h"
#include "record.h"
#include "replay.h"
#include "worldfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::Text(data, size);
  std::vector<RecordEvent> events;
  std::string error;
  const bool parsed = ParseRecord(bytes, events, error);
  FUZZ_CHECK(parsed || error.rfind("step ", 0) == 0 || error.find("does not end with a save") != std::string::npos);
  if (parsed) {
    FUZZ_CHECK(!events.empty() && events.front().kind == EventKind::Begin && events.back().kind == EventKind::Save);
    const std::string written = FormatRecord(events);
    std::vector<RecordEvent> again;
    FUZZ_CHECK(ParseRecord(written, again, error));
    FUZZ_CHECK(FormatRecord(again) == written);
  }

  if (fuzz::BeyondCampaign(bytes)) return 0;
  const ReplayResult r = ReplayGame(bytes, fuzz::Shipped(), fuzz::Limits());
  FUZZ_CHECK(r.ok || r.reason.rfind("step ", 0) == 0);
  if (!r.ok) return 0;
  FUZZ_CHECK(parsed);
  FUZZ_CHECK(r.world != nullptr);
  // What the replay arrives at is a game the player file holds.
  GameWorld* const loaded = &fuzz::Fresh<GameWorld>();
  int gameTime = 0, stored = 0;
  FUZZ_CHECK(ParsePlayer(r.PlayerFile(), *loaded, gameTime, stored, error));
  FUZZ_CHECK(gameTime == r.gameTime && stored == ProfileChecksum(*r.world));
  FUZZ_CHECK(CompareWithPlayerFile(r, r.PlayerFile()).empty());
  return 0;
}

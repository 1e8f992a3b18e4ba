// What the targets that replay a game record share (record_fuzz,
// verify_fuzz): the shipped world files, and the replay's limits.
//
// In a campaign the replay gets limits of its own, far below the server's:
// a record that holds more events or seconds of ticks than a fuzzer's input
// needs to reach the rules is only read, not replayed, and a replay may
// spend a few milliseconds of processor time. Otherwise the fuzzer drifts to
// records whose ticks run for hundreds of milliseconds and spends its time
// on them (about 80 executions a second instead of thousands). The corpus
// replay (replay_main.cpp) plays every record in full, within the 500 ms
// that the campaigns had before, so that both sanitizers see all of it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "record.h"
#include "replay.h"

namespace fuzz {

// The scripted player's records in the corpus hold up to 126 events and 185
// seconds of ticks; the limits leave room for several times that.
inline constexpr std::uint32_t kCampaignEvents = 1024;
inline constexpr std::uint64_t kCampaignTicks = 4096;
inline constexpr int kCampaignCpuMs = 10;
inline constexpr int kCorpusCpuMs = 500;

inline const WorldFiles& Shipped() {
  static const WorldFiles files = [] {
    WorldFiles f;
    std::string error;
    if (!ReadWorldFiles(TARNWICK_SOURCE_DIR "/data", f, error)) {
      std::fprintf(stderr, "the shipped world files cannot be read: %s\n", error.c_str());
      std::abort();
    }
    return f;
  }();
  return files;
}

inline ReplayLimits Limits() {
  return {.maxCpuMs = corpusReplay ? kCorpusCpuMs : kCampaignCpuMs};
}

// Whether the replay would get to more of the record than a campaign
// replays: the events its reader reads before it ends or fails (the replay
// plays a damaged record up to the damage), and their seconds of ticks.
inline bool BeyondCampaign(std::string_view record) {
  if (corpusReplay) return false;
  RecordReader in(record);
  if (!in.ReadHeader()) return false;
  RecordEvent e;
  std::uint64_t ticks = 0;
  while (in.Next(e)) {
    if (e.kind == EventKind::Tick) ++ticks;
    if (e.kind == EventKind::TickRun) ticks += e.ticks;
    if (in.EventsRead() > kCampaignEvents || ticks > kCampaignTicks) return true;
  }
  return false;
}

}  // namespace fuzz

// The replay of a game record (record.h): the rules play the recorded game
// again from the shipped world files, with a replay clock that gives the
// recorded moments, a generator set to the recorded states and the recorded
// answers, and either arrive at a world or name the first step at which the
// record does not fit the rules.
//
// ReplayGame is a plain function of bytes: it reads no file, writes no log
// line, and is bounded by the record's limits (size, steps, seconds of play),
// by the interest its ticks may move (the tick's cost grows with it: a game
// whose money compounds past $20 million of interest is refused) and
// by a limit on its CPU time. It never trusts the record: every number
// is checked before the rules see it. Replays may run on several threads at
// once: the two settings the rules read are the thread's own (gameworld.h),
// and a replay sets them for its duration and then restores them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "challenge.h"
#include "gameworld.h"
#include "networth.h"

// A world folder's files (the shipped data folder), in memory.
struct WorldFiles {
  std::string locations;  // locations.txt
  struct Place {
    std::string name;  // the location's folder
    std::string marketplace, details;
  };
  std::vector<Place> places;
};
// The checksum of a new game built from `files` (what a record's new game
// states, and what the build setting TARNWICK_DATA_CHECKSUM holds for the
// shipped data folder); false with `error` when the files do not make a world.
bool WorldFilesChecksum(const WorldFiles& files, int& checksum, std::string& error);
// Reads the world folder `folder` (locations.txt and, for each location
// listed, its marketplace.txt and details.txt) through the file layer.
bool ReadWorldFiles(const std::string& folder, WorldFiles& files, std::string& error);

struct ReplayLimits {
  // CPU time the replay may spend (thread time); 0: no limit. A 24-day game
  // takes a few tens of milliseconds.
  int maxCpuMs = 2000;
};

struct ReplayResult {
  bool ok = false;
  // When !ok: the step at which the record stops fitting the rules
  // (1-based; 0 for the header), and why, naming the step.
  std::uint32_t step = 0;
  std::string reason;
  // The world at the record's last save (when ok), with the nickname of the
  // record's new game. Null when the replay could not even start.
  std::unique_ptr<GameWorld> world;
  int gameTime = 0;  // the game time of the last save
  std::uint32_t steps = 0;  // events replayed
  // The net worth over the game time of the replay (when ok), ending at the
  // last save.
  std::vector<NetWorthPoint> netWorth;

  // A daily challenge (the record's Challenge event; its generator is the
  // Begin's): whether the record is one, and the world the challenge ended
  // with (record.h) when the record reaches its end, else null.
  bool isChallenge = false;
  tarnwick::challenge::Start challenge;
  std::shared_ptr<const GameWorld> challengeWorld;
  int challengeGameTime = 0;  // the game time of that moment (ms)
  // The challenge ended earlier, with a lost game: the record ends where it
  // was lost, and challengeWorld is that world.
  bool challengeLost = false;

  // The player file as the last save wrote it.
  std::string PlayerFile() const;
};

ReplayResult ReplayGame(std::string_view record, const WorldFiles& files, const ReplayLimits& limits = {});

// Compares a replay with a saved player file: "" when the file is the one
// the replay gives, byte for byte, else what differs first (for the player).
std::string CompareWithPlayerFile(const ReplayResult& replay, std::string_view playerFile);

// Real daily challenge games for the server's tests: played by the test bot
// of the rules' tests and replayed from the shipped world, as a submitted
// record would be.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "fileio.h"
#include "playerbot.h"
#include "replay.h"
#include "test_util.h"

namespace tarnwick::server::testing {

inline std::string ReadFile(const std::filesystem::path& p) {
  std::string bytes;
  if (FILE* f = std::fopen(p.c_str(), "rb")) {
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
  }
  return bytes;
}

// A challenge game of `start` played by the bot of `seed` as `nickname` for
// about `seconds` seconds of continuous play, saved, and its record
// replayed from the shipped world.
inline ReplayResult PlayChallenge(const tarnwick::challenge::Start& start, const std::string& nickname,
                                  std::uint32_t seed, int seconds) {
  static TempDir* folder = [] {
    auto* dir = new TempDir();
    std::filesystem::copy(std::filesystem::path(TARNWICK_SOURCE_DIR) / "data", dir->path() / "data",
                          std::filesystem::copy_options::recursive);
    return dir;
  }();
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder->path());
  tarnwick::fileio::SetDurable(false);
  std::string record;
  {
    playerbot::Bot bot(seed, {.continuous = true, .savesAndLoads = false});
    const Services s = bot.ServicesOf();
    ScopedServices installed(s.clock, s.random, s.prompter);
    bot.StartChallenge(nickname, start);
    bot.PlayContinuously(seconds);
    EXPECT_TRUE(bot.Save().ok);
    record = ReadFile(std::filesystem::path("profiles") / nickname / kRecordFile);
  }
  WorldFiles files;
  std::string error;
  EXPECT_TRUE(ReadWorldFiles("data", files, error)) << error;
  tarnwick::fileio::SetDurable(true);
  std::filesystem::current_path(previous);
  ReplayResult r = ReplayGame(record, files);
  EXPECT_TRUE(r.ok) << r.reason;
  EXPECT_TRUE(r.isChallenge);
  return r;
}

}  // namespace tarnwick::server::testing

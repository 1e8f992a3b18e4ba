// Writes submission documents of protocol version 3, one a line, each the
// game of the rules' scripted player in continuous play, with its record, as
// the game sends it.
//
//   tarnwick-verified-docs OUT N [HOURS]
//     N games of HOURS game hours each (a game day is an hour; default 24),
//     each a player of its own ("v<run>-<k>"), for verified.lua.
//   tarnwick-verified-docs --load DIR NEW SEEDED [SECONDS [PLAYERS]]
//     The submission load of compare.sh (submit.lua): DIR/new.txt holds NEW
//     games of new players ("n<k>"), DIR/seeded.txt SEEDED games of seeded
//     players (p0000000 .. of the seed tools, their key, spread over the
//     first PLAYERS, default 1,000,000), each SECONDS of continuous play
//     (default 60: a game of about one minute).
// Plays in a temporary folder holding a copy of the shipped data.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "fileio.h"
#include "playerbot.h"
#include "protocol.h"

namespace {

// The key of every seeded player (tarnwick-seed-ranking, seed_pg.sql).
constexpr const char* kSeedKey = "0123456789abcdef0123456789abcdef";

struct Totals {
  std::size_t documents = 0, bytes = 0, biggest = 0;
};

// The document of the game that the scripted player with `seed` plays for
// `seconds` as `nickname`; nothing when the game was lost or has no record.
std::optional<std::string> PlayedDocument(std::uint32_t seed, const std::string& nickname, const std::string& key,
                                          int seconds, bool verbose) {
  ini_Warning = 1;
  ini_SIDP = 0;
  playerbot::Bot bot(seed, playerbot::Style{.continuous = true, .savesAndLoads = false});
  const Services s = bot.ServicesOf();
  ScopedServices installed(s.clock, s.random, s.prompter);
  bot.StartGame(nickname);
  bot.PlayContinuously(seconds);
  tarnwick::protocol::Submission submission;
  std::string missing;
  if (bot.lostGames > 0 ||
      !tarnwick::protocol::SubmissionOfGame(bot.World(), bot.Record(), key, bot.World().GameTime(), submission,
                                            missing)) {
    std::fprintf(stderr, "%s: no submission (%s)\n", nickname.c_str(), bot.lostGames ? "lost" : missing.c_str());
    return std::nullopt;
  }
  std::string doc = tarnwick::protocol::SubmissionJson(submission);
  if (verbose)
    std::fprintf(stderr, "%s: record %zu bytes, document %zu bytes, score %lld\n", nickname.c_str(),
                 submission.record.size(), doc.size(), submission.score);
  return doc;
}

void Write(std::ofstream& file, const std::string& doc, Totals& totals) {
  file << doc << '\n';
  ++totals.documents;
  totals.bytes += doc.size();
  totals.biggest = std::max(totals.biggest, doc.size());
}

void Report(const char* what, const Totals& t) {
  std::fprintf(stderr, "%s: %zu documents, %zu bytes on average, %zu at most\n", what, t.documents,
               t.documents ? t.bytes / t.documents : 0, t.biggest);
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const bool load = argc > 1 && std::strcmp(argv[1], "--load") == 0;
  if ((!load && argc < 3) || (load && argc < 5)) {
    std::fprintf(stderr, "usage: %s OUT N [HOURS]\n       %s --load DIR NEW SEEDED [SECONDS [PLAYERS]]\n", argv[0],
                 argv[0]);
    return 2;
  }
  const fs::path out = fs::absolute(argv[load ? 2 : 1]);
  const fs::path folder = fs::temp_directory_path() / ("tarnwick-verified-docs-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  fs::copy(fs::path(TARNWICK_SOURCE_DIR) / "data", folder / "data", fs::copy_options::recursive);
  fs::current_path(folder);
  tarnwick::fileio::SetDurable(false);

  if (!load) {
    const int n = std::atoi(argv[2]);
    const int hours = argc > 3 ? std::atoi(argv[3]) : 24;
    std::ofstream file(out, std::ios::binary);
    Totals totals;
    for (int k = 0; k < n; ++k) {
      char key[33];
      std::snprintf(key, sizeof key, "%032x", k + 1);
      const std::string nickname = "v" + std::to_string(::getpid() % 10000) + "-" + std::to_string(k);
      if (auto doc = PlayedDocument(static_cast<std::uint32_t>(7000 + k), nickname, key, hours * 3600, true))
        Write(file, *doc, totals);
    }
    Report("games", totals);
  } else {
    const long long fresh = std::atoll(argv[3]), seeded = std::atoll(argv[4]);
    const int seconds = argc > 5 ? std::atoi(argv[5]) : 60;
    const long long players = argc > 6 ? std::atoll(argv[6]) : 1'000'000;
    fs::create_directories(out);
    std::ofstream newFile(out / "new.txt", std::ios::binary), seededFile(out / "seeded.txt", std::ios::binary);
    Totals newTotals, seededTotals;
    for (long long k = 0; k < fresh; ++k) {
      char key[33];
      std::snprintf(key, sizeof key, "%032llx", static_cast<unsigned long long>(k + 1));
      if (auto doc = PlayedDocument(static_cast<std::uint32_t>(100'000 + k), "n" + std::to_string(k), key, seconds,
                                    false))
        Write(newFile, *doc, newTotals);
    }
    for (long long k = 0; k < seeded; ++k) {
      // Spread over the seeded players (a step prime to their number).
      char nickname[24];  // "p" and up to 19 digits of a long long
      std::snprintf(nickname, sizeof nickname, "p%07lld", (k * 7919) % players);
      if (auto doc = PlayedDocument(static_cast<std::uint32_t>(900'000 + k), nickname, kSeedKey, seconds, false))
        Write(seededFile, *doc, seededTotals);
    }
    Report("new players", newTotals);
    Report("seeded players", seededTotals);
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return 0;
}

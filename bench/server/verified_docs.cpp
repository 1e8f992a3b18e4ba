// Writes N submission documents of protocol version 3, one a line, for the
// load test of verified submissions (verified.lua): each the game of a
// player of its own ("v<run>-<k>"), played by the rules' scripted player for
// HOURS game hours of continuous play (a game day is an hour; default 24),
// with its record, as the game sends it.
//   tarnwick-verified-docs OUT N [HOURS]
// Plays in a temporary folder holding a copy of the shipped data.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fileio.h"
#include "playerbot.h"
#include "protocol.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUT N [HOURS]\n", argv[0]);
    return 2;
  }
  const fs::path out = fs::absolute(argv[1]);
  const int n = std::atoi(argv[2]);
  const int hours = argc > 3 ? std::atoi(argv[3]) : 24;
  const fs::path folder = fs::temp_directory_path() / ("tarnwick-verified-docs-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  fs::copy(fs::path(TARNWICK_SOURCE_DIR) / "data", folder / "data", fs::copy_options::recursive);
  fs::current_path(folder);
  tarnwick::fileio::SetDurable(false);
  std::ofstream file(out, std::ios::binary);
  std::size_t biggest = 0, total = 0;
  for (int k = 0; k < n; ++k) {
    ini_Warning = 1;
    ini_SIDP = 0;
    playerbot::Bot bot(static_cast<std::uint32_t>(7000 + k),
                       playerbot::Style{.continuous = true, .savesAndLoads = false});
    const Services s = bot.ServicesOf();
    ScopedServices installed(s.clock, s.random, s.prompter);
    const std::string nickname = "v" + std::to_string(::getpid() % 10000) + "-" + std::to_string(k);
    bot.StartGame(nickname);
    bot.PlayContinuously(hours * 3600);
    tarnwick::protocol::Submission submission;
    std::string missing;
    char key[33];
    std::snprintf(key, sizeof key, "%032x", k + 1);
    if (bot.lostGames > 0 || !tarnwick::protocol::SubmissionOfGame(bot.World(), bot.Record(), key,
                                                                    bot.World().GameTime(), submission, missing)) {
      std::fprintf(stderr, "game %d: no submission (%s)\n", k, bot.lostGames ? "lost" : missing.c_str());
      continue;
    }
    const std::string doc = tarnwick::protocol::SubmissionJson(submission);
    biggest = std::max(biggest, doc.size());
    total += doc.size();
    file << doc << '\n';
    std::fprintf(stderr, "game %d: record %zu bytes, document %zu bytes, score %lld\n", k,
                 submission.record.size(), doc.size(), submission.score);
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  std::fprintf(stderr, "%d documents, %zu bytes on average, %zu at most\n", n, n ? total / n : 0, biggest);
  return 0;
}

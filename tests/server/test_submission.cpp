// A well-formed submission for the tests, its figures from the rules library.
#include <algorithm>

#include "store_conformance.h"

namespace tarnwick::server::testing {

protocol::Submission MakeSubmission(const std::string& nickname, long long score, long long day) {
  protocol::Submission s;
  s.nickname = nickname;
  s.key = "0123456789abcdef0123456789abcdef";
  s.tradesWithProfit = 3;
  s.tradesWithLoss = 1;
  s.itemsSold = 7;
  s.incidents = 2;
  s.incidentsSolved = 1;
  s.loadCount = 1;
  // Keep the score as asked: the counters add 10*3 + 2*7 + 10 - 10 - 10 - 5.
  s.cash = std::max(0LL, score - 39);
  s.day = day;
  s.beat = 17;
  protocol::FillComputedFigures(s);
  if (s.score != score) {  // low scores: no counters at all
    s = protocol::Submission{};
    s.nickname = nickname;
    s.key = "0123456789abcdef0123456789abcdef";
    s.cash = score;
    s.day = day;
    protocol::FillComputedFigures(s);
  }
  return s;
}

}  // namespace tarnwick::server::testing

// ---- Games a scripted player played ----------------------------------------

#include <unistd.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <tuple>

#include "fileio.h"
#include "playerbot.h"

namespace tarnwick::server::testing {

namespace {

// Plays one game in `folder` (which holds a copy of the shipped data): the
// nickname's game unless the bot lost it (then false).
bool PlayOne(const std::string& nickname, std::uint32_t seed, int moves, const std::string& key,
             protocol::Submission& out) {
  playerbot::Bot bot(seed, {});
  const Services s = bot.ServicesOf();
  ScopedServices installed(s.clock, s.random, s.prompter);
  bot.StartGame(nickname);
  bot.Play(moves);
  if (bot.lostGames > 0 || bot.World().nickname != nickname) return false;
  std::string missing;
  return protocol::SubmissionOfGame(bot.World(), bot.Record(), key, bot.World().GameTime(), out, missing);
}

}  // namespace

protocol::Submission PlayedSubmission(const std::string& nickname, const std::string& key, std::uint32_t seed,
                                      int moves) {
  static std::mutex mutex;
  static std::map<std::tuple<std::string, std::string, std::uint32_t, int>, protocol::Submission> played;
  std::lock_guard<std::mutex> lock(mutex);
  const auto id = std::make_tuple(nickname, key, seed, moves);
  if (const auto it = played.find(id); it != played.end()) return it->second;

  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("tarnwick-played-" + std::to_string(::getpid()));
  if (!fs::exists(folder / "data")) {
    fs::create_directories(folder);
    fs::copy(fs::path(TARNWICK_SOURCE_DIR) / "data", folder / "data", fs::copy_options::recursive);
  }
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  tarnwick::fileio::SetDurable(false);
  const int sidp = ini_SIDP, warning = ini_Warning;
  protocol::Submission s;
  bool ok = false;
  // A seed whose game the bot loses gives way to the next one.
  for (std::uint32_t k = 0; k < 8 && !ok; ++k) ok = PlayOne(nickname, seed + 1000 * k, moves, key, s);
  ini_SIDP = sidp;
  ini_Warning = warning;
  tarnwick::fileio::SetDurable(true);
  std::error_code ignored;
  fs::remove_all(folder / "profiles", ignored);
  fs::current_path(previous);
  if (!ok) ADD_FAILURE() << "the scripted player made no game for " << nickname;
  played.emplace(id, s);
  return s;
}

protocol::Submission PlayedSubmission(const std::string& nickname, std::uint32_t seed, int moves) {
  return PlayedSubmission(nickname, "0123456789abcdef0123456789abcdef", seed, moves);
}

}  // namespace tarnwick::server::testing

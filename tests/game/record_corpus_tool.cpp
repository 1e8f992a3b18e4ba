// Writes the game records of a few short games of the scripted player into a
// folder, for the record's fuzz corpus:
//   tarnwick-record-corpus <data folder> <output folder> [games] [moves]
// Runs in a scratch folder of its own (it saves profiles there).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fileio.h"
#include "playerbot.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <data folder> <output folder> [games] [moves]\n", argv[0]);
    return 2;
  }
  const fs::path data = fs::absolute(argv[1]), out = fs::absolute(argv[2]);
  const int games = argc > 3 ? std::atoi(argv[3]) : 8;
  const int moves = argc > 4 ? std::atoi(argv[4]) : 40;
  const fs::path scratch = fs::temp_directory_path() / ("tarnwick-record-corpus-" + std::to_string(::getpid()));
  fs::create_directories(scratch);
  fs::create_directories(out);
  fs::current_path(scratch);
  fs::copy(data, "data", fs::copy_options::recursive);
  tarnwick::fileio::SetDurable(false);
  ini_Warning = 1;
  for (int g = 1; g <= games; ++g) {
    playerbot::Bot bot(static_cast<std::uint32_t>(1000 + g), {.reckless = g % 4 == 0});
    const Services s = bot.ServicesOf();
    ScopedServices installed(s.clock, s.random, s.prompter);
    const std::string nickname = "Seed" + std::to_string(g);
    bot.StartGame(nickname);
    bot.Play(moves);
    if (!bot.Save().ok) return 1;
    fs::copy_file(fs::path("profiles") / nickname / "record.bin", out / ("bot-" + std::to_string(g) + ".rec"),
                  fs::copy_options::overwrite_existing);
  }
  fs::current_path(out);
  fs::remove_all(scratch);
  return 0;
}

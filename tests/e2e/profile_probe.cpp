// Loads a profile the way the game does and says whether it is whole:
//   tarnwick-profile-probe GAME_FOLDER NICKNAME
// prints "loadCount=N" (the stored count), the money, the sales count and
// one "inventory=NAME|UNITS|PRICE" line per inventory entry, and exits 0
// when the profile loads; prints what the game said and exits 1 when it is
// refused. Last, "record=replays" when the profile's game record replays
// from the game folder's data to its player.txt byte for byte, "record=none"
// when it has none, else "record=" and why not.
//   tarnwick-profile-probe GAME_FOLDER NICKNAME health=N
// also saves the profile with the player's health set to N (a game that is
// lost the moment it is played again, at N = 0).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fileio.h"
#include "gameworld.h"
#include "record.h"
#include "replay.h"
#include "services.h"
#include "worldfiles.h"

int main(int argc, char** argv) {
  const bool setHealth = argc == 4 && std::strncmp(argv[3], "health=", 7) == 0;
  if ((argc != 3 && !setHealth) || ::chdir(argv[1]) != 0) {
    std::fprintf(stderr, "usage: tarnwick-profile-probe GAME_FOLDER NICKNAME [health=N]\n");
    return 2;
  }
  ConsolePrompter prompter;
  ScopedServices services(nullptr, nullptr, &prompter);
  auto w = std::make_unique<GameWorld>();
  w->LoadProfile(argv[2]);
  if (w->quitRequested != 0) return 1;
  if (setHealth) {
    w->health = std::atoi(argv[3] + 7);
    const SaveResult saved = w->SaveProfile(argv[2]);
    if (!saved.ok) std::fprintf(stderr, "not saved: %s\n", saved.error.c_str());
    if (!saved.ok) return 1;
  }
  std::printf("loadCount=%d\n", w->loadCount - 1);
  std::printf("cash=%d\nbank=%d\ndebt=%d\nitemsSold=%d\n", w->cash, w->bankBalance, w->debt, w->itemsSold);
  for (int i = 0; i < w->inventoryCount; ++i)
    std::printf("inventory=%s|%d|%d\n", w->inventory[i].name, w->inventory[i].quantity, w->inventory[i].price);

  namespace fileio = tarnwick::fileio;
  const std::string profile = std::string("profiles/") + argv[2];
  std::string record, player, error;
  WorldFiles files;
  if (fileio::ReadFile(profile + "/" + kRecordFile, record, kMaxRecordBytes) != fileio::ReadStatus::Ok || record.empty())
    std::printf("record=none\n");
  else if (fileio::ReadFile(profile + "/player.txt", player, 1 << 20) != fileio::ReadStatus::Ok ||
           !ReadWorldFiles(kDataFolder, files, error))
    std::printf("record=the player file or the data cannot be read %s\n", error.c_str());
  else if (const std::string why = CompareWithPlayerFile(ReplayGame(record, files), player); !why.empty())
    std::printf("record=%s\n", why.c_str());
  else
    std::printf("record=replays\n");
  return 0;
}

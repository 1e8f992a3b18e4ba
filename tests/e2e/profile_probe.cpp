// Loads a profile the way the game does and says whether it is whole:
//   tarnwick-profile-probe GAME_FOLDER NICKNAME
// prints "loadCount=N" (the stored count), the money, the sales count and
// one "inventory=NAME|UNITS|PRICE" line per inventory entry, and exits 0
// when the profile loads; prints what the game said and exits 1 when it is
// refused.
//   tarnwick-profile-probe GAME_FOLDER NICKNAME health=N
// also saves the profile with the player's health set to N (a game that is
// lost the moment it is played again, at N = 0).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "gameworld.h"
#include "services.h"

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
  return 0;
}

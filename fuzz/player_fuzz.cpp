// The player file (player.txt of each profile), read and checked the way a
// load does: the reader, then the checksum over what was read.
#include <cmath>
#include <string>

#include "fuzz_check.h"
#include "gameworld.h"
#include "worldfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  GameWorld* const w = &fuzz::Fresh<GameWorld>();
  int gameTime = 0, stored = 0;
  std::string error;
  const bool ok = ParsePlayer(fuzz::Text(data, size), *w, gameTime, stored, error);

  FUZZ_CHECK(ok || !error.empty());
  FUZZ_CHECK(w->inventoryCount >= 0 && w->inventoryCount <= kMaxInventory);
  int units = 0;
  for (int i = 0; i < w->inventoryCount; ++i) {
    const ItemRecord& e = w->inventory[i];
    FUZZ_CHECK(fuzz::Terminated(e.name));
    FUZZ_CHECK(fuzz::Terminated(e.description));
    FUZZ_CHECK(e.quantity >= 1);
    units += e.quantity;
    FUZZ_CHECK(units <= kMaxUnitsCarried);
  }
  FUZZ_CHECK(w->unitsCarried == units);
  if (!ok) return 0;

  FUZZ_CHECK(w->depositRate >= 1 && w->loanRate == w->depositRate + 3);
  FUZZ_CHECK(std::isfinite(w->depositInterestCarry) && std::isfinite(w->loanInterestCarry));
  FUZZ_CHECK(w->health >= 0 && w->health <= 100);
  const int checksum = ProfileChecksum(*w);

  // What was read is written back as it reads: the checksum of the written
  // file's numbers is the same, and writing them again gives the same bytes.
  const std::string written = FormatPlayer(*w, gameTime, stored);
  GameWorld* const again = &fuzz::Fresh<GameWorld, 1>();
  int gameTime2 = 0, stored2 = 0;
  FUZZ_CHECK(ParsePlayer(written, *again, gameTime2, stored2, error));
  FUZZ_CHECK(gameTime2 == gameTime && stored2 == stored);
  FUZZ_CHECK(ProfileChecksum(*again) == checksum);
  FUZZ_CHECK(FormatPlayer(*again, gameTime2, stored2) == written);
  return 0;
}

// The locations list (locations.txt of the data folder and of each profile).
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "gameworld.h"
#include "textutil.h"
#include "worldfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  GameWorld* const w = &fuzz::Fresh<GameWorld>();
  std::string error;
  const bool ok = ParseLocationList(fuzz::Text(data, size), *w, error, nullptr);

  FUZZ_CHECK(w->locationCount >= 0 && w->locationCount <= kMaxLocations);
  FUZZ_CHECK(ok || !error.empty());
  // Every name kept, even before a fault, can become a folder name.
  for (int i = 0; i < w->locationCount; ++i) {
    FUZZ_CHECK(fuzz::Terminated(w->locations[i].name));
    FUZZ_CHECK(tarnwick::IsPlainFolderName(w->locations[i].name, kNameSize - 1));
    FUZZ_CHECK(w->locations[i].itemCount == 0);
    for (int k = 0; k < i; ++k) FUZZ_CHECK(std::strcmp(w->locations[k].name, w->locations[i].name) != 0);
  }
  if (!ok) return 0;

  // What was read is written back as it reads.
  const std::string written = FormatLocationList(*w);
  GameWorld* const again = &fuzz::Fresh<GameWorld, 1>();
  FUZZ_CHECK(ParseLocationList(written, *again, error, nullptr));
  FUZZ_CHECK(FormatLocationList(*again) == written);
  return 0;
}

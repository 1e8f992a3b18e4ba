// A marketplace file (marketplace.txt of each location).
#include <memory>
#include <string>

#include "fuzz_check.h"
#include "gameworld.h"
#include "worldfiles.h"

// Parses the input into a new Location, checks the items counted there, then requires accepted
// input to survive a format, parse and format round trip.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto loc = std::make_unique<Location>();
  std::string error;
  const bool ok = ParseMarketplace(fuzz::Text(data, size), *loc, error, nullptr);

  FUZZ_CHECK(loc->itemCount >= 0 && loc->itemCount <= kMaxMarketItems);
  FUZZ_CHECK(ok || !error.empty());
  // Runs before the test of ok, so items counted in a refused file must hold these limits too.
  for (int j = 0; j < loc->itemCount; ++j) {
    const ItemRecord& item = loc->items[j];
    FUZZ_CHECK(fuzz::Terminated(item.name));
    FUZZ_CHECK(fuzz::Terminated(item.description));
    // Only items that passed every test are counted.
    FUZZ_CHECK(item.price >= 1 && item.minPrice >= 1 && item.maxPrice >= 1);
    FUZZ_CHECK(item.minPrice <= item.maxPrice);
  }
  if (!ok) return 0;

  const std::string written = FormatMarketplace(*loc);
  auto again = std::make_unique<Location>();
  FUZZ_CHECK(ParseMarketplace(written, *again, error, nullptr));
  // The written text may differ from the input; only the second writing must equal the first.
  FUZZ_CHECK(FormatMarketplace(*again) == written);
  return 0;
}

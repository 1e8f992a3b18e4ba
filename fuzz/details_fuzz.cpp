// A details file (details.txt of each location: the crime rating).
#include <memory>
#include <string>

#include "fuzz_check.h"
#include "gameworld.h"
#include "worldfiles.h"

// Parses arbitrary bytes as a details file, then writes any accepted result and parses it again,
// requiring the same crime rating.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto loc = std::make_unique<Location>();
  std::string error;
  const bool ok = ParseDetails(fuzz::Text(data, size), *loc, error, nullptr);
  // A rejected input must come with an error message.
  FUZZ_CHECK(ok || !error.empty());
  if (!ok) return 0;

  const std::string written = FormatDetails(*loc);
  auto again = std::make_unique<Location>();
  FUZZ_CHECK(ParseDetails(written, *again, error, nullptr));
  FUZZ_CHECK(again->crimeRating == loc->crimeRating);
  return 0;
}

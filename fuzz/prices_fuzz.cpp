// prices.csv of the trader's journal: read with a history of only eight
// samples (so the cap and the last prices kept beyond it are exercised),
// queried, written and read again.
#include <string>

#include "fuzz_check.h"
#include "pricememory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  PriceMemory memory(8);
  std::string problem;
  const bool ok = memory.ParseCsv(fuzz::Text(data, size), problem);
  FUZZ_CHECK(ok == problem.empty());
  FUZZ_CHECK(memory.SampleCount() <= 8);
  FUZZ_CHECK(memory.SeriesCount() <= PriceMemory::kMaxSeries);

  // What was read can be asked for, and is written as it reads.
  for (const auto& series : memory.History("Rope")) FUZZ_CHECK(!series.samples.empty());
  for (const auto& last : memory.LastSeen("Rope")) FUZZ_CHECK(last.seenMs >= last.changedMs);
  const BestSeen best = memory.BestElsewhere("Rope", "Docks", 1'000'000);
  FUZZ_CHECK(best.ageMs >= 0);

  const std::string written = memory.FormatCsv();
  PriceMemory again(8);
  FUZZ_CHECK(again.ParseCsv(written, problem));
  FUZZ_CHECK(again.FormatCsv() == written);
  return 0;
}

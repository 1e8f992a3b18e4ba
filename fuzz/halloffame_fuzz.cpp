// halloffame.csv: read, checked for order and size, written and read again.
#include <string>

#include "fuzz_check.h"
#include "halloffame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  HallOfFame hall;
  std::string problem;
  const bool ok = hall.ParseCsv(fuzz::Text(data, size), problem);
  FUZZ_CHECK(ok == problem.empty());
  const auto& entries = hall.Entries();
  FUZZ_CHECK(entries.size() <= static_cast<std::size_t>(HallOfFame::kSize));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    FUZZ_CHECK(!entries[i].nickname.empty() && entries[i].rank >= 1 && entries[i].rank <= 5);
    FUZZ_CHECK(IsHallOfFameDate(entries[i].date));
    if (i > 0) FUZZ_CHECK(entries[i - 1].score >= entries[i].score);
  }

  const std::string written = hall.FormatCsv();
  HallOfFame again;
  FUZZ_CHECK(again.ParseCsv(written, problem));
  FUZZ_CHECK(again.FormatCsv() == written);

  // A new entry lands where the order says, or nowhere.
  const auto place = again.Insert({"Fuzz", 5000, 1, 0, "2026-12-15"});
  if (place) FUZZ_CHECK(again.Entries()[static_cast<std::size_t>(*place)].nickname == "Fuzz");
  return 0;
}

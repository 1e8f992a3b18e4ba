// ledger.csv of the trader's journal: read, totalled, written and read again.
#include <string>

#include "fuzz_check.h"
#include "ledger.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Ledger ledger;
  std::string problem;
  const bool ok = ledger.ParseCsv(fuzz::Text(data, size), problem);
  FUZZ_CHECK(ok == problem.empty());
  FUZZ_CHECK(ledger.Events().size() <= Ledger::kMaxEvents);
  FUZZ_CHECK(ledger.Worth().size() <= Ledger::kMaxWorthSamples);

  const LedgerTotals totals = ledger.Totals();
  std::int64_t count = 0;
  for (const KindTotals& k : totals.kinds) count += k.count;
  FUZZ_CHECK(count == static_cast<std::int64_t>(ledger.Events().size()));

  const std::string written = ledger.FormatCsv();
  Ledger again;
  FUZZ_CHECK(again.ParseCsv(written, problem));
  FUZZ_CHECK(again.FormatCsv() == written);
  // The export is the events with the same header, whatever the texts hold.
  FUZZ_CHECK(ledger.FormatExportCsv().compare(0, 8, "time_ms,") == 0);
  return 0;
}

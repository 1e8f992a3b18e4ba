// The settings file "Tarnwick.ini".
#include <string>

#include "fuzz_check.h"
#include "settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Settings s;
  const int read = ParseSettings(fuzz::Text(data, size), s);
  FUZZ_CHECK(read >= 0 && read <= 5);
  FUZZ_CHECK(s.volume >= 0 && s.volume <= 100);
  // Values that were not read keep their first-run value.
  const Settings first;
  if (read < 5) FUZZ_CHECK(s.updateCheck == first.updateCheck);
  if (read < 1) FUZZ_CHECK(s.sidp == first.sidp);

  // The file written for what was read gives all five numbers back.
  Settings again{-1, -1, -1, -1, -1};
  FUZZ_CHECK(ParseSettings(FormatSettings(s), again) == 5);
  FUZZ_CHECK(again.sidp == s.sidp && again.warning == s.warning && again.autoSaveProfile == s.autoSaveProfile &&
             again.volume == s.volume && again.updateCheck == s.updateCheck);
  return 0;
}

/*
 * Turns day numbers counted from 1970-01-01 into YYYY-MM-DD text and back, and Unix seconds into
 * day numbers. Both calendar directions count years from 1 March, so a leap day is the last day of
 * its year and needs no special case. ParseDate leans on both of them to reject dates that do not
 * exist.
 */
#include "challenge.h"

#include <cstdio>

namespace tarnwick::challenge {
namespace {

// Days from 1970-01-01 to y-m-d, and back (the civil calendar algorithms of
// the proleptic Gregorian calendar, exact for every day number used here).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the day number of 1970-01-01 counted from 0000-03-01: that date gives era 4 and doe
  // 135080, and 4 * 146097 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. The last term matters on the final day of an
  // era: doe 146096 gives 145999 / 365 = 399, where 146000 would give year 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

}  // namespace

std::string DateText(int date) {
  long long y = 0;
  unsigned m = 0, d = 0;
  CivilFromDays(date, y, m, d);
  char text[32];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u", y, m, d);
  return text;
}

bool ParseDate(std::string_view text, int& date) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  auto number = [&](std::size_t at, std::size_t n, unsigned& out) {
    out = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      out = out * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return true;
  };
  unsigned y = 0, m = 0, d = 0;
  if (!number(0, 4, y) || !number(5, 2, m) || !number(8, 2, d)) return false;
  if (y < 1970 || m < 1 || m > 12 || d < 1) return false;
  const long long days = DaysFromCivil(y, m, d);
  long long yy = 0;
  unsigned mm = 0, dd = 0;
  CivilFromDays(days, yy, mm, dd);
  // 2026-02-30 comes back as 2026-03-02, so the comparison fails and `date` stays untouched.
  if (yy != y || mm != m || dd != d) return false;  // 2026-02-30 and the like
  date = static_cast<int>(days);
  return true;
}

int DateOfUnixTime(long long seconds) {
  long long days = seconds / 86400;
  // Division truncates toward zero, so second -1 would land on day 0; the step down makes it day
  // -1.
  if (seconds % 86400 < 0) --days;
  return static_cast<int>(days);
}

}  // namespace tarnwick::challenge

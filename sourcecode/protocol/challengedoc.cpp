/*
 * Writes the daily challenge as one line of JSON and reads such a document back strictly. The
 * generator state travels as 16 hex digits, which keeps all 64 bits exact in readers that hold
 * numbers as floating point. Reading checks size, syntax, field types and then values, and gives
 * up at the first fault.
 */
#include "challengedoc.h"

#include <cinttypes>
#include <cstdio>

#include <nlohmann/json.hpp>

namespace tarnwick::protocol {

namespace {

using Json = nlohmann::json;

// Sixteen digits and the terminating null fill the 17 bytes exactly. Leading zeros are kept
// because ParseHex16 insists on 16 digits.
std::string Hex16(std::uint64_t v) {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, v);
  return text;
}

bool ParseHex16(const std::string& text, std::uint64_t& v) {
  if (text.size() != 16) return false;
  v = 0;
  for (char c : text) {
    int digit = 0;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else
      return false;
    // Each digit moves the earlier ones up four bits, so "00000000000000ff" gives 15, then 15 * 16
    // + 15 = 255.
    v = (v << 4) | static_cast<std::uint64_t>(digit);
  }
  return true;
}

bool IsUtcTimeText(const std::string& t) {
  // YYYY-MM-DDTHH:MM:SSZ
  if (t.size() != 20 || t[10] != 'T' || t[13] != ':' || t[16] != ':' || t[19] != 'Z') return false;
  int date = 0;
  if (!tarnwick::challenge::ParseDate(std::string_view(t).substr(0, 10), date)) return false;
  for (std::size_t i : {11u, 12u, 14u, 15u, 17u, 18u})
    if (t[i] < '0' || t[i] > '9') return false;
  // The tens digits of minutes and seconds must be below 6, so 23:59:59 passes while 24:00:00 and
  // a leap second written as :60 do not.
  return (t[11] - '0') * 10 + (t[12] - '0') < 24 && t[14] < '6' && t[17] < '6';
}

}  // namespace

std::string UtcTimeText(long long unixSeconds) {
  const int date = tarnwick::challenge::DateOfUnixTime(unixSeconds);
  // `date` counts whole days here. For 90061 seconds and day 1, 3661 seconds remain, which gives
  // "T01:01:01Z".
  const long long inDay = unixSeconds - 86400LL * date;
  char text[64];
  std::snprintf(text, sizeof text, "T%02lld:%02lld:%02lldZ", inDay / 3600, inDay / 60 % 60, inDay % 60);
  return tarnwick::challenge::DateText(date) + text;
}

std::string ChallengeJson(const tarnwick::challenge::Start& start, const std::string& closes) {
  // In the documented order (a JSON object here would sort its keys).
  std::string out = "{\"date\":" + Json(tarnwick::challenge::DateText(start.date)).dump();
  out += ",\"generator\":" + Json(Hex16(start.generator)).dump();
  out += ",\"seconds\":" + std::to_string(start.seconds);
  out += ",\"rule\":\"one game day\"";
  out += ",\"closes\":" + Json(closes).dump() + "}";
  return out;
}

ChallengeAnswer ParseChallengeAnswer(std::string_view body) {
  ChallengeAnswer a;
  if (body.size() > kMaxChallengeBytes) return a;
  // With exceptions off, malformed JSON comes back as a discarded value, tested next, instead of
  // throwing on a bad server answer.
  const Json doc = Json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object()) return a;
  const auto date = doc.find("date"), generator = doc.find("generator"), seconds = doc.find("seconds"),
             closes = doc.find("closes");
  if (date == doc.end() || generator == doc.end() || seconds == doc.end() || closes == doc.end()) return a;
  if (!date->is_string() || !generator->is_string() || !seconds->is_number_integer() || !closes->is_string())
    return a;
  if (!tarnwick::challenge::ParseDate(date->get<std::string>(), a.start.date)) return a;
  if (!ParseHex16(generator->get<std::string>(), a.start.generator)) return a;
  // An unsigned value is compared at full width before it is narrowed; otherwise 4294967297 could
  // turn into 1 as an int and pass.
  if (seconds->is_number_unsigned() ? seconds->get<std::uint64_t>() > 3600
                                    : !tarnwick::challenge::ValidSeconds(seconds->get<std::int64_t>()))
    return a;
  a.start.seconds = static_cast<int>(seconds->get<std::int64_t>());
  // Still needed after the test above, whose unsigned branch has no lower bound and lets 0
  // through.
  if (!tarnwick::challenge::ValidSeconds(a.start.seconds)) return a;
  a.closes = closes->get<std::string>();
  if (!IsUtcTimeText(a.closes)) return a;
  // Set last: an early return may leave `start` or `closes` partly filled, so callers must look at
  // `valid` first.
  a.valid = true;
  return a;
}

}  // namespace tarnwick::protocol

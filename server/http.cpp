/*
 * Breaks a request target into a decoded path and parameters, and looks up names in the lists of
 * parameters and headers. SplitTarget cuts the raw text at its separators first and only then has
 * PercentDecode handle each piece, so an encoded separator stays data. Parameters and headers are
 * kept as pairs in order of arrival, duplicates included, and the lookups walk them from the
 * front. Parameter names must match exactly, while header names go through EqualsIgnoreCase.
 */
#include "http.h"

namespace tarnwick::server {

namespace {

// The -1 for anything but a hex digit is what PercentDecode tests before it trusts an escape.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Changes only ASCII letters and does not depend on the locale, as std::tolower would.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// Equal sizes are required first, which also keeps b[i] in range in the loop.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Makes a single pass and never looks at its own output again: "%2541" gives "%41", not "A", and
// "%2B" gives a plus that does not turn into a space. It has no failure result; a broken escape is
// copied as it stands.
std::string PercentDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The length is tested before the two digits are read. "%41" has size 3, so at i = 0 the test
    // 2 < 3 holds and 4 * 16 + 1 = 65 is 'A'; in "100%" the sign is the last character and stays.
    if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      // Skips the two digits; the loop's own step passes the percent sign.
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

// Both outputs are cleared before the first check, so a refused target leaves them empty and not
// with values of an earlier call.
bool SplitTarget(std::string_view target, std::string& path, Fields& params) {
  path.clear();
  params.clear();
  if (target.empty() || target[0] != '/') return false;
  const std::size_t question = target.find('?');
  // Without a '?' the position is npos and substr takes the whole target. A plus in the path stays
  // a plus; only the query reads it as a space.
  path = PercentDecode(target.substr(0, question), false);
  if (question == std::string_view::npos) return true;
  std::string_view query = target.substr(question + 1);
  if (const std::size_t hash = query.find('#'); hash != std::string_view::npos) query = query.substr(0, hash);
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    // Skips the empty pieces that "a=1&&b=2" or a trailing '&' would give.
    if (!pair.empty()) {
      // Only the first '=' separates: "a=b=c" gives the name "a" and the value "b=c". Without one,
      // the whole piece is a name with an empty value.
      const std::size_t eq = pair.find('=');
      params.emplace_back(PercentDecode(pair.substr(0, eq), true),
                          eq == std::string_view::npos ? std::string() : PercentDecode(pair.substr(eq + 1), true));
    }
    // Needed for the last pair: npos + 1 wraps to 0, so the line below would remove nothing and
    // the loop would never end.
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return true;
}

// Tells a missing parameter from one sent empty, which Param answers alike.
bool Request::HasParam(std::string_view name) const {
  for (const auto& [n, v] : params)
    if (n == name) return true;
  return false;
}

// With duplicates the first one sent wins.
std::string Request::Param(std::string_view name) const {
  for (const auto& [n, v] : params)
    if (n == name) return v;
  return {};
}

bool Request::HasHeader(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (EqualsIgnoreCase(n, name)) return true;
  return false;
}

// Gives only the first header of that name; JoinedHeader gives them all.
std::string Request::Header(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (EqualsIgnoreCase(n, name)) return v;
  return {};
}

std::string Request::JoinedHeader(std::string_view name) const {
  std::string out;
  bool first = true;
  for (const auto& [n, v] : headers) {
    if (!EqualsIgnoreCase(n, name)) continue;
    // A flag and not a test for empty text, so an empty first value still gets its separator: ""
    // and "b" give ", b".
    if (!first) out += ", ";
    out += v;
    first = false;
  }
  return out;
}

// Overwrites the first header of that name, whatever its letter case, and keeps the spelling
// already stored; otherwise it appends.
void Response::Set(std::string name, std::string value) {
  for (auto& [n, v] : headers)
    if (EqualsIgnoreCase(n, name)) {
      v = std::move(value);
      return;
    }
  headers.emplace_back(std::move(name), std::move(value));
}

std::string Response::Get(std::string_view name) const {
  // The content type has its own field, so it is answered from there before the list is searched.
  if (EqualsIgnoreCase(name, "Content-Type")) return contentType;
  for (const auto& [n, v] : headers)
    if (EqualsIgnoreCase(n, name)) return v;
  return {};
}

}  // namespace tarnwick::server

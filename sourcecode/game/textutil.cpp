/*
 * Provides bounded text copying, a folder name check that holds on both Linux and Windows, a
 * saturating double to int conversion and printf-style formatting into a string. The functions are
 * independent of each other and keep no state, except that the folder name check ends with the
 * reserved name test.
 */
#include "textutil.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

namespace tarnwick {

void CopyText(char* dst, std::size_t n, std::string_view src) {
  if (n == 0) return;
  std::size_t len = src.size() < n - 1 ? src.size() : n - 1;
  std::memcpy(dst, src.data(), len);
  dst[len] = '\0';
}

namespace {
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

bool IsReservedDeviceName(std::string_view name) {
  // Windows reserves these names with any extension ("CON.txt" too).
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  static constexpr std::string_view kFixed[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (auto r : kFixed)
    if (EqualsNoCase(stem, r)) return true;
  // Only the digits 1 to 9 make a port name: "lpt1" is reserved, "COM0" and "COM10" are not.
  if (stem.size() == 4 && (EqualsNoCase(stem.substr(0, 3), "COM") || EqualsNoCase(stem.substr(0, 3), "LPT")) &&
      stem[3] >= '1' && stem[3] <= '9')
    return true;
  return false;
}
}  // namespace

bool IsPlainFolderName(std::string_view name, std::size_t maxLength) {
  if (name.empty() || name.size() > maxLength) return false;
  if (name.front() == '.') return false;
  if (name.back() == '.' || name.back() == ' ') return false;
  // Read as unsigned, because with a signed char the bytes of UTF-8 letters would be negative and
  // be refused as control characters.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f) return false;
    switch (c) {
      case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        return false;
      default:
        break;
    }
  }
  return !IsReservedDeviceName(name);
}

std::int32_t TruncToInt(double v) {
  // NaN compares false with everything, so it would slip past both range tests to the cast, which
  // is undefined for it.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

std::string Format(const char* fmt, ...) {
  char small[256];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(small, sizeof small, fmt, ap);
  va_end(ap);
  if (n < 0) return {};
  // vsnprintf returns the full length even when it cuts the text, so 255 characters fit the buffer
  // and 256 need the second pass.
  if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
  std::string out(static_cast<std::size_t>(n), '\0');
  // The first pass used up the argument list, so it has to be started again.
  va_start(ap, fmt);
  std::vsnprintf(out.data(), out.size() + 1, fmt, ap);
  va_end(ap);
  return out;
}

}  // namespace tarnwick

// Small helpers for fixed-size texts, names that become paths, and integer
// arithmetic that never overflows into undefined behaviour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace tarnwick {

// Copies src into the fixed array dst of size n, cutting it to n - 1 characters.
void CopyText(char* dst, std::size_t n, std::string_view src);
template <std::size_t N>
void CopyText(char (&dst)[N], std::string_view src) { CopyText(dst, N, src); }

// True when `name` can be used as one folder name on Linux and on Windows:
// not empty, at most maxLength bytes, no path separator, no control character,
// none of : * ? " < > |, not starting with "." (which also rules out "." and
// ".."), not ending with a blank or a dot, and not a reserved device name
// such as CON or LPT1.
bool IsPlainFolderName(std::string_view name, std::size_t maxLength = 255);

// Signed 32-bit arithmetic with two's-complement wrap-around (the checksum).
inline std::int32_t WrapAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t WrapSub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
inline std::int32_t WrapMul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// Money and counters saturate at the ends of the int range instead of overflowing.
inline std::int32_t ClampToInt(std::int64_t v) {
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}
inline std::int32_t SatAdd(std::int32_t a, std::int64_t b) { return ClampToInt(std::int64_t{a} + b); }
// The same for two ints: an addition and an overflow test that is almost
// never taken (the market adds a price move to every price at every price beat).
inline std::int32_t SatAdd(std::int32_t a, std::int32_t b) {
  std::int32_t sum;
  if (__builtin_add_overflow(a, b, &sum)) [[unlikely]]
    return b > 0 ? std::numeric_limits<std::int32_t>::max() : std::numeric_limits<std::int32_t>::min();
  return sum;
}

// Truncates toward zero; NaN gives 0 and values beyond the int range saturate.
std::int32_t TruncToInt(double v);

// printf-style formatting into a std::string (the game's message texts).
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace tarnwick

// What the fuzz targets check beyond "no sanitizer report": a broken promise
// of a reader prints what was expected and aborts, which libFuzzer reports as
// a crash and a replay as a failed test.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#define FUZZ_CHECK(cond)                                                               \
  do {                                                                                 \
    if (!(cond)) {                                                                     \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                    \
    }                                                                                  \
  } while (0)

namespace fuzz {

// True in the corpus replay (replay_main.cpp sets it before the first input),
// false under libFuzzer: a target may bound a campaign's inputs more tightly
// than the replay that ctest runs under both sanitizers.
inline bool corpusReplay = false;

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A zero-filled T in a block kept for the whole run. The game objects are
// too big for the stack, and a fresh heap block of that size for every input
// would slow the fuzzer down a hundredfold.
template <typename T, int Slot = 0>
T& Fresh() {
  static T* const block = new T();
  return *new (block) T();
}

// True when the fixed text field holds its terminating zero.
template <std::size_t N>
bool Terminated(const char (&field)[N]) {
  return std::memchr(field, '\0', N) != nullptr;
}

}  // namespace fuzz

#include "services.h"

#include <bit>
#include <chrono>
#include <cstdio>

namespace {
std::int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

SteadyClock::SteadyClock() : originNs_(SteadyNs()) {}

int SteadyClock::NowMs() {
  // Only differences of readings are used; the count wraps like a 32-bit
  // tick counter after 24 days of running.
  return static_cast<int>(static_cast<std::uint32_t>((SteadyNs() - originNs_) / 1000000));
}

namespace {
constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
constexpr std::uint64_t kIncrement = 1442695040888963407ULL;  // odd: the full period
}  // namespace

GameRandom::GameRandom() { Seed(5489u); }

void GameRandom::Seed(std::uint32_t seed) {
  state_ = 0;
  Next();
  state_ += seed;
  Next();
}

namespace {

// The number a state gives: its top bits, xor-folded and rotated by the top five.
inline std::uint32_t Output(std::uint64_t old) {
  const auto folded = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
  return std::rotr(folded, static_cast<int>(old >> 59u));
}

inline std::uint32_t Step(std::uint64_t& state) {
  const std::uint64_t old = state;
  state = old * kMultiplier + kIncrement;
  return Output(old);
}

// Two numbers a step: the even draws come from one copy of the state and the
// odd ones from another, each moved two steps at a time (the generator's
// step applied twice is again a step of the same form). Neither copy waits
// for the other's multiplication, so their steps run side by side.
constexpr std::uint64_t kMultiplier2 = kMultiplier * kMultiplier;
constexpr std::uint64_t kIncrement2 = kIncrement * (kMultiplier + 1);

template <typename Reduce>
inline void DrawPairs(std::uint64_t& state, int* out, int count, Reduce reduce) {
  std::uint64_t even = state;
  std::uint64_t odd = even * kMultiplier + kIncrement;
  int i = 0;
  for (; i + 1 < count; i += 2) {
    out[i] = reduce(Output(even));
    out[i + 1] = reduce(Output(odd));
    even = even * kMultiplier2 + kIncrement2;
    odd = odd * kMultiplier2 + kIncrement2;
  }
  if (i < count) {
    out[i] = reduce(Output(even));
    state = odd;
  } else {
    state = even;
  }
}

}  // namespace

std::uint32_t GameRandom::Next() { return Step(state_); }

void GameRandom::Draw(int n, int* out, int count) {
  if (n <= 0 || count <= 0) {
    Random::Draw(n, out, count);
    return;
  }
  if (n == 10) {  // the market's price moves: a remainder by a constant is one multiplication
    DrawPairs(state_, out, count, [](std::uint32_t x) { return static_cast<int>(x % 10u); });
    return;
  }
  // x % n without a division per number: with M = ceil(2^64 / n), the high
  // 64 bits of ((M * x) mod 2^64) * n are x % n for every 32-bit x and n.
  __extension__ typedef unsigned __int128 Wide;
  const auto m = static_cast<std::uint32_t>(n);
  const std::uint64_t magic = ~std::uint64_t{0} / m + 1;
  DrawPairs(state_, out, count, [magic, m](std::uint32_t x) {
    const std::uint64_t low = magic * x;
    return static_cast<int>((static_cast<Wide>(low) * m) >> 64);
  });
}

void ConsolePrompter::Inform(const std::string& text, PromptIcon, const std::string& caption) {
  std::fprintf(stderr, "[%s] %s\n", caption.empty() ? "Tarnwick" : caption.c_str(), text.c_str());
}

PromptAnswer ConsolePrompter::Ask(const std::string& text, const std::string& caption, PromptIcon,
                                  PromptButtons buttons) {
  std::fprintf(stderr, "[%s] %s\n", caption.empty() ? "Tarnwick" : caption.c_str(), text.c_str());
  return buttons == PromptButtons::YesNo ? PromptAnswer::Yes : PromptAnswer::Ok;
}

Services& CurrentServices() {
  static SteadyClock clock;
  static GameRandom random;
  static ConsolePrompter prompter;
  static Services services{&clock, &random, &prompter};
  return services;
}

ScopedServices::ScopedServices(Clock* clock, Random* random, Prompter* prompter)
    : saved_(CurrentServices()) {
  Services& s = CurrentServices();
  if (clock) s.clock = clock;
  if (random) s.random = random;
  if (prompter) s.prompter = prompter;
}

ScopedServices::~ScopedServices() { CurrentServices() = saved_; }

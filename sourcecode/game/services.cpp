#include "services.h"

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

inline std::uint32_t Step(std::uint64_t& state) {
  const std::uint64_t old = state;
  state = old * kMultiplier + kIncrement;
  // The top bits, xor-folded and rotated by the top five.
  const auto folded = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
  const auto rotation = static_cast<unsigned>(old >> 59u);
  return (folded >> rotation) | (folded << ((32u - rotation) & 31u));
}

}  // namespace

std::uint32_t GameRandom::Next() { return Step(state_); }

void GameRandom::Draw(int n, int* out, int count) {
  if (n <= 0) {
    Random::Draw(n, out, count);
    return;
  }
  // x % n without a division per number: with M = ceil(2^64 / n), the high
  // 64 bits of ((M * x) mod 2^64) * n are x % n for every 32-bit x and n.
  const auto m = static_cast<std::uint32_t>(n);
  const std::uint64_t magic = ~std::uint64_t{0} / m + 1;
  std::uint64_t state = state_;
  for (int i = 0; i < count; ++i) {
    const std::uint64_t low = magic * Step(state);
    out[i] = static_cast<int>((static_cast<unsigned __int128>(low) * m) >> 64);
  }
  state_ = state;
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

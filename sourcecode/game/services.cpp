#include "services.h"

#include <chrono>
#include <cstdio>
#include <random>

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

struct GameRandom::State {
  std::mt19937 engine;
};

GameRandom::GameRandom() : state_(new State) {}
GameRandom::~GameRandom() { delete state_; }
void GameRandom::Seed(std::uint32_t seed) { state_->engine.seed(seed); }
std::uint32_t GameRandom::Next() { return static_cast<std::uint32_t>(state_->engine()); }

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

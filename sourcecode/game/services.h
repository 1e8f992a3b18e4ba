// What the rules are handed from outside: the millisecond clock, the one
// random generator and the person at the screen. The program installs the
// real ones; tests install a manual clock, scripted draws and scripted answers.
#pragma once

#include <cstdint>
#include <string>

// A monotonic millisecond clock counting real time since the program started.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual int NowMs() = 0;
};

// The game's one pseudo-random generator. A random integer in 0 .. n-1 is
// the generator's output modulo n.
class Random {
 public:
  virtual ~Random() = default;
  virtual void Seed(std::uint32_t seed) = 0;
  virtual std::uint32_t Next() = 0;
  // The whole state, when the generator can give it and take it back (the
  // game record starts from it); false when it cannot.
  virtual bool GetState(std::uint64_t& state) const {
    (void)state;
    return false;
  }
  virtual bool SetState(std::uint64_t state) {
    (void)state;
    return false;
  }
  int R(int n) { return n > 0 ? static_cast<int>(Next() % static_cast<std::uint32_t>(n)) : 0; }
  // count numbers in a row, each what R(n) would give: the same numbers in
  // the same order, for loops that draw many (the market's price moves).
  virtual void Draw(int n, int* out, int count) {
    for (int i = 0; i < count; ++i) out[i] = R(n);
  }
};

// Message boxes. Captions default to the program's standard caption.
enum class PromptIcon { None, Information, Warning, Question };
enum class PromptButtons { Ok, OkCancel, YesNo };
enum class PromptAnswer { Ok, Cancel, Yes, No };

class Prompter {
 public:
  virtual ~Prompter() = default;
  // A box with an OK button only.
  virtual void Inform(const std::string& text, PromptIcon icon = PromptIcon::None,
                      const std::string& caption = {}) = 0;
  virtual PromptAnswer Ask(const std::string& text, const std::string& caption, PromptIcon icon,
                           PromptButtons buttons) = 0;
};

// The real clock: std::chrono::steady_clock, counted from the first reading.
class SteadyClock final : public Clock {
 public:
  SteadyClock();
  int NowMs() override;

 private:
  std::int64_t originNs_;
};

// The real generator: a permuted congruential generator (64 bits of state,
// 32-bit outputs, period 2^64). Every output is uniform; it is small and
// fast enough that a price beat's 300 draws cost a few hundred nanoseconds.
class GameRandom final : public Random {
 public:
  GameRandom();
  void Seed(std::uint32_t seed) override;
  std::uint32_t Next() override;
  void Draw(int n, int* out, int count) override;
  bool GetState(std::uint64_t& state) const override {
    state = state_;
    return true;
  }
  bool SetState(std::uint64_t state) override {
    state_ = state;
    return true;
  }

 private:
  std::uint64_t state_ = 0;
};

// Without a window system: boxes go to standard error and every question is
// answered with its first button (OK or Yes).
class ConsolePrompter final : public Prompter {
 public:
  void Inform(const std::string& text, PromptIcon icon, const std::string& caption) override;
  PromptAnswer Ask(const std::string& text, const std::string& caption, PromptIcon icon,
                   PromptButtons buttons) override;
};

struct Services {
  Clock* clock;
  Random* random;
  Prompter* prompter;
};

// The services in use. Defaults: SteadyClock, GameRandom, ConsolePrompter.
Services& CurrentServices();

// Installs other services for the lifetime of the object (tests, the window layer).
class ScopedServices {
 public:
  ScopedServices(Clock* clock, Random* random, Prompter* prompter);
  ~ScopedServices();
  ScopedServices(const ScopedServices&) = delete;
  ScopedServices& operator=(const ScopedServices&) = delete;

 private:
  Services saved_;
};

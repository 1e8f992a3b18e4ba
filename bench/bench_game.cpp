// Benchmarks of the rules library: the economy tick (the call the main
// window makes before nearly every event) and saving and loading a profile.
//
// The program works in a fresh folder under $TMPDIR (default /tmp), where
// the log and the profiles land; it is removed at the end (set
// TARNWICK_BENCH_KEEP=1 to keep it for a look at the log).
//
//   tarnwick_bench --benchmark_min_time=0.5

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "economy.h"
#include "fileio.h"
#include "gameworld.h"
#include "bench_support.h"
#include "services.h"
#include "worldfiles.h"

// ---------------------------------------------------------------------------
// Counting allocator: every global operator new of the process goes through
// here, so a benchmark can prove that its timed loop allocates nothing.

namespace {
std::atomic<std::uint64_t> g_allocations{0};

[[gnu::noinline]] void* CountedAlloc(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n == 0 ? 1 : n);
}

[[gnu::noinline]] void* CountedAlignedAlloc(std::size_t n, std::align_val_t al) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  const std::size_t a = static_cast<std::size_t>(al);
  const std::size_t size = (n == 0 ? 1 : n + a - 1) / a * a;  // aligned_alloc wants a multiple
  return std::aligned_alloc(a, size);
}

// Out of line, so the compiler never pairs an inlined operator new with a
// free() and warns about a mismatch that is not there.
[[gnu::noinline]] void Release(void* p) noexcept { std::free(p); }

std::uint64_t Allocations() { return g_allocations.load(std::memory_order_relaxed); }
}  // namespace

void* operator new(std::size_t n) {
  if (void* p = CountedAlloc(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = CountedAlloc(n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return CountedAlloc(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return CountedAlloc(n); }
void* operator new(std::size_t n, std::align_val_t al) {
  if (void* p = CountedAlignedAlloc(n, al)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t al) {
  if (void* p = CountedAlignedAlloc(n, al)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t al, const std::nothrow_t&) noexcept {
  return CountedAlignedAlloc(n, al);
}
void* operator new[](std::size_t n, std::align_val_t al, const std::nothrow_t&) noexcept {
  return CountedAlignedAlloc(n, al);
}
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }

// ---------------------------------------------------------------------------
// Services and the world.

using bench_support::Fail;
using bench_support::FixedClock;
using bench_support::MakeFullWorld;
using bench_support::PriceBounds;
using bench_support::SilentPrompter;
using bench_support::TickDriver;
using bench_support::TimedSave;

// ---------------------------------------------------------------------------

// A tick inside a beat that was already handled: the main window's common
// case, run before nearly every event. The clock moves within the same second
// as markers.lastBeat, so the tick only keeps the day display current.
// Goal: under 100 ns and no allocation (allocs_per_iter must be 0).
static void BM_TickWithinBeat(benchmark::State& state) {
  auto w = MakeFullWorld(PriceBounds::Realistic);
  TickDriver tick;
  const int beatClock = w->startClock + 37'000;  // play beat 37
  tick.Tick(*w, beatClock);                       // handles beat 37 once
  const EconomyMarkers& markers = tick.markers;
  const EconomyView& view = tick.view;
  if (markers.lastBeat != 37 || view.dayText[0] == '\0') {
    Fail(state, "set-up: the first tick did not handle beat 37");
    return;
  }

  int ms = 0;
  const std::uint64_t before = Allocations();
  for (auto _ : state) {
    tick.Tick(*w, beatClock + ms);
    ms = (ms + 1) & 511;  // the clock moves, within the same second
    benchmark::DoNotOptimize(view.dayText);
    benchmark::ClobberMemory();
  }
  const std::uint64_t allocations = Allocations() - before;

  state.counters["allocs_per_iter"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
  if (allocations != 0)
    Fail(state, "the tick within a handled beat allocated " + std::to_string(allocations) + " times");
  else if (markers.lastBeat != 37 || !view.news.empty() || view.pricesMoved)
    Fail(state, "a tick within a handled beat changed the world");
}
BENCHMARK(BM_TickWithinBeat);

// A tick on a price beat: price drift over all 10 x 30 items with the real
// generator, ten beats of interest, a bank-rate change and its message, and
// the log lines. The clock steps ten beats per tick (10, 20, ... 3590, 0, 10,
// ...), so every tick is a new price beat ten beats after the previous one,
// as in play. (Alternating between two beats would make every other tick
// credit 3590 beats of interest.) The world must not degenerate over a long
// run: the bounds are wide so no price ever reaches one (no bound messages),
// and the bank balance and the debt are put back before each tick, since
// left alone they compound for hundreds of game hours until every tick moves
// thousands of logged dollars. Goal: at most 12 us.
static void BM_TickPriceBeat(benchmark::State& state) {
  auto w = MakeFullWorld(PriceBounds::Wide);
  TickDriver tick;
  tick.Tick(*w, w->startClock + tick.beat * 1000);
  if (tick.markers.lastBeat != tick.beat || !tick.view.pricesMoved) {
    Fail(state, "set-up: the first tick was not a price beat");
    return;
  }

  std::uint64_t newsLines = 0;
  std::uint64_t missedBeats = 0;
  const std::uint64_t before = Allocations();
  for (auto _ : state) {
    tick.NextPriceBeat(*w);
    newsLines += tick.view.news.size();
    missedBeats += tick.view.pricesMoved ? 0 : 1;
    benchmark::DoNotOptimize(w->locations[0].items[0].price);
    benchmark::ClobberMemory();
  }
  const std::uint64_t allocations = Allocations() - before;

  const auto ticks = static_cast<std::uint64_t>(state.iterations());
  state.counters["allocs_per_iter"] = static_cast<double>(allocations) / static_cast<double>(ticks);
  if (missedBeats != 0)
    Fail(state, std::to_string(missedBeats) + " ticks moved no prices");
  else if (newsLines != ticks)  // only the bank-rate message, never a bound message
    Fail(state, "prices reached a bound: " + std::to_string(newsLines - ticks) + " bound messages");
}
BENCHMARK(BM_TickPriceBeat)->Unit(benchmark::kMicrosecond);

// SaveProfile followed by LoadProfile of a full world (10 x 30 items, 15
// inventory entries), replacing the profile saved by the previous iteration
// as the Save Game command does. durable:1 flushes every file and folder to
// the disk (fsync), durable:0 leaves that to the system. Measured in real
// time, since a flush waits without using the processor. background:1
// saves as the game does, leaving the removal of the replaced profile to a
// second thread; the wait for it before the load is not counted (a player
// does not load the moment the save returns), so the time is what the
// player waits for. background:0 counts everything.
// Goal: under 2 ms without the disk flush (durable:0).
static void BM_SaveLoadProfile(benchmark::State& state) {
  const bool durable = state.range(0) != 0, background = state.range(1) != 0;
  namespace fileio = tarnwick::fileio;
  fileio::SetDurable(durable);
  FixedClock clock;
  clock.now = 5'000'000;
  SilentPrompter prompter;
  ScopedServices services(&clock, nullptr, &prompter);

  auto w = MakeFullWorld(PriceBounds::Realistic);
  const char* const nickname = "Bench";
  SaveResult first = w->SaveProfile(nickname);  // the profile every iteration replaces
  if (!first.ok) {
    Fail(state, "set-up save failed: " + first.error);
    fileio::SetDurable(true);
    return;
  }

  SetSaveCleanupInBackground(background);
  for (auto _ : state) {
    if (!TimedSave(state, *w, nickname, background)) break;
    w->quitRequested = 0;
    w->LoadProfile(nickname);
    if (w->quitRequested != 0 || prompter.boxes != 0) {
      Fail(state, "the load refused the profile it had just saved");
      break;
    }
    if (w->locationCount != kMaxLocations || w->inventoryCount != kMaxUnitsCarried ||
        w->unitsCarried != kMaxUnitsCarried) {
      Fail(state, "the load did not give back the full world");
      break;
    }
  }
  SetSaveCleanupInBackground(false);
  fileio::SetDurable(true);
}
BENCHMARK(BM_SaveLoadProfile)
    ->ArgNames({"durable", "background"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::fprintf(stderr, "working folder: %s\n", bench_support::g_workDir);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  bench_support::LeaveWorkFolder();
  return 0;
}

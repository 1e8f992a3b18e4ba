// Benchmarks of the trader's journal: what recording adds to the economy
// tick, and how big the journal of a long game grows.
//
// The program works in a fresh folder under $TMPDIR (default /tmp), removed
// at the end.
//
//   tarnwick_bench_journal --benchmark_min_time=0.5

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench_journalgame.h"
#include "bench_support.h"
#include "economy.h"
#include "fileio.h"
#include "gameworld.h"
#include "journal.h"
#include "services.h"
#include "worldfiles.h"

using bench_support::Fail;
using bench_support::FixedClock;
using bench_support::MakeJournalWorld;
using bench_support::PriceBounds;
using bench_support::SilentPrompter;
using bench_support::TickDriver;
using bench_support::TimedSave;
using bench_support::TwentyFourDayGame;

// A tick on a price beat over the full world, with the journal off (0) or on
// (1): the difference of the two is what recording costs the beat. The
// journal sees the 30 prices of the player's marketplace, about 27 of which
// change at every beat and are stored, and samples the net worth; its
// history is full from the start, so the timed beats run at the cap.
// Setup as BM_TickPriceBeat in bench_game. Goal: journal:1 at most 1 us above journal:0.
static void BM_TickPriceBeat(benchmark::State& state) {
  const bool withJournal = state.range(0) != 0;
  auto w = MakeJournalWorld(PriceBounds::Wide);
  Journal journal;
  if (withJournal) w->journal = &journal;
  TickDriver tick;
  FixedClock clock;
  ScopedServices services(&clock, &tick.random, nullptr);

  // Fill the history to its cap before timing.
  while (withJournal && journal.prices.SampleCount() < journal.prices.Capacity()) tick.NextPriceBeat(*w);
  for (auto _ : state) {
    tick.NextPriceBeat(*w);
    benchmark::DoNotOptimize(w->locations[0].items[0].price);
    benchmark::ClobberMemory();
  }
  if (withJournal && journal.prices.SampleCount() != journal.prices.Capacity())
    Fail(state, "the journal recorded nothing");
}
BENCHMARK(BM_TickPriceBeat)->ArgName("journal")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The journal's part of a price beat alone: the 30 prices of the player's
// marketplace (all changed since the last beat, the history at its cap) and
// the net worth sample over 15 inventory lines. Goal: under 1 us.
static void BM_JournalPriceBeat(benchmark::State& state) {
  auto w = MakeJournalWorld(PriceBounds::Wide);
  Journal journal;
  int time = 0;
  while (journal.prices.SampleCount() < journal.prices.Capacity()) {
    for (int j = 0; j < kMaxMarketItems; ++j) ++w->locations[0].items[j].price;
    journal.PriceBeat(*w, time += 10'000);
  }
  int step = 1;
  for (auto _ : state) {
    step = -step;  // every price moves at every beat
    for (int j = 0; j < kMaxMarketItems; ++j) w->locations[0].items[j].price += step;
    ++w->bankBalance;  // and the net worth with them
    journal.PriceBeat(*w, time += 10'000);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_JournalPriceBeat)->Unit(benchmark::kNanosecond);

// A tick inside a handled beat (the common case, before nearly every event)
// with the journal on: it must cost nothing (arrivals are recorded where the
// player's location is set, not by the tick).
static void BM_TickWithinBeat(benchmark::State& state) {
  const bool withJournal = state.range(0) != 0;
  auto w = MakeJournalWorld(PriceBounds::Realistic);
  Journal journal;
  if (withJournal) w->journal = &journal;
  TickDriver tick;
  const int beatClock = w->startClock + 37'000;
  tick.Tick(*w, beatClock);
  int ms = 0;
  for (auto _ : state) {
    tick.Tick(*w, beatClock + ms);
    ms = (ms + 1) & 511;
    benchmark::DoNotOptimize(tick.view.dayText);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TickWithinBeat)->ArgName("journal")->Arg(0)->Arg(1);

// A whole 24-game-day game (86400 beats of play) over the full world: a tick
// at every price beat with the real generator, a move to the next location
// every three minutes of play with a sale of what is held and a purchase,
// an incident's bribe every five minutes, a deposit every ten, the fee every
// half hour; a large bank balance makes the net worth change at every beat
// (TwentyFourDayGame in bench_journalgame.h). Reports the journal's bytes in
// memory and as ledger.csv and prices.csv.
// Goal: each under 2 MB.
// The journal of the game below, kept for the file benchmarks.
Journal* g_longGame = nullptr;

static void BM_TwentyFourDayGame(benchmark::State& state) {
  for (auto _ : state) {
    TwentyFourDayGame game;
    const Journal& journal = game.journal;

    const std::string ledger = journal.ledger.FormatCsv();
    const std::string prices = journal.prices.FormatCsv();
    state.counters["memory_KB"] = static_cast<double>(journal.MemoryBytes()) / 1024.0;
    state.counters["ledger_csv_KB"] = static_cast<double>(ledger.size()) / 1024.0;
    state.counters["prices_csv_KB"] = static_cast<double>(prices.size()) / 1024.0;
    state.counters["files_KB"] = static_cast<double>(ledger.size() + prices.size()) / 1024.0;
    state.counters["events"] = static_cast<double>(journal.ledger.Events().size());
    state.counters["worth_samples"] = static_cast<double>(journal.ledger.Worth().size());
    state.counters["price_samples"] = static_cast<double>(journal.prices.SampleCount());
    if (journal.MemoryBytes() >= (2u << 20) || ledger.size() + prices.size() >= (2u << 20))
      Fail(state, "the journal of a 24-day game reached 2 MB");
    if (!g_longGame) g_longGame = new Journal(journal);
  }
}
BENCHMARK(BM_TwentyFourDayGame)->Iterations(1)->Unit(benchmark::kMillisecond);

// Writing the two files of that journal into memory (what a save adds before
// the file layer writes them), and reading them back (what a load adds).
static void BM_LongGameFiles(benchmark::State& state) {
  const bool read = state.range(0) != 0;
  if (!g_longGame) {
    Fail(state, "run BM_TwentyFourDayGame first");
    return;
  }
  const std::string ledger = g_longGame->ledger.FormatCsv();
  const std::string prices = g_longGame->prices.FormatCsv();
  std::size_t bytes = 0;
  for (auto _ : state) {
    if (read) {
      Journal j;
      std::string problem;
      if (!j.ledger.ParseCsv(ledger, problem) || !j.prices.ParseCsv(prices, problem)) {
        Fail(state, "the files did not read back: " + problem);
        break;
      }
      bytes += j.prices.SampleCount();
    } else {
      bytes += g_longGame->ledger.FormatCsv().size() + g_longGame->prices.FormatCsv().size();
    }
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_LongGameFiles)->ArgName("read")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Saving a profile of the full world with the journal of that 24-day game
// (journal:1) or with none (journal:0), replacing the profile of the
// previous iteration as the Save Game command does. durable:1 flushes every
// file and folder to the disk (fsync). Measured in real time, since a flush
// waits without using the processor. background:1 saves as the game does,
// leaving the removal of the replaced profile to a second thread: the time
// is what the player waits for, and the wait for that thread between two
// saves (a player saves seconds apart) is not counted; background:0 counts
// everything.
// Goal: journal:1 durable:0 background:1 at most 3 ms.
static void BM_SaveProfileWithJournal(benchmark::State& state) {
  const bool withJournal = state.range(0) != 0, durable = state.range(1) != 0;
  const bool background = state.range(2) != 0;
  namespace fileio = tarnwick::fileio;
  if (withJournal && !g_longGame) {
    Fail(state, "run BM_TwentyFourDayGame first");
    return;
  }
  fileio::SetDurable(durable);
  FixedClock clock;
  clock.now = 5'000'000;
  SilentPrompter prompter;
  ScopedServices services(&clock, nullptr, &prompter);
  auto w = MakeJournalWorld(PriceBounds::Realistic);
  std::snprintf(w->nickname, sizeof w->nickname, "Bench");
  w->journal = withJournal ? g_longGame : nullptr;
  fileio::RemoveTree("profiles");  // no journal files of an earlier run left over
  SetSaveCleanupInBackground(background);
  for (auto _ : state)
    if (!TimedSave(state, *w, "Bench", background)) break;
  SetSaveCleanupInBackground(false);
  std::string ledger;
  const bool hasJournal = fileio::ReadFile("profiles/Bench/ledger.csv", ledger, 64 << 20) == fileio::ReadStatus::Ok;
  if (hasJournal != withJournal) Fail(state, "the journal files are not as saved");
  state.counters["ledger_csv_KB"] = static_cast<double>(ledger.size()) / 1024.0;
  fileio::SetDurable(true);
}
BENCHMARK(BM_SaveProfileWithJournal)
    ->ArgNames({"journal", "durable", "background"})
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({0, 0, 1})
    ->Args({1, 0, 1})
    ->Args({1, 1, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bench_support::LeaveWorkFolder();
  return 0;
}

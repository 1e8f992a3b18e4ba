// How fast the trade journal window opens with the journal of a whole
// 24-game-day game behind it, on the offscreen platform: building the window
// and its first view (Prices) and showing it, then each other view as it is
// first shown, and a live refresh after a price beat.
// Goal: the window open in at most 100 ms.
//
// The program works in a fresh folder under $TMPDIR (default /tmp), removed
// at the end.
//
//   tarnwick_bench_journalwindow --benchmark_min_time=1

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTabWidget>

#include <memory>

#include "bench_journalgame.h"
#include "bench_support.h"
#include "journal.h"
#include "tradejournalwindow.h"

namespace {

// The game of the journal benchmarks (bench_journalgame.h), still open for
// more price beats.
bench_support::TwentyFourDayGame* g_game = nullptr;

void Settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

}  // namespace

// Building the window with its Prices view drawn, and showing it.
static void BM_OpenJournalWindow(benchmark::State& state) {
  for (auto _ : state) {
    auto window = std::make_unique<TradeJournalWindow>(g_game->journal, *g_game->world);
    window->show();
    Settle();
    state.PauseTiming();
    window.reset();
    Settle();
    state.ResumeTiming();
  }
  state.counters["events"] = static_cast<double>(g_game->journal.ledger.Events().size());
  state.counters["price_samples"] = static_cast<double>(g_game->journal.prices.SampleCount());
  state.counters["worth_samples"] = static_cast<double>(g_game->journal.ledger.Worth().size());
}
BENCHMARK(BM_OpenJournalWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

// Showing the Ledger (1) or Net worth (2) view for the first time.
static void BM_FirstShowOfAView(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto window = std::make_unique<TradeJournalWindow>(g_game->journal, *g_game->world);
    window->show();
    Settle();
    state.ResumeTiming();
    window->Tabs()->setCurrentIndex(static_cast<int>(state.range(0)));
    Settle();
    state.PauseTiming();
    window.reset();
    Settle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstShowOfAView)->ArgName("view")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The live refresh of the visible view after a price beat (0: Prices,
// 1: Ledger, 2: Net worth), and with nothing changed (3: the Ledger again).
static void BM_LiveRefresh(benchmark::State& state) {
  auto window = std::make_unique<TradeJournalWindow>(g_game->journal, *g_game->world);
  const bool changed = state.range(0) != 3;
  window->Tabs()->setCurrentIndex(changed ? static_cast<int>(state.range(0)) : 1);
  window->show();
  Settle();
  for (auto _ : state) {
    state.PauseTiming();
    if (changed) g_game->Beat();
    state.ResumeTiming();
    window->Refresh();
    Settle();
  }
}
BENCHMARK(BM_LiveRefresh)->ArgName("view")->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  g_game = new bench_support::TwentyFourDayGame;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete g_game;
  bench_support::LeaveWorkFolder();
  return 0;
}

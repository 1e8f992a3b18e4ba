// How fast the trade journal window opens with the journal of a whole
// 24-game-day game behind it, on the offscreen platform: building the window
// and its first view (Prices) and showing it, then each other view as it is
// first shown, and a live refresh after a price beat.
// Goal: the window open in at most 100 ms.
//
//   tarnwick_bench_journalwindow --benchmark_min_time=1

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QApplication>
#include <QTabWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bank.h"
#include "economy.h"
#include "gameworld.h"
#include "incident.h"
#include "journal.h"
#include "services.h"
#include "tradejournalwindow.h"
#include "trading.h"

namespace {

char g_workDir[4096];

// Before the library's static objects open the log in the working folder.
__attribute__((constructor(101))) void EnterWorkFolder() {
  const char* base = std::getenv("TMPDIR");
  std::snprintf(g_workDir, sizeof g_workDir, "%s/tarnwick-bench-XXXXXX", base && *base ? base : "/tmp");
  if (!mkdtemp(g_workDir) || chdir(g_workDir) != 0) {
    std::perror("tarnwick_bench_journalwindow: cannot set up a working folder");
    std::_Exit(2);
  }
}

class FixedClock final : public Clock {
 public:
  int NowMs() override { return now; }
  int now = 0;
};

class SilentPrompter final : public Prompter {
 public:
  void Inform(const std::string&, PromptIcon, const std::string&) override {}
  PromptAnswer Ask(const std::string&, const std::string&, PromptIcon, PromptButtons buttons) override {
    return buttons == PromptButtons::YesNo ? PromptAnswer::Yes : PromptAnswer::Ok;
  }
};

// Ten places of thirty goods, every capacity of the world filled.
std::unique_ptr<GameWorld> MakeFullWorld() {
  auto w = std::make_unique<GameWorld>();
  w->locationCount = kMaxLocations;
  for (int i = 0; i < kMaxLocations; ++i) {
    Location& loc = w->locations[i];
    std::snprintf(loc.name, sizeof loc.name, "Place %d of the harbour", i + 1);
    loc.itemCount = kMaxMarketItems;
    loc.crimeRating = 3 + i % 7;
    for (int j = 0; j < kMaxMarketItems; ++j) {
      ItemRecord& item = loc.items[j];
      std::snprintf(item.name, sizeof item.name, "Goods number %d", j + 1);
      item.quantity = 200 + (i * 7 + j * 13) % 130;
      item.minPrice = 5 + (i * 3 + j * 11) % 200;
      item.maxPrice = item.minPrice * 3 + 20;
      item.price = (item.minPrice + item.maxPrice) / 2;
    }
  }
  w->cash = 200'000;
  w->bankBalance = 200'000;
  w->debt = 4'000;
  w->depositRate = 2;
  w->loanRate = 5;
  w->health = 100;
  w->originSerial = 1;
  return w;
}

// The game of the journal benchmarks: a tick at every price beat for 24 game
// days, a move with a sale and a purchase every three minutes of play, a
// bribe every five, a deposit every ten, the fee every half hour.
struct LongGame {
  std::unique_ptr<GameWorld> world = MakeFullWorld();
  Journal journal;
  GameRandom random;
  FixedClock clock;
  SilentPrompter prompter;
  ScopedServices services{&clock, &random, &prompter};
  EconomyMarkers markers;
  EconomyView view;

  LongGame() {
    GameWorld& w = *world;
    w.journal = &journal;
    random.Seed(2024);
    for (int second = 10; second <= 24 * 3600; second += 10) {
      clock.now = second * 1000;
      EconomyTick(w, clock.now, random, markers, view);
      if (second % 300 == 0) {
        incident::Encounter e = incident::Open(w, random);
        incident::Bribe(w, e, random, prompter);
      }
      if (second % 180 == 0) {
        w.currentLocation = (w.currentLocation + 1) % kMaxLocations;
        clock.now += 1;
        EconomyTick(w, clock.now, random, markers, view);
        if (w.inventoryCount > 0 && SellCommand(w, 0, prompter))
          ConfirmSell(w, std::to_string(w.inventory[0].quantity), prompter);
        if (BuyCommand(w, second / 180 % kMaxMarketItems, prompter)) ConfirmBuy(w, "5", prompter);
      }
      if (second % 600 == 0) Deposit(w, "100", prompter);
      if (second % 1800 == 0) {
        w.cash -= 300;
        journal.ledger.Money(w, LedgerKind::Fee, clock.now, -300, 0, 0);
      }
    }
  }
  // One more price beat at the player's place.
  void Beat() {
    clock.now += 10'000;
    EconomyTick(*world, clock.now, random, markers, view);
  }
};

LongGame* g_game = nullptr;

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
  g_game = new LongGame;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete g_game;
  std::filesystem::remove_all(g_workDir);
  return 0;
}

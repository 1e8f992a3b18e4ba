// What the benchmark programs share: a fresh working folder, a clock that
// stands still and a prompter that answers every box, a world filled to
// every capacity the rules iterate over, and a way to skip a benchmark with
// a message. Plain C++ (no Qt).
#pragma once

#include <benchmark/benchmark.h>

#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "economy.h"
#include "gameworld.h"
#include "services.h"
#include "worldfiles.h"

namespace bench_support {

// ---------------------------------------------------------------------------
// The working folder. The game's paths are relative and its log
// "Tarnwick.log" is opened in the working folder by the library's static
// objects, so a benchmark program moves into a fresh folder under $TMPDIR
// (default /tmp; TMPDIR=/dev/shm measures without the disk) before them: a
// constructor with a priority runs ahead of every ordinary static
// initialiser of the program. The log and the profiles land there; main()
// ends with LeaveWorkFolder().

inline char g_workDir[4096];

// Runs once however many source files of a program include this header.
[[gnu::constructor(101)]] inline void EnterWorkFolder() {
  if (g_workDir[0] != '\0') return;
  const char* base = std::getenv("TMPDIR");
  std::snprintf(g_workDir, sizeof g_workDir, "%s/tarnwick-bench-XXXXXX", base && *base ? base : "/tmp");
  if (!mkdtemp(g_workDir) || chdir(g_workDir) != 0) {
    std::fprintf(stderr, "%s: cannot set up a working folder: %s\n", program_invocation_short_name,
                 std::strerror(errno));
    std::_Exit(2);
  }
}

// Removes the working folder, unless TARNWICK_BENCH_KEEP=1 keeps it for a
// look at the log. The log stays open until the program ends; on Linux it
// can be unlinked while open.
inline void LeaveWorkFolder() {
  const char* keep = std::getenv("TARNWICK_BENCH_KEEP");
  if (keep && std::string(keep) == "1") return;
  std::error_code ec;
  std::filesystem::current_path("/tmp", ec);
  std::filesystem::remove_all(g_workDir, ec);
}

// ---------------------------------------------------------------------------
// Services.

// The game clock where the benchmark puts it.
class FixedClock final : public Clock {
 public:
  int NowMs() override { return now; }
  int now = 0;
};

// Answers every box without showing it (Yes to a question, e.g.
// "Overwrite it?"), and counts them.
class SilentPrompter final : public Prompter {
 public:
  void Inform(const std::string&, PromptIcon, const std::string&) override { ++boxes; }
  PromptAnswer Ask(const std::string&, const std::string&, PromptIcon, PromptButtons buttons) override {
    ++boxes;
    return buttons == PromptButtons::YesNo ? PromptAnswer::Yes : PromptAnswer::Ok;
  }
  int boxes = 0;
};

// ---------------------------------------------------------------------------
// The world.

inline constexpr const char* kLocationNames[kMaxLocations] = {
    "Saltmarsh Docks", "Old Lantern Quarter", "Rustgate Yards", "Crown Heights",  "Fishmarket Row",
    "The Sluice",      "Cannery Flats",       "Lighthouse Point", "Tanners Lane", "Gasworks Hill"};

inline constexpr const char* kGoods[kMaxMarketItems] = {
    "XMax NRG",         "Stolen Tinned Salmon", "Black-market Sugar", "Forged Bus Passes", "Bootleg Tapes",
    "Copper Wire",      "Salvaged Brass",       "Stolen Tyres",       "Counterfeit Watches", "Smuggled Tobacco",
    "Fake Perfume",     "Pirated Games",        "Hot Car Radios",     "Knock-off Trainers", "Untaxed Whisky",
    "Lead Flashing",    "Stolen Bicycles",      "Fake Concert Tickets", "Cloned Phones",   "Grey-import Pills",
    "Scrap Aluminium",  "Stolen Power Tools",   "Forged Permits",     "Contraband Coffee", "Bootleg Jeans",
    "Lifted Car Parts", "Hooky Laptops",        "Dodgy Generators",   "Smuggled Spices",   "Stolen Paintings"};

enum class PriceBounds {
  Realistic,  // bounds and prices as the shipped data has them
  Wide,       // prices far from both bounds, so a long run of drift never reaches one
};

// A world filled to every capacity the rules iterate over: 10 locations of
// 30 items with names, descriptions and prices, and 15 inventory entries of
// one unit each (the most a player can carry).
inline std::unique_ptr<GameWorld> MakeFullWorld(PriceBounds bounds) {
  auto w = std::make_unique<GameWorld>();
  w->locationCount = kMaxLocations;
  for (int i = 0; i < kMaxLocations; ++i) {
    Location& loc = w->locations[i];
    std::snprintf(loc.name, sizeof loc.name, "%s", kLocationNames[i]);
    loc.itemCount = kMaxMarketItems;
    loc.crimeRating = 3 + i % 7;
    for (int j = 0; j < kMaxMarketItems; ++j) {
      ItemRecord& item = loc.items[j];
      std::snprintf(item.name, sizeof item.name, "%s", kGoods[j]);
      std::snprintf(item.description, sizeof item.description,
                    "Around %s everybody knows where to get %s cheap, and nobody asks where it came from.",
                    loc.name, item.name);
      item.quantity = 20 + (i * 7 + j * 13) % 130;
      if (bounds == PriceBounds::Realistic) {
        item.minPrice = 5 + (i * 3 + j * 11) % 200;
        item.maxPrice = item.minPrice * 3 + 20;
        item.price = (item.minPrice + item.maxPrice) / 2;
      } else {
        item.minPrice = 1;
        item.maxPrice = 1'000'000'000;
        item.price = 500'000'000 + i * 1000 + j;
      }
    }
  }

  w->inventoryCount = kMaxUnitsCarried;
  for (int k = 0; k < kMaxUnitsCarried; ++k) {
    const ItemRecord& m = w->locations[k % kMaxLocations].items[(k * 7) % kMaxMarketItems];
    ItemRecord& e = w->inventory[k];
    e = m;
    e.quantity = 1;
    e.minPrice = 0;  // as a purchase books it
    e.maxPrice = 0;
  }
  w->unitsCarried = kMaxUnitsCarried;

  std::snprintf(w->nickname, sizeof w->nickname, "Bench");
  w->cash = 12'345;
  w->bankBalance = 20'000;
  w->debt = 4'000;
  w->depositRate = 2;
  w->loanRate = 5;
  w->depositInterestCarry = 0.25f;
  w->loanInterestCarry = 0.75f;
  w->tradesWithLoss = 17;
  w->tradesWithProfit = 42;
  w->itemsSold = 310;
  w->incidentCount = 6;
  w->incidentsSolved = 4;
  w->health = 85;
  w->hasAthleticWear = 1;
  w->loadCount = 2;
  w->startClock = 1'000'000;
  w->gameTimeBase = 2 * 3'600'000 + 123'000;  // day 2, whole seconds
  return w;
}

// Skips the benchmark with a message built at run time, kept alive until the
// report is printed.
inline void Fail(benchmark::State& state, std::string message) {
  static std::string kept;
  kept = std::move(message);
  state.SkipWithError(kept.c_str());
}

// The economy tick as the benchmarks drive it: the real generator with a
// fixed seed.
struct TickDriver {
  GameRandom random;
  EconomyMarkers markers;
  EconomyView view;
  int beat = 10;  // the play beat of the last NextPriceBeat

  TickDriver() { random.Seed(12345); }
  void Tick(GameWorld& w, int clockMs) { EconomyTick(w, clockMs, random, markers, view); }
  // A price beat ten beats after the last one (10, 20, ... 3590, 0, 10, ...),
  // as in play. The bank balance and the debt are put back first: left
  // alone they compound over hundreds of game hours until every beat logs
  // thousands of dollars.
  void NextPriceBeat(GameWorld& w) {
    beat = beat == 3590 ? 0 : beat + 10;
    w.bankBalance = 20'000;
    w.debt = 4'000;
    Tick(w, w.startClock + beat * 1000);
  }
};

// One timed save of `name` over the previous one. With the cleanup in the
// background, the wait for it is not timed: a player does not save or load
// again the moment a save returns. False (the benchmark failed) when the
// save did.
inline bool TimedSave(benchmark::State& state, GameWorld& w, const char* name, bool background) {
  const SaveResult saved = w.SaveProfile(name);
  if (!saved.ok) {
    Fail(state, "save failed: " + saved.error);
    return false;
  }
  if (background) {
    state.PauseTiming();
    WaitForSaveCleanup();
    state.ResumeTiming();
  }
  return true;
}

}  // namespace bench_support

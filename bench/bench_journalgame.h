// What the journal benchmarks share: the full world as they need it, and
// the game whose journal they measure. Plain C++ (no Qt).
#pragma once

#include <memory>
#include <string>

#include "bank.h"
#include "bench_support.h"
#include "economy.h"
#include "gameworld.h"
#include "incident.h"
#include "journal.h"
#include "services.h"
#include "trading.h"

namespace bench_support {

// The shared full world as the journal benchmarks need it: the game clock
// at its origin (so the ticks fall on price beats), a game under way
// (originSerial 1), full health and deep marketplaces for a long game's
// purchases.
inline std::unique_ptr<GameWorld> MakeJournalWorld(PriceBounds bounds) {
  auto w = MakeFullWorld(bounds);
  w->startClock = 0;
  w->gameTimeBase = 0;
  w->originSerial = 1;
  w->health = 100;
  for (int i = 0; i < w->locationCount; ++i)
    for (int j = 0; j < w->locations[i].itemCount; ++j) w->locations[i].items[j].quantity += 180;
  return w;
}

// A whole 24-game-day game (86400 beats of play), played by the constructor
// over the full world with nothing carried: a tick at every price beat with
// the real generator, a move to the next location every three minutes of
// play with a sale of what is held and a purchase, an incident's bribe
// every five minutes, a deposit every ten, the fee every half hour; a large
// bank balance makes the net worth change at every beat. The game stays
// open: Beat() plays one more price beat.
struct TwentyFourDayGame {
  std::unique_ptr<GameWorld> world = MakeJournalWorld(PriceBounds::Realistic);
  Journal journal;
  GameRandom random;
  FixedClock clock;
  SilentPrompter prompter;
  ScopedServices services{&clock, &random, &prompter};
  EconomyMarkers markers;
  EconomyView view;

  TwentyFourDayGame() {
    GameWorld& w = *world;
    w.inventoryCount = 0;
    w.unitsCarried = 0;
    w.cash = 200'000;
    w.bankBalance = 200'000;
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
        w.currentLocation = (w.currentLocation + 1) % kMaxLocations;  // travel, as the window records it
        clock.now += 1;
        journal.Arrive(w, w.GameTime(clock.now));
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
  TwentyFourDayGame(const TwentyFourDayGame&) = delete;
  TwentyFourDayGame& operator=(const TwentyFourDayGame&) = delete;

  // One more price beat at the player's place.
  void Beat() {
    clock.now += 10'000;
    EconomyTick(*world, clock.now, random, markers, view);
  }
};

}  // namespace bench_support

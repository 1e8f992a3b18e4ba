// The trader's journal: the price memory and the money ledger of one game.
// The rules record into it as they move money and prices, through
// GameWorld::journal (nothing is recorded while that is null); the windows
// only read it.
//
// Times are game times (GameWorld::GameTime): minutes of play, which stand
// still while the game is paused and go on across saving and loading. An age
// is therefore shown in minutes of play, and from 60 of them on in game days
// (one day is one hour of play, as the day display counts them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "gameworld.h"
#include "ledger.h"
#include "pricememory.h"

class Journal {
 public:
  PriceMemory prices;
  Ledger ledger;

  // An empty journal (a new game).
  void Clear() {
    prices.Clear();
    ledger.Clear();
  }

  // Wherever the player's location is set: the marketplace of the location
  // the player has just arrived at (or the first one after a new game or a
  // load) is seen; staying where the player is records nothing.
  void Arrive(const GameWorld& w, int gameTimeMs) {
    if (prices.IsArrival(w, w.currentLocation)) prices.Observe(w, w.currentLocation, gameTimeMs);
  }
  // A price beat: the marketplace of the player's location is seen again and
  // the net worth is sampled.
  void PriceBeat(const GameWorld& w, int gameTimeMs) {
    prices.Observe(w, w.currentLocation, gameTimeMs);
    ledger.SampleWorth(w, gameTimeMs);
  }

  // After the rules booked money events (a surrender, a fee, a trade...):
  // the net worth is sampled as they left it, so a change between two price
  // beats shows. The window calls it as it handles its next event, when the
  // rules have finished with the money; nothing is sampled when no event was
  // booked since the last call (interest alone waits for the price beats).
  void AfterEvents(const GameWorld& w, int gameTimeMs) {
    if (ledger.EventsBooked() == sampledAfter_) return;
    sampledAfter_ = ledger.EventsBooked();
    ledger.SampleWorth(w, gameTimeMs);
  }

  std::size_t MemoryBytes() const { return prices.MemoryBytes() + ledger.MemoryBytes(); }
  // Grows whenever anything in the journal changes.
  std::uint64_t Revision() const { return prices.Revision() + ledger.Revision(); }

 private:
  std::uint64_t sampledAfter_ = 0;  // ledger.EventsBooked() at the last AfterEvents
};

// The running game's journal (the program attaches it to g_world).
extern Journal g_journal;

// "12 minutes ago": minutes of play below an hour ("less than a minute ago",
// "1 minute ago"), then game days ("1 day ago", "3 days ago").
std::string AgeText(int ageMs);
// The inventory hint: "Best seen: $57 at Fishmarket Row, 12 minutes ago";
// empty when the item was seen at no other location.
std::string BestSeenText(const BestSeen& best);

// The lowest minPrice and the highest maxPrice of the marketplace entries
// named `item` in the whole world (found false when none trades it): the band
// a chart of the item's prices shows.
struct PriceBand {
  bool found = false;
  int minPrice = 0;
  int maxPrice = 0;
};
PriceBand ItemPriceBand(const GameWorld& w, std::string_view item);

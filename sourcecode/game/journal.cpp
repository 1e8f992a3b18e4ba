/*
 * Turns journal data into text for the player and finds the price range of an item across all
 * markets, without changing the world.
 */
#include "journal.h"

#include <cstring>

#include "textutil.h"
#include "translate.h"

using tarnwick::Tr;
using tarnwick::TrFormat;

std::string AgeText(int ageMs) {
  // Rounds down, and a negative age counts as 0: 59,999 ms is still under a minute, 119 minutes is
  // 1 day and 150 minutes is 2 days.
  const int minutes = ageMs < 0 ? 0 : ageMs / 60'000;
  if (minutes < 1) return Tr("Rules", "less than a minute ago");
  if (minutes == 1) return Tr("Rules", "1 minute ago");
  if (minutes < 60) return tarnwick::Format(TrFormat("Formats", "%d minutes ago"), minutes);
  const int days = minutes / 60;
  if (days == 1) return Tr("Rules", "1 day ago");
  return tarnwick::Format(TrFormat("Formats", "%d days ago"), days);
}

std::string BestSeenText(const BestSeen& best) {
  if (!best.found) return {};
  return tarnwick::Format(TrFormat("Formats", "Best seen: $%d at %s, %s"), best.price, best.location.c_str(), AgeText(best.ageMs).c_str());
}

PriceBand ItemPriceBand(const GameWorld& w, std::string_view item) {
  PriceBand band;
  for (int l = 0; l < CountWithin(w.locationCount, kMaxLocations); ++l) {
    const Location& loc = w.locations[l];
    for (int j = 0; j < CountWithin(loc.itemCount, kMaxMarketItems); ++j) {
      const ItemRecord& m = loc.items[j];
      // The length is bounded because a name may fill its whole array without a terminator.
      if (std::string_view(m.name, ::strnlen(m.name, kNameSize)) != item) continue;
      // The first match sets both limits, so the initial zeros never count as prices.
      if (!band.found || m.minPrice < band.minPrice) band.minPrice = m.minPrice;
      if (!band.found || m.maxPrice > band.maxPrice) band.maxPrice = m.maxPrice;
      band.found = true;
    }
  }
  return band;
}

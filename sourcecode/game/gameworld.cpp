/*
 * Holds the one game object and books its trades. A purchase moves units from a marketplace entry
 * to the inventory and a sale moves them back; both settle cash and the carried units, and tell
 * the journal when one is attached. A sale finds its entries through the world's selection fields,
 * which must be set before the call. The market lookups clamp stored counts before looping.
 */
#include "gameworld.h"

#include <cstring>

#include "journal.h"
#include "services.h"
#include "textutil.h"

GameWorld g_world;
// The game's journal; the program attaches it to g_world at start.
Journal g_journal;

thread_local int ini_SIDP = 0;
thread_local int ini_Warning = 0;
int ini_AutoSaveProfile = 0;
int ini_Volume = 0;
int ini_UpdateCheck = 0;

GameWorld::GameWorld()
    : Player{}, startClock(0), gameTimeBase(0), locationCount(0), locations{}, newGameStarted(0),
      profileDialogShown(0), quitRequested(0), originSerial(0), journal(nullptr), record(nullptr) {}

int GameWorld::GameTime() const { return GameTime(CurrentServices().clock->NowMs()); }


void GameWorld::AddPurchase(int n, ItemRecord& m) {
  m.quantity -= n;

  // The first entry with the same name and price ends the scan; otherwise
  // the last entry of that name is the one that takes the units.
  int sameName = -1;
  bool samePrice = false;
  for (int i = 0; i < inventoryCount; ++i) {
    if (std::strcmp(inventory[i].name, m.name) != 0) continue;
    sameName = i;
    if (inventory[i].price == m.price) {
      samePrice = true;
      break;
    }
  }

  int entry = -1;  // the line that took the units
  // With ini_SIDP 0 the units join a line of the same name whatever its price, and the whole line
  // takes the new price: 5 units at 10 plus 3 at 12 become 8 at 12. Otherwise a different price
  // needs a new line, here 3 at 12.
  if (sameName >= 0 && (samePrice || ini_SIDP == 0)) {
    inventory[sameName].quantity += n;
    inventory[sameName].price = m.price;
    entry = sameName;
  } else if (inventoryCount < kMaxInventory) {
    entry = inventoryCount;
    ItemRecord& e = inventory[inventoryCount];
    std::memcpy(e.name, m.name, sizeof e.name);
    std::memcpy(e.description, m.description, sizeof e.description);
    e.quantity = n;
    e.price = m.price;
    e.minPrice = 0;
    e.maxPrice = 0;
    ++inventoryCount;
  }

  cash = tarnwick::ClampToInt(std::int64_t{cash} - std::int64_t{n} * m.price);
  unitsCarried += n;

  if (journal) journal->ledger.Purchase(*this, entry, n, m, GameTime());
}

// Selling at exactly the price paid counts as a loss, and a sale is one trade whatever n is.
void GameWorld::RemoveSale(int n) {
  if (journal) journal->ledger.Sale(*this, n, GameTime());  // before the line changes

  const int i = sellSelection;
  ItemRecord& m = locations[currentLocation].items[sellMarketIndex];
  ItemRecord& e = inventory[i];
  m.quantity = tarnwick::SatAdd(m.quantity, n);
  // Counters read from a profile may stand at the top of the int range: they
  // stay there rather than wrap.
  if (m.price > e.price)
    tradesWithProfit = tarnwick::SatAdd(tradesWithProfit, 1);
  else
    tradesWithLoss = tarnwick::SatAdd(tradesWithLoss, 1);
  itemsSold = tarnwick::SatAdd(itemsSold, n);
  e.quantity -= n;
  const int price = m.price;
  // Later lines move down, so after this `e` and sellSelection may stand for another line.
  if (e.quantity == 0) RemoveInventoryEntry(i);
  cash = tarnwick::ClampToInt(std::int64_t{cash} + std::int64_t{n} * price);
  unitsCarried -= n;
}

void GameWorld::RemoveInventoryEntry(int i) {
  const int count = CountWithin(inventoryCount, kMaxInventory);
  if (i < 0 || i >= count) return;
  for (int k = i; k + 1 < count; ++k) inventory[k] = inventory[k + 1];
  inventoryCount = count - 1;
}

ItemRecord* GameWorld::FindMarketItem(const char* name, int loc) {
  if (loc < 0 || loc >= CountWithin(locationCount, kMaxLocations)) return nullptr;
  Location& l = locations[loc];
  for (int j = 0; j < CountWithin(l.itemCount, kMaxMarketItems); ++j)
    if (SameItemName(l.items[j].name, name)) return &l.items[j];
  return nullptr;
}

// The bound ends the comparison within the array when a name fills all 128 bytes.
bool SameItemName(const char* a, const char* b) { return std::strncmp(a, b, kNameSize) == 0; }

ItemRecord* GameWorld::FewestInMarkets(const char* name, int below) {
  ItemRecord* best = nullptr;
  // Starting from the limit lets one test serve both purposes: with below 5 and quantities 7, 3, 3
  // the first 3 wins, and with nothing under 5 the result stays null.
  int bestQuantity = below;
  for (int l = 0; l < CountWithin(locationCount, kMaxLocations); ++l) {
    Location& loc = locations[l];
    for (int j = 0; j < CountWithin(loc.itemCount, kMaxMarketItems); ++j) {
      ItemRecord& m = loc.items[j];
      if (SameItemName(m.name, name) && m.quantity < bestQuantity) {
        bestQuantity = m.quantity;
        best = &m;
      }
    }
  }
  return best;
}

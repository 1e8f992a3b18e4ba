/*
 * Carries out buying and selling in two steps that share state in the GameWorld. BuyCommand or
 * SellCommand checks the selected row, tells the player why a trade is refused and records the
 * selection; ConfirmBuy or ConfirmSell then parses the typed quantity, checks it against that
 * selection and changes the world. The command must therefore run before its confirmation, with
 * the dialog maximum and info text used in between. Rows are looked up through helpers that turn
 * an index out of range into nullptr. The hint functions describe a row without changing anything.
 */
#include "trading.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "log.h"
#include "rules.h"
#include "services.h"
#include "textutil.h"
#include "translate.h"

using tarnwick::Tr;
using tarnwick::TrFormat;

static CLog g_log;

namespace {

constexpr std::size_t kTypedTextLimit = 1024;


bool IsLocation(const GameWorld& w, int loc) { return loc >= 0 && loc < CountWithin(w.locationCount, kMaxLocations); }

int MarketCount(const GameWorld& w, int loc) {
  // An invalid location counts as an empty marketplace, so callers can loop or look up a row
  // without checking the location first.
  return IsLocation(w, loc) ? CountWithin(w.locations[loc].itemCount, kMaxMarketItems) : 0;
}

int InventoryCount(const GameWorld& w) { return CountWithin(w.inventoryCount, kMaxInventory); }

// Entry `row` of the current marketplace, or nullptr.
const ItemRecord* MarketEntry(const GameWorld& w, int row) {
  if (row < 0 || row >= MarketCount(w, w.currentLocation)) return nullptr;
  return &w.locations[w.currentLocation].items[row];
}
ItemRecord* MarketEntry(GameWorld& w, int row) {
  // Casting const away is allowed here because the world came in as non-const; the lookup rule
  // stays in one place.
  return const_cast<ItemRecord*>(MarketEntry(static_cast<const GameWorld&>(w), row));
}

const ItemRecord* InventoryEntry(const GameWorld& w, int row) {
  if (row < 0 || row >= InventoryCount(w)) return nullptr;
  return &w.inventory[row];
}


bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

// Reads as much of a number as the text begins with: " -12abc" gives -12, while an empty text or
// "abc" gives 0. There is no error result, so callers must judge by the range of the value.
int ParseTypedNumber(std::string_view text) {
  if (text.size() > kTypedTextLimit) text = text.substr(0, kTypedTextLimit);
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Accumulates the magnitude; INT_MIN's magnitude is one more than INT_MAX.
  // Beyond the range the value stays at the nearest end of it, as the
  // standard conversion (strtol) does.
  const std::int64_t limit = negative ? -std::int64_t{INT_MIN} : std::int64_t{INT_MAX};
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Leaving at the first value beyond the limit also keeps the 64-bit sum from overflowing on a
    // long row of digits.
    if (value > limit) return negative ? INT_MIN : INT_MAX;
  }
  return static_cast<int>(negative ? -value : value);
}

// The smallest of three limits: what the cash pays for, what the market has and what can still be
// carried. With cash 1000, price 30, 50 units on offer and room for 20, the limits are 33, 50 and
// 20, so the result is 20.
int PurchasableMaximum(const GameWorld& w, const ItemRecord& m) {
  // Keeps a price of zero out of the division below.
  if (m.price < 1) return 0;
  int max = w.cash / m.price;
  if (max > m.quantity) max = m.quantity;
  const int room = kMaxUnitsCarried - w.unitsCarried;
  if (max > room) max = room;
  // The room is negative when more than the maximum is already carried, and negative cash can do
  // the same to the first limit.
  return max < 0 ? 0 : max;
}

bool rule::BuyCommand(GameWorld& w, int selectedRow, Prompter& p) {
  const ItemRecord* m = MarketEntry(w, selectedRow);
  // Stored before the other checks, so a missing row also clears an earlier selection and the buy
  // dialog's maximum becomes 0.
  w.buySelection = m ? selectedRow : -1;
  if (!m) {
    p.Inform(Tr("Rules", "No item selected.\nPlease select an item to buy from the MarketPlace"), PromptIcon::None);
    return false;
  }
  if (m->quantity < 1) {
    p.Inform(Tr("Rules", "There are no more items of this kind\navailable for sale."), PromptIcon::None);
    return false;
  }
  // Only a warning, and the command goes on. It judges the purchase of a single unit: cash 500,
  // bank 0, debt 450 and price 60 leave 440, which is below the debt.
  if (std::int64_t{w.cash} + w.bankBalance - m->price < w.debt && ini_Warning == 1)
    p.Inform(Tr("Rules", "Warning!\nPurchasing this item can make you bankrupt!"), PromptIcon::Information);
  // One affordable unit is enough to go on; the quantity is limited later by PurchasableMaximum.
  if (m->price > w.cash) {
    p.Inform(Tr("Rules", "You don't have enough money,\nto buy this item."), PromptIcon::None);
    g_log.Write("\n[DEVELOPER]void CTarnwickDlg::OnBuyItem() ");
    g_log.Write("\n[DEVELOPER]price/cash = %d/%d", m->price, w.cash);
    g_log.Write("\n[DEVELOPER]-------------------------------");
    return false;
  }
  if (w.unitsCarried >= kMaxUnitsCarried) {
    p.Inform(tarnwick::Format(TrFormat("Formats", "Your inventory is full!\nYou can't hold more then %d items.\nSell or use some "
                              "items\nbefore you can buy new ones."),
                              kMaxUnitsCarried),
             PromptIcon::Information);
    return false;
  }
  return true;
}

int BuyDialogMaximum(const GameWorld& w) {
  const ItemRecord* m = MarketEntry(w, w.buySelection);
  return m ? PurchasableMaximum(w, *m) : 0;
}

std::string BuyDialogInfo(int maximum) { return tarnwick::Format(TrFormat("Formats", "INFO : You can buy up to %d items."), maximum); }

bool rule::ConfirmBuy(GameWorld& w, std::string_view quantityText, Prompter& p) {
  const int q = ParseTypedNumber(quantityText);
  // The entry and its maximum are worked out again from the world, so the limit does not depend on
  // what the dialog displayed.
  ItemRecord* m = MarketEntry(w, w.buySelection);
  const int max = m ? PurchasableMaximum(w, *m) : 0;
  // With a maximum of 5, only 1 to 5 pass. With a maximum of 0, any positive quantity is refused,
  // but 0 or less passes: the player gets the message below, nothing is bought and the result is
  // still true.
  if (q > max || (q < 1 && max > 0)) {
    p.Inform(tarnwick::Format(TrFormat("Formats", "ERROR : Invalid quantity entered \nYou can buy up to %d items"), max),
             PromptIcon::None);
    return false;
  }
  if (max < 1) p.Inform(Tr("Rules", "ERROR : You don't have enough money\nto buy this item"), PromptIcon::None);
  if (q > 0 && m) {
    w.AddPurchase(q, *m);
    p.Inform(tarnwick::Format(TrFormat("Formats", "%d item(s) purchased succesfully!"), q), PromptIcon::None);
  }
  return true;
}

// An item can be sold only where the current marketplace lists the same name, so this finds two
// rows: the inventory row in sellSelection and the market row in sellMarketIndex.
bool rule::SellCommand(GameWorld& w, int selectedRow, Prompter& p) {
  const ItemRecord* e = InventoryEntry(w, selectedRow);
  w.sellSelection = e ? selectedRow : -1;
  if (!e) {
    p.Inform(Tr("Rules", "No item selected.\nPlease select an item to sell, from your inventory"), PromptIcon::None);
    return false;
  }
  // The walk runs to the end: of several entries with that name the last wins.
  const int count = MarketCount(w, w.currentLocation);
  int match = -1;
  for (int j = 0; j < count; ++j)
    if (SameItemName(w.locations[w.currentLocation].items[j].name, e->name)) match = j;
  if (match < 0) {
    p.Inform(
        Tr("Rules", "You can't sell this item on this marketplace.\nYou can only sell items which exist on the current "
        "marketplace.\n\nPlease try on a different marketplace, by selecting a new location."),
        PromptIcon::None);
    return false;
  }
  // ConfirmSell checks this row again before selling.
  w.sellMarketIndex = match;
  // Compares the market price with the price stored in the inventory entry; the sale may go on at
  // a loss.
  if (ini_Warning == 1 && w.locations[w.currentLocation].items[match].price < e->price)
    p.Inform(
        Tr("Rules", "Warning:\n\nYou are about the sell the item at a lower price\nthen what you have paid for,initially."),
        PromptIcon::Warning);
  return true;
}

int SellDialogMaximum(const GameWorld& w) {
  const ItemRecord* e = InventoryEntry(w, w.sellSelection);
  return e ? e->quantity : 0;
}

std::string SellDialogInfo(int n) { return tarnwick::Format(TrFormat("Formats", "INFO : You can sell up to %d items."), n); }

bool rule::ConfirmSell(GameWorld& w, std::string_view quantityText, Prompter& p) {
  const int q = ParseTypedNumber(quantityText);
  const int held = SellDialogMaximum(w);
  // The stored row is looked up in the marketplace that is current now, which may have fewer rows
  // than when it was stored.
  const bool target = MarketEntry(w, w.sellMarketIndex) != nullptr;
  // RemoveSale is given the quantity alone, so both the range and the market row have to be
  // settled before the call.
  if (target && q >= 1 && q <= held) {
    w.RemoveSale(q);
    return true;
  }
  p.Inform(tarnwick::Format(TrFormat("Formats", "ERROR : Invalid quantity entered \nYou can sell up to %d items"), held),
           PromptIcon::None);
  return false;
}

MarketHint GetMarketHint(const GameWorld& w, int line, int loc) {
  if (line < 0 || line >= MarketCount(w, loc)) return {};
  const ItemRecord& m = w.locations[loc].items[line];
  const std::int64_t range = std::int64_t{m.maxPrice} - m.minPrice;
  // Places the price within its range, the lowest giving 100 and the highest 0. With prices from
  // 100 to 300 and a price of 150, it is 100 - 50 * 100 / 200 = 75. A fixed price has no range to
  // divide by and counts as 100.
  const std::int64_t chance = range == 0 ? 100 : 100 - (std::int64_t{m.price} - m.minPrice) * 100 / range;
  return {m.description,
          tarnwick::Format(TrFormat("Formats", "Chance of making a profit on this : %lld%%"), static_cast<long long>(chance))};
}

std::string GetInventoryHint(const GameWorld& w, int line) {
  const ItemRecord* e = InventoryEntry(w, line);
  if (!e) return Tr("Rules", "Click on an item to select it...");
  // FindMarketItem only reads; it is not const because the trading commands
  // use the entry it returns to change the marketplace.
  const ItemRecord* m = const_cast<GameWorld&>(w).FindMarketItem(e->name, w.currentLocation);
  // The item is not traded here, so there is no price to compare and the description is shown
  // instead.
  if (!m) return e->description;
  const std::int64_t d = std::int64_t{m->price} - e->price;
  if (d >= 0) return tarnwick::Format(TrFormat("Formats", "[You can sell for +$%lld profit.]"), static_cast<long long>(d));
  // The minus sign is part of the text, so the difference is negated: bought at 80 and priced at
  // 60 here, d is -20 and the hint reads -$20.
  return tarnwick::Format(TrFormat("Formats", "[You can sell for -$%lld profit.]"), static_cast<long long>(-d));
}

/*
 * Applies the rules for using health items and buying powerups, with fixed tables supplying names,
 * gains, prices and texts. Both UseItem and BuyPowerup make their refusal checks first and return
 * false from them, so stock, health, cash and owned flags change only once nothing can refuse any
 * more. A used unit moves from the inventory back to a market, while a powerup is just a flag in
 * the GameWorld paid for from cash. Both book into the journal if one is attached.
 */
#include "items.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "buildconfig.h"
#include "journal.h"
#include "log.h"
#include "rules.h"
#include "services.h"
#include "textutil.h"
#include "translate.h"

using tarnwick::Tr;
using tarnwick::TrFormat;

static CLog g_log;

namespace {

// The gain is also written out in the used text and in the two help texts below, so a changed gain
// must be changed in all of them.
struct HealthItem {
  const char* name;
  int gain;
  const char* used;  // the confirmation, as shown
};

constexpr HealthItem kHealthItems[] = {
    {"XMax NRG", 2, TK_NOOP("Rules", "You have used one [XMax NRG] and gained +2% health")},
    {"X400 Steroids", 5, TK_NOOP("Rules", "You have used one [X400 Steroids] and gained +5% health")},
    {"Xetonine", 20, TK_NOOP("Rules", "You have used one [Xetonine] and gained +20% health")},
};

const char* const kNoRowSelected =
    TK_NOOP("Rules", "No item selected.\nPlease select an item to use, from your inventory.\n\nYou can use the following "
                     "items:\nXMax NRG   +2% health\nX400 Steroids   +5% health\nXetonine   +20% health");
const char* const kNotUsable =
    TK_NOOP("Rules", "You can't use this item.\n\nYou can use the following items:\nXMax NRG   +2% health\nX400 Steroids   +5% "
                     "health\nXetonine   +20% health");

// A marketplace entry holding this many units or more never takes a used unit.
constexpr int kNoStock = 9999;

// The price is repeated inside the question text; the two must be kept equal.
struct PowerupRow {
  const char* name;  // for the journal
  int price;
  const char* question;
  const char* explanation;
};

// RowOf picks rows by position, so the order here must follow its cases.
constexpr PowerupRow kPowerups[] = {
    {TK_NOOP("Rules", "X2005 Athletic Wear"), 500, TK_NOOP("Rules", "Purchase : X2005 Athletic Wear for $500?"),
     TK_NOOP("Rules", "Buy the X2005 Athletic Wear to obtain a higher body performance.\nIt can help you run faster, thanks to the "
                      "material it's made from.")},
    {TK_NOOP("Rules", "Kevlar Suit"), 1500, TK_NOOP("Rules", "Purchase : Kevlar Suit for $1500?"),
     TK_NOOP("Rules", "The Kevlar suit, protects your body against damage from all kinds of weapons.\nIt can reduce damage in a "
                      "fight, by 50%.")},
    {TK_NOOP("Rules", "Y34 Military Wear"), 4000, TK_NOOP("Rules", "Purchase : Y34 Military Wear for $4000?"),
     TK_NOOP("Rules", "The Y34 Military Wear, protects your body against damage, and\nhelps you inflict higher damage in fights.")},
};

const PowerupRow& RowOf(Powerup which) {
  switch (which) {
    case Powerup::AthleticWear:
      return kPowerups[0];
    case Powerup::KevlarSuit:
      return kPowerups[1];
    case Powerup::MilitaryWear:
      // Leaves the switch for the final return, so the function returns a row on every path.
      break;
  }
  return kPowerups[2];
}

// Gives null for a name not in the table, which UseItem takes as not usable.
const HealthItem* FindHealthItem(const char* name) {
  for (const HealthItem& h : kHealthItems)
    if (SameItemName(name, h.name)) return &h;
  return nullptr;
}

}  // namespace

bool rule::UseItem(GameWorld& w, int selectedRow, Prompter& p) {
  const int count = CountWithin(w.inventoryCount, kMaxInventory);
  const bool selected = selectedRow >= 0 && selectedRow < count;
  // Stored before the checks, so the selection is updated even when the use is refused.
  w.sellSelection = selected ? selectedRow : -1;
  if (!selected) {
    p.Inform(Tr("Rules", kNoRowSelected), PromptIcon::None);
    return false;
  }
  ItemRecord& e = w.inventory[selectedRow];
  const HealthItem* item = FindHealthItem(e.name);
  if (!item) {
    p.Inform(Tr("Rules", kNotUsable), PromptIcon::None);
    return false;
  }
  // Checked before anything is taken, so no unit is spent at full health.
  if (w.health >= 100) {
    p.Inform(Tr("Rules", "Your health is at 100%\nThere is no need to use this item now."), PromptIcon::None);
    return false;
  }

  // Null when no market entry of that name is below the limit. The error is shown and logged, but
  // the use goes on: the player gains the health and the unit goes to no market.
  ItemRecord* market = w.FewestInMarkets(e.name, kNoStock);
  if (!market) {
    p.Inform(std::string(Tr("Rules", "Error No : TK-001 occured.\nPlease report it to : ")) + tarnwick::build::supportAddress,
             PromptIcon::None);
    g_log.Write("\n[ERROR : TK-001] minqty == 9999");
  }

  if (w.journal) w.journal->ledger.Use(w, selectedRow, w.GameTime());  // before the unit goes

  e.quantity = tarnwick::SatAdd(e.quantity, -1);
  if (market) ++market->quantity;  // below 9999, so no overflow
  w.unitsCarried = tarnwick::SatAdd(w.unitsCarried, -1);
  // May pass 100 for a moment: 97 + 5 gives 102, and the cap below brings it to 100.
  w.health = tarnwick::SatAdd(w.health, item->gain);
  // Names the full gain even when the cap below cuts it.
  p.Inform(Tr("Rules", item->used), PromptIcon::Information);

  // Done only after the last use of e, which refers to this inventory slot. The item pointer leads
  // into the fixed table and is not affected.
  if (e.quantity == 0) w.RemoveInventoryEntry(selectedRow);
  if (w.health > 100) w.health = 100;
  return true;
}

// Returns a reference into w, so BuyPowerup can set the flag through it.
int& OwnedFlag(GameWorld& w, Powerup which) {
  switch (which) {
    case Powerup::AthleticWear:
      return w.hasAthleticWear;
    case Powerup::KevlarSuit:
      return w.hasKevlarSuit;
    case Powerup::MilitaryWear:
      break;
  }
  return w.hasMilitaryWear;
}

// The cast selects the overload above; without it this function would call itself without end. The
// flag is only read and returned by value, so the const world stays unchanged.
int OwnedFlag(const GameWorld& w, Powerup which) { return OwnedFlag(const_cast<GameWorld&>(w), which); }

bool rule::BuyPowerup(GameWorld& w, Powerup which, Prompter& p) {
  const PowerupRow& row = RowOf(which);
  // The cash must exceed the price; exactly the price is not enough.
  if (w.cash <= row.price) {
    p.Inform(Tr("Rules", "You don't have enough money to purchase this powerup."), PromptIcon::Information);
    return false;
  }
  // Applies only with warnings on. Cash 2000, an empty bank and a price of 1500 leave 500, which
  // is refused against a debt of 600 but allowed against 500. The sum is made in 64 bits so that
  // large balances cannot overflow.
  if (ini_Warning == 1 && std::int64_t{w.cash} + w.bankBalance - row.price < w.debt) {
    p.Inform(Tr("Rules", "You can't purchase this item, since you will become bankrupt,\nand loose the game."),
             PromptIcon::Information);
    return false;
  }
  // The last way out: until Yes is answered, neither the flag nor the cash has been touched.
  if (p.Ask(Tr("Rules", row.question), "Tarnwick", PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes) return false;
  // The flag is not looked at: the disabled Buy button keeps an owned
  // powerup from being bought twice.
  OwnedFlag(w, which) = 1;
  w.cash -= row.price;  // cash > price
  // Booked as a negative amount because the money leaves the player; the name passed is the
  // untranslated one.
  if (w.journal) w.journal->ledger.Money(w, LedgerKind::Powerup, w.GameTime(), -row.price, 0, 0, row.name);
  return true;
}

void ShowPowerupInfo(Powerup which, Prompter& p) { p.Inform(Tr("Rules", RowOf(which).explanation), PromptIcon::Information); }

// Buying, selling and the trade hints: the rules behind the Buy and Sell
// buttons, their two quantity dialogs and the description lines under the
// marketplace and inventory panels. The window layer reads its controls,
// calls these and shows what changed; every message box goes through the
// Prompter with an empty caption (the window layer puts the standard one).
#pragma once

#include <string>
#include <string_view>

#include "gameworld.h"

class Prompter;

// The decimal conversion of a quantity or amount box: optional leading white
// space, an optional sign, then the leading digits; no digits gives 0. Only
// the first 1024 characters are looked at. A value beyond the int range gives
// the nearest end of the range (INT_MAX or INT_MIN), as strtol does: the
// callers' checks then treat it like any other number that large or small (a
// quantity above every maximum, an amount above every balance).
int ParseTypedNumber(std::string_view text);

// --- Buying --------------------------------------------------------------

// The most units of marketplace entry m the player may buy now: cash / price,
// then no more than the stock, then no more than the room left of the 15
// units. A price below 1 gives 0, and the result is never below 0.
int PurchasableMaximum(const GameWorld& w, const ItemRecord& m);

// The Buy button, up to the dialog: stores the row in buySelection (-1 when no
// row is selected or the row lies beyond the current marketplace), then shows
// the refusal boxes and the bankruptcy warning. True when the buy dialog is to
// be shown; the caller refreshes the panels afterwards either way.
bool BuyCommand(GameWorld& w, int selectedRow, Prompter& p);

// The purchasable maximum of entry buySelection of the current location
// (0 when that entry does not exist), for the dialog's opening.
int BuyDialogMaximum(const GameWorld& w);
// "INFO : You can buy up to %d items."
std::string BuyDialogInfo(int maximum);

// "Buy!": works the maximum out again from the world as it is now. A quantity
// above it, or below 1 while it is at least 1, is refused with a box and the
// dialog stays open (false). Otherwise the dialog closes (true): with a
// maximum below 1 (the price rose or the stock went while the dialog was
// open, or the entry no longer exists) after the not-enough-money box and
// without buying, else after buying and reporting it. A quantity above a
// maximum of 0 is refused first, so the not-enough-money box comes once the
// box holds 0 or nothing.
bool ConfirmBuy(GameWorld& w, std::string_view quantityText, Prompter& p);

// --- Selling -------------------------------------------------------------

// The Sell button, up to the dialog: stores the row in sellSelection (-1 when
// no row is selected or the row lies beyond the inventory), looks for the
// last marketplace entry of the current location with the same name
// (sellMarketIndex), shows the refusal boxes and the lower-price warning.
// True when the sell dialog is to be shown.
bool SellCommand(GameWorld& w, int selectedRow, Prompter& p);

// The units held in inventory entry sellSelection (0 when it does not exist).
int SellDialogMaximum(const GameWorld& w);
// "INFO : You can sell up to %d items."
std::string SellDialogInfo(int n);

// "Sell!": a quantity of 1 up to the units held is sold (true: the dialog
// closes, no message); anything else is refused with a box (false: it stays
// open). Nothing is sold while sellSelection or sellMarketIndex do not name
// an existing entry.
bool ConfirmSell(GameWorld& w, std::string_view quantityText, Prompter& p);

// --- Trade hints ---------------------------------------------------------

// The two lines under the marketplace lists for line `line` of location `loc`.
struct MarketHint {
  std::string description;  // the entry's description
  std::string chance;       // "Chance of making a profit on this : %d%%"
};

// The description and the chance of profit, 100 at the lowest price and 0 at
// the highest (not clamped for a price outside its range). An item whose
// lowest and highest price are equal shows 100%. A line or location that does
// not exist shows two empty lines.
MarketHint GetMarketHint(const GameWorld& w, int line, int loc);

// The line under the inventory lists for inventory line `line`: the profit
// per unit of selling it here now ("[You can sell for +$%d profit.]", or the
// "-$" form with the magnitude of a loss), the item's description where the
// current marketplace does not trade it, or "Click on an item to select it..."
// when the line does not exist.
std::string GetInventoryHint(const GameWorld& w, int line);

// The rules behind the commands, the economy tick and the game watch as they
// are, without the game record. The public functions of trading.h, bank.h,
// items.h, incident.h, economy.h and watch.h (commands.cpp) record each call
// into the world's record and run these; the replay of a record runs these
// directly, with the same arguments. The documentation is with the public
// functions.
#pragma once

#include <string_view>

#include "economy.h"
#include "gameworld.h"
#include "incident.h"
#include "items.h"
#include "watch.h"

class Clock;
class Prompter;
class Random;

namespace rule {

bool BuyCommand(GameWorld& w, int selectedRow, Prompter& p);
bool ConfirmBuy(GameWorld& w, std::string_view quantityText, Prompter& p);
bool SellCommand(GameWorld& w, int selectedRow, Prompter& p);
bool ConfirmSell(GameWorld& w, std::string_view quantityText, Prompter& p);

bool Deposit(GameWorld& w, std::string_view amountText, Prompter& p);
bool Withdraw(GameWorld& w, std::string_view amountText, Prompter& p);
bool RequestLoan(GameWorld& w, std::string_view amountText, Prompter& p);
bool PayLoan(GameWorld& w, std::string_view amountText, Prompter& p);

bool UseItem(GameWorld& w, int selectedRow, Prompter& p);
bool BuyPowerup(GameWorld& w, Powerup which, Prompter& p);

void EconomyTick(GameWorld& w, int clockMs, Random& random, EconomyMarkers& markers, EconomyView& view);
void RunGameWatch(GameWorld& w, WatchMarkers& m, WatchHost& host, Prompter& p, Clock& clock);

}  // namespace rule

namespace incident::rule {

Encounter Open(const GameWorld& w, Random& r);
ActionResult Run(GameWorld& w, Encounter& e, Random& r, Prompter& p);
ActionResult Fight(GameWorld& w, Encounter& e, Random& r, Prompter& p);
ActionResult Bribe(GameWorld& w, Encounter& e, Random& r, Prompter& p);
ActionResult DropAndRun(GameWorld& w, Encounter& e, Random& r, Prompter& p);
ActionResult Surrender(GameWorld& w, Encounter& e, Random& r, Prompter& p);

}  // namespace incident::rule

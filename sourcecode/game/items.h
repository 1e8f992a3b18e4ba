// Using health items and buying the three powerups: the rules behind the Use
// button and the "Powerups" group of the main window. The window layer reads
// its controls, calls these and shows what changed; every message box goes
// through the Prompter with an empty caption (the window layer puts the
// standard one), except the purchase question, captioned "Tarnwick".
#pragma once

#include "gameworld.h"

class Prompter;

// --- Health items ----------------------------------------------------------

// The Use button with inventory row `selectedRow` selected (-1: none). Stores
// the row in sellSelection (-1 when it names no inventory entry), then uses
// one unit of a health item ("XMax NRG" +2, "X400 Steroids" +5, "Xetonine"
// +20, names compared exactly): the unit goes back to the marketplace entry
// of that name with the fewest units in any location (the first of equal
// ones), health rises to at most 100, an entry used up is removed.
// False after a refusal (no row, not a health item, health already 100),
// which changes nothing else. True when a unit was used: the window then
// refreshes the inventory and the status and selects row `selectedRow` again
// in each of the three inventory lists.
bool UseItem(GameWorld& w, int selectedRow, Prompter& p);

// --- Powerups --------------------------------------------------------------

enum class Powerup { AthleticWear, KevlarSuit, MilitaryWear };

// The powerup's owned flag (0 or 1): its label is enabled and its Buy button
// disabled exactly while this is 1.
int& OwnedFlag(GameWorld& w, Powerup which);
int OwnedFlag(const GameWorld& w, Powerup which);

// A Buy button of the powerups: refused while the cash does not exceed the
// price, or (with ini_Warning 1) when paying it would leave less money than
// debt; otherwise asks, and on Yes sets the owned flag and takes the price
// from cash. True when it was bought. The handler refreshes nothing: the
// game watch shows the new cash and control states at its next run.
bool BuyPowerup(GameWorld& w, Powerup which, Prompter& p);

// A "?" button of the powerups: the explanation in an information box.
void ShowPowerupInfo(Powerup which, Prompter& p);

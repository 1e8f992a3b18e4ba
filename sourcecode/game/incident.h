// The incident encounter: a thug, a police agent, a junkie, a dealer or a mob
// guy stops the player, who must run, fight, bribe, drop the goods and run,
// or surrender. These are the rules behind the incident dialog; the dialog
// binds its five buttons to the actions below and shows the Encounter.
//
// An encounter is opened with Open() when the dialog opens and ends only
// through an action; the close box, Enter and Escape are refused with
// RefuseToClose(). The caller that opened the encounter counts it
// (incidentCount); the actions only count the solved ones (incidentsSolved):
// an escape, a defeated opponent, an opponent who leaves and an accepted
// bribe. A health of 0 or money lost here is left to the game-over checks of
// the main window.
//
// Every box goes through the Prompter: information boxes with the
// information icon, plain boxes without an icon, both with an empty caption
// (the standard one); the two questions carry the captions "Bribe" and
// "Tarnwick".
#pragma once

#include <string>
#include <vector>

#include "gameworld.h"

class Prompter;
class Random;

namespace incident {

// The two health captions and bars, as of the last refresh of the display.
struct HealthDisplay {
  int health = 0;                // player bar (range 0..100)
  int opponentHealth = 0;        // opponent bar (range 0..100)
  std::string healthCaption;     // "Your health (%d/100):"
  std::string opponentCaption;   // "Opponent health (%d/100):"
};

// One encounter, from the opening of the dialog to its end.
struct Encounter {
  int introEntry = 0;            // 0 thug, 1 police agent, 2 junkie, 3 dealer, 4 mob guy
  std::string intro;             // the text above the event list
  int opponentHealth = 100;      // 0..100
  std::vector<std::string> lines;  // the event list, oldest first
  HealthDisplay display;         // what the captions and bars show
  int selectedLine = -1;         // selected line of the event list; -1 none
  bool ended = false;            // an action has ended the encounter
};

// What the dialog does after an action.
struct ActionResult {
  bool close = false;                 // end the dialog (OK result)
  std::vector<std::string> newLines;  // lines this action appended to Encounter::lines
  bool displayRefreshed = false;      // the health display was refreshed: show Encounter::display
};

// Opens an encounter: draws R(5) for the intro text, sets the opponent to 100
// and refreshes the health display from the player's health.
Encounter Open(const GameWorld& w, Random& r);

// The five actions. Each appends its event lines to e.lines (and returns
// them in newLines), keeps e.display and e.selectedLine as the dialog must
// show them, and shows its boxes through p. The Encounter is always up to
// date when a box is shown, so a dialog that wants its list and bars current
// behind a box can show e before passing the box on. An action on an ended
// encounter does nothing and returns close.
//
// Run: R(3) with the Athletic Wear, else R(6); 1 gets away. Caught: a
// standard hit R(5) x crime, then the opponent-leaves roll R(20).
ActionResult Run(GameWorld& w, Encounter& e, Random& r, Prompter& p);
// Fight: damage dealt R(10) x crime / 5 (at least 1), then a fight hit
// R(10) x crime / 5; then the opponent-leaves roll R(20) while both stand.
ActionResult Fight(GameWorld& w, Encounter& e, Random& r, Prompter& p);
// Bribe: the demand R(50) (0 counts as 50) x crime and a hit R(10) x crime / 5
// that ignores the powerups, both drawn before the question "Bribe".
ActionResult Bribe(GameWorld& w, Encounter& e, Random& r, Prompter& p);
// Drop and Run: after the question "Tarnwick", a standard hit only when the
// player carries nothing; every inventory entry goes to the market of the
// world that holds the fewest of it (error TK-002 when none trades it).
ActionResult DropAndRun(GameWorld& w, Encounter& e, Random& r, Prompter& p);
// Surrender: refused with the bankruptcy warning (warnings on, half of cash
// plus bank balance below the debt); otherwise half the cash and the three
// powerups are taken, with a standard hit when less than $200 is left.
ActionResult Surrender(GameWorld& w, Encounter& e, Random& r, Prompter& p);

// The close box, Alt+F4, Enter and Escape: "This is not an option!" in an OK
// box; the encounter goes on unchanged.
void RefuseToClose(Prompter& p);

}  // namespace incident

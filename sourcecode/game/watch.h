// The game watch: what the main window does on every mouse movement over its
// own surface. It keeps the powerup controls and the soundtrack captions
// current, decides whether the game is lost, warns about low health, runs the
// economy tick, starts incidents when their time has come, settles the
// protection fee every half hour of play and refreshes the status and the
// inventory.
#pragma once

#include "gameworld.h"

class Clock;
class Prompter;

// The main window's markers of the watch; none of them is saved with a game.
struct WatchMarkers {
  int lastIncidentBeat = 0;    // play beat at which the last incident ended
  int lastFeeBeat = 0;         // play beat at which the fee was last settled
  int healthWarningArmed = 1;  // 1 while the low-health warning may be given
  int origin = 0;              // GameWorld::originSerial the two beats belong to
};

// What the watch asks of the main window.
class WatchHost {
 public:
  virtual ~WatchHost() = default;
  // Each powerup label enabled exactly when the powerup is owned, each Buy
  // button enabled exactly when it is not.
  virtual void SetPowerupControls() = 0;
  // The playlist's Update(), then the artist and track captions.
  virtual void UpdatePlaylist() = 0;
  // The game of the world is lost: it enters the hall of fame (shown
  // beside the new game dialog that follows). Called before the message, so
  // the world is still the lost game's.
  virtual void RecordLostGame() {}
  // The new game dialog, modal. It reports through the flags of the world
  // (quitRequested) and may replace the world with a new or loaded game.
  virtual void ShowNewGameDialog() = 0;
  // Closes the main window (the program ends when the handler returns).
  virtual void CloseWindow() = 0;
  // Location box, marketplace, news line "-", status texts, inventory.
  virtual void RefreshAll() = 0;
  // The economy tick with the window's own markers.
  virtual void UpdateEconomy() = 0;
  // The incident dialog, modal.
  virtual void ShowIncidentDialog() = 0;
  // The profile information texts and bars.
  virtual void RefreshStatus() = 0;
  // The three inventory lists.
  virtual void RefreshInventory() = 0;
};

// Play beats that must pass (strictly more) before an incident at a location
// of crime rating `crimeRating`: (15 - crimeRating) * 10, which is 150 down
// to 20 for the ratings 0 .. 13.
// Whether the world is a lost game: health gone, debt beyond the money,
// or no money and no goods (the game watch's checks, in its order).
bool HealthLost(const GameWorld& w);
bool Bankrupt(const GameWorld& w);
bool Broke(const GameWorld& w);
inline bool IsLost(const GameWorld& w) { return HealthLost(w) || Bankrupt(w) || Broke(w); }

long long IncidentInterval(int crimeRating);
// The protection fee for rank index 0 .. 3: $500, $400, $300, $200.
int ProtectionFee(int rankIndex);

// One run of the watch. Stops at once, after host.CloseWindow(), when the
// player chose to quit in a new game dialog opened after a lost game; the
// caller passes the mouse movement on to the default handling either way.
// The two beat markers start afresh (0) with every new game or load.
void RunGameWatch(GameWorld& w, WatchMarkers& m, WatchHost& host, Prompter& p, Clock& clock);

// The one game object: the world (locations and their marketplaces), the
// player, the base of the game clock and the flags through which the start-up
// and profile dialogs talk to the main window. Plain data with fixed
// capacities; nothing is allocated per game.
#pragma once

#include <string>

#include "textutil.h"

class Journal;
class GameRecord;

inline constexpr int kMaxLocations = 10;
inline constexpr int kMaxMarketItems = 30;
inline constexpr int kMaxInventory = 200;
inline constexpr int kMaxUnitsCarried = 15;
inline constexpr int kNameSize = 128;         // 127 characters
inline constexpr int kDescriptionSize = 256;  // 255 characters
inline constexpr int kNicknameSize = 256;     // 255 characters

// One goods entry of a marketplace or of the inventory (where `price` is the
// unit price paid).
struct ItemRecord {
  char name[kNameSize];
  int quantity;
  int price;
  int minPrice;
  int maxPrice;
  char description[kDescriptionSize];
};

struct Location {
  int itemCount;
  char name[kNameSize];
  ItemRecord items[kMaxMarketItems];
  int crimeRating;
};

struct Player {
  ItemRecord inventory[kMaxInventory];
  int inventoryCount;
  int cash;
  int bankBalance;
  int debt;
  float depositInterestCarry;
  float loanInterestCarry;
  int unitsCarried;
  char nickname[kNicknameSize];
  int hasAthleticWear;
  int hasKevlarSuit;
  int hasMilitaryWear;
  int tradesWithLoss;
  int tradesWithProfit;
  int itemsSold;
  int incidentCount;
  int incidentsSolved;
  int loadCount;
  int health;
  int buySelection;
  int sellSelection;
  int currentLocation;
  int sellMarketIndex;
  int depositRate;
  int loanRate;
};

// What a save reports back.
struct SaveResult {
  bool ok = true;
  std::string error;  // what went wrong, for the player, when !ok
  // When !ok: the new profile is in place all the same (the disk reported an
  // error after the swap and it could not be undone); otherwise the last
  // saved profile is unchanged.
  bool committed = false;
};

// What a load reports back besides a refusal (which quits the game).
struct LoadResult {
  // What was wrong with the journal files, for the player ("" when
  // nothing): the profile is loaded all the same, with what of the journal
  // could be read.
  std::string journalProblem;
  // The profile was read and its numbers do not fit (its checksum, or a
  // file that is not what the game writes): it was modified. False when it
  // loaded, and when it could not be read at all (a file missing, not
  // readable, or a link, a pipe or a device in its place), which proves
  // nothing about its contents.
  bool modified = false;
};

// What a delete reports back.
struct DeleteResult {
  bool removed = true;  // the profile folder is gone (or was never there)
  // When !removed: what was left and why, for the player.
  std::string message;
};

struct GameWorld : Player {
  int startClock;
  int gameTimeBase;
  int locationCount;
  Location locations[kMaxLocations];
  int newGameStarted;
  int profileDialogShown;
  int quitRequested;
  // Counts new games and loads, so the main window's beat markers can start
  // afresh with every new origin of the game clock. Not saved.
  int originSerial;
  // The originSerial of the game lost last (-1: none): a lost game is
  // neither saved nor deleted, until a new game or a load starts another.
  int lostOrigin = -1;
  // The trader's journal the rules record into; null: nothing is recorded.
  // Not owned, not saved with the profile files of this object.
  Journal* journal;
  // The game record the rules write into (record.h); null: none. Not owned,
  // not saved with the profile files of this object.
  GameRecord* record;

  GameWorld();  // every field 0, every location empty

  // Rebuilds the world from the data folder with the new-game values (and an
  // empty journal, when one is attached).
  // `quitRequested` is 1 afterwards if and only if the data files failed
  // their test.
  void NewGame();
  // Reads profile `nickname`; a modified or damaged profile is refused with a
  // message and `quitRequested` 1. The journal, when one is attached, is
  // read from the profile's journal files (empty when it has none).
  LoadResult LoadProfile(const char* nickname);
  // Writes the world and the player into profile `nickname`. Either the whole
  // new profile is in place afterwards or the old one is left as it was.
  SaveResult SaveProfile(const char* nickname);
  DeleteResult DeleteProfile(const char* nickname);
  int ProfileExists(const char* nickname);
  int CountProfiles();

  // A game is being played that saving would keep: a new game or a loaded
  // profile that was neither refused nor lost.
  bool GameInPlay() const {
    return originSerial > 0 && nickname[0] != '\0' && quitRequested == 0 && lostOrigin != originSerial;
  }

  // Game time in ms: clock - startClock + gameTimeBase (wrapping like the
  // 32-bit clock it comes from).
  int GameTime() const;
  int GameTime(int clockMs) const { return tarnwick::WrapAdd(tarnwick::WrapSub(clockMs, startClock), gameTimeBase); }

  // Books a purchase of n units of marketplace entry m (of the current
  // location); the caller has limited n by money, stock and room.
  void AddPurchase(int n, ItemRecord& m);
  // Books a sale of n units of inventory entry `sellSelection` to marketplace
  // entry `sellMarketIndex` of the current location.
  void RemoveSale(int n);
  // The first entry of location `loc` named exactly `name`, or nullptr.
  ItemRecord* FindMarketItem(const char* name, int loc);
  // Of all marketplace entries of the world named exactly `name`, the one
  // holding the fewest units, if it holds fewer than `below` (the first of
  // equal minima, walking locations and entries in order), or nullptr.
  ItemRecord* FewestInMarkets(const char* name, int below);

  // Removes inventory entry i, moving the later entries down (within the
  // capacity, whatever count a damaged file gave).
  void RemoveInventoryEntry(int i);
};

// A count read from a file, kept within 0 .. capacity, so no loop over it
// can pass the end of its array.
inline int CountWithin(int count, int capacity) { return count < 0 ? 0 : (count > capacity ? capacity : count); }

// Goods are the same when their names are the same, letter case included.
bool SameItemName(const char* a, const char* b);

extern GameWorld g_world;

// Settings (the file "Tarnwick.ini"); every one is 0 until LoadSettings.
// The two that the rules read are the thread's own: the game has one thread
// of rules, and a replay (replay.h) sets them on its thread only, so that
// the ranking server's workers replay side by side.
extern thread_local int ini_SIDP;
extern thread_local int ini_Warning;
extern int ini_AutoSaveProfile;
extern int ini_Volume;
extern int ini_UpdateCheck;

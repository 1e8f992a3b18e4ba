// The world's files: the data folder a new game is built from, and the
// profiles saved games live in (profiles/<nickname>/ with locations.txt,
// player.txt and per location marketplace.txt and details.txt).
//
// The readers work on memory buffers so they can be fed anything; they
// refuse, with a message that says what is wrong, counts beyond the
// capacities, missing lines and numbers, over-long lines, names and
// descriptions holding a zero byte, prices below 1, price bounds the wrong
// way round and location names that are not one plain folder name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gameworld.h"
#include "translate.h"

class CLog;

inline constexpr const char* kDataFolder = "data";
inline constexpr const char* kProfilesFolder = "profiles";
// Inside the profiles folder: where a save is put together before it
// replaces the old profile. Its name can never be a nickname.
inline constexpr const char* kStagingFolder = "profiles/.staging";

inline constexpr const char* kModifiedMessage =
    TK_NOOP("Rules", "Game files have been modified.\nThis is not allowed.\nPlease uninstall the game and reinstall a clean "
                     "copy.\n\nThe game will now quit");

// Readers. On failure `error` says what is wrong (with the line number);
// what was read before the fault stays in the object, with counts that never
// exceed what was filled in. `log` (may be null) gets the reading's log lines.
bool ParseLocationList(std::string_view text, GameWorld& w, std::string& error, CLog* log);
bool ParseMarketplace(std::string_view text, Location& loc, std::string& error, CLog* log);
bool ParseDetails(std::string_view text, Location& loc, std::string& error, CLog* log);
// The player file: fills the saved player fields, `unitsCarried`, the game
// time and the stored checksum.
bool ParsePlayer(std::string_view text, Player& p, int& gameTime, int& storedChecksum, std::string& error);

// Writers: the exact bytes of each file (CR LF line breaks).
std::string FormatLocationList(const GameWorld& w);
std::string FormatMarketplace(const Location& loc);
std::string FormatDetails(const Location& loc);
std::string FormatPlayer(const GameWorld& w, int gameTime, int checksum);

// The integrity checksum over every saved number of the world and the player.
int ProfileChecksum(const GameWorld& w);

// Reads a world folder (the data folder or a profile) into w: locations,
// marketplaces and crime ratings, with the log lines of a new game or a load.
// On failure `error` names the file and what is wrong; `unreadable` (may be
// null) is set when a file could not be read at all: missing, not readable,
// or not opened because it is a link, a pipe, a device or a folder, or a
// folder on the way is missing or a link. It stays as it was when a file
// was read and its contents were found wrong.
bool ReadWorldFolder(const std::string& folder, GameWorld& w, std::string& error, CLog* log,
                     bool* unreadable = nullptr);

// Sets the new-game values of the player (cash, bank, debt, rates, ...).
void SetStartValues(GameWorld& w, int clockMs);

// The profiles the load list shows and CountProfiles counts: sub-folders of
// "profiles" whose names are plain folder names, after finishing or undoing
// any save that was cut short.
std::vector<std::string> ListProfiles();

// Whether a save leaves the last of its work (moving the old profile's
// leftovers into the new one and removing it) to a second thread, once the
// new profile is in place, so the player does not wait while the disk frees
// the old files. Off by default: a save then returns with the folders as
// they stay. Every profile operation first waits for work left that way; a
// process that ends before it is done leaves what the next start finishes.
void SetSaveCleanupInBackground(bool background);
// Waits for the work a save left to the second thread, if any.
void WaitForSaveCleanup();

// The daily challenge: one game day that every player of a date starts from
// the same state. The ranking server chooses the state of each date (from a
// secret of its own and the date, so nobody knows tomorrow's in advance);
// the game starts a new game from it, and its record says so (the
// Challenge event after the Begin, record.h). A challenge game counts with
// the world it has when its game time first reaches the challenge's length:
// what happens afterwards belongs to a normal game.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "gameworld.h"

namespace tarnwick::challenge {

// One game day: 3600 beats of one second.
inline constexpr int kDaySeconds = 3600;

struct Start {
  int date = 0;                // days since 1970-01-01 (UTC)
  std::uint64_t generator = 0; // the generator's state at the game's first moment
  int seconds = kDaySeconds;   // the length of play, 1 .. kDaySeconds

  bool operator==(const Start&) const = default;
};

// "YYYY-MM-DD" of a day number (proleptic Gregorian calendar), and back.
// ParseDate accepts exactly that form, years 1970 .. 9999, real dates only.
std::string DateText(int date);
bool ParseDate(std::string_view text, int& date);
// The day number of a time in seconds since 1970-01-01 00:00 UTC.
int DateOfUnixTime(long long seconds);

// True when the length is one the game and the server accept.
inline bool ValidSeconds(long long seconds) { return seconds >= 1 && seconds <= kDaySeconds; }

// Whether the challenge of a game that began at game time 0 is over at game
// time `gameTimeMs`, and how many whole seconds are left before it is.
inline bool Over(const Start& c, long long gameTimeMs) { return gameTimeMs >= 1000LL * c.seconds; }
inline int SecondsLeft(const Start& c, long long gameTimeMs) {
  const long long left = 1000LL * c.seconds - gameTimeMs;
  return left <= 0 ? 0 : static_cast<int>((left + 999) / 1000);
}

}  // namespace tarnwick::challenge

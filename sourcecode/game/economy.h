// The economy tick: the day display, price drift every ten beats, interest
// for every beat that passed and new bank rates every five beats.
#pragma once

#include <string>
#include <vector>

#include "gameworld.h"
#include "textutil.h"

class Random;

inline constexpr int kBeatsPerDay = 3600;

// The main window's markers of the tick; neither is saved with a game.
struct EconomyMarkers {
  int gameLocked = 0;  // while 1 the tick does nothing
  int lastBeat = 0;    // play beat seen by the previous tick
  int origin = 0;      // GameWorld::originSerial that lastBeat belongs to
  // The interest of one beat, kept while rate times amount stays the same
  // (a product of 0 gives 0).
  struct Interest {
    long long product = 0;
    float perBeat = 0.0f;
  };
  Interest deposit, loan;
};

// What the window shows after a tick. Reused from tick to tick, so a tick
// inside an already handled beat allocates nothing.
struct EconomyView {
  char dayText[48] = "";           // "Day %d @%d beats"; empty after a locked tick
  std::vector<std::string> news;   // texts for the news line, in order (the last one stays)
  bool pricesMoved = false;        // the marketplace lists need a refill
  int shownSecond = 0;             // game second that dayText shows
  // Off, the tick leaves dayText and news alone (a replay shows nothing).
  bool shown = true;
};

// Day number and beat of the day of a game time in ms.
int DayOfGameTime(int gameTimeMs);
int BeatOfGameTime(int gameTimeMs);
// The play beat: seconds since the current origin (startClock), modulo 3600.
inline int PlayBeat(const GameWorld& w, int clockMs) {
  return (tarnwick::WrapSub(clockMs, w.startClock) / 1000) % kBeatsPerDay;
}
// Beats from `from` forward to `to` across the end of the hour, in 0 .. 3599.
inline int BeatsBetween(int from, int to) {
  const int d = (to - from) % kBeatsPerDay;
  return d < 0 ? d + kBeatsPerDay : d;
}

// One tick at clock reading `clockMs`. Logs as the tick runs.
void EconomyTick(GameWorld& w, int clockMs, Random& random, EconomyMarkers& markers, EconomyView& view);

/*
 * Runs one economy tick: it refreshes the day text when the game second changes, then hands over
 * to economy_beat::Beat only when the beat differs from the last one handled, so repeated calls
 * within a beat do not book it twice.
 */
#include "economy.h"

#include <cstdio>

#include "economybeat.h"
#include "log.h"
#include "rules.h"
#include "services.h"
#include "textutil.h"
#include "translate.h"

using tarnwick::Tr;
using tarnwick::TrFormat;

static CLog g_log;

int DayOfGameTime(int gameTimeMs) { return gameTimeMs / 3600000; }
int BeatOfGameTime(int gameTimeMs) { return (gameTimeMs / 1000) % kBeatsPerDay; }

namespace {

// Writes "Day %d @%d beats" without the cost of a general formatter.
void FormatDay(char* out, int day, int beat) {
  std::snprintf(out, 48, TrFormat("Formats", "Day %d @%d beats"), day, beat);
}

}  // namespace

void economy_beat::MoveWholeDollars(float& carry, int& target, const char* logLine) {
  // A carry of 3.5 moves 3 and leaves 0.5; exactly 1.0 stays.
  while (carry > 1.0f) {
    float next = carry - 1.0f;
    // Large floats cannot drop by 1: 33554432 - 1 rounds back to 33554432 and the loop would never
    // end, so the rest moves in one step.
    if (next == carry) {
      target = tarnwick::SatAdd(target, tarnwick::TruncToInt(static_cast<double>(carry) - 1.0));
      carry = 1.0f;
      break;
    }
    carry = next;
    target = tarnwick::SatAdd(target, 1);
    if (logLine) g_log.Write("%s", logLine);
  }
}

void rule::EconomyTick(GameWorld& w, int clockMs, Random& random, EconomyMarkers& markers, EconomyView& view) {
  view.news.clear();
  view.pricesMoved = false;

  if (markers.gameLocked == 1) {
    g_log.Write("\nGame is locked...");
    // Emptying the text makes the first shown tick after unlocking format it again, even within
    // the same second.
    view.dayText[0] = '\0';
    return;
  }
  economy_beat::FollowOrigin(w, markers);

  const int gameTime = w.GameTime(clockMs);
  const int second = gameTime / 1000;
  if (view.shown && (second != view.shownSecond || view.dayText[0] == '\0')) {
    FormatDay(view.dayText, DayOfGameTime(gameTime), BeatOfGameTime(gameTime));
    view.shownSecond = second;
  }

  const int s = PlayBeat(w, clockMs);
  if (s == markers.lastBeat) return;
  economy_beat::Beat<false>(w, s, gameTime, random, markers, &view, &g_log);
}

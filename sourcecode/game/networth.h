// The net worth of a game over its game time, as the ranking's player page
// draws it: sampled while the rules run (a replay takes it, replay.h), kept
// to a bounded number of evenly spaced points, and written as compact text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "gameworld.h"

struct NetWorthPoint {
  int seconds = 0;          // game time in seconds (a day is 3600)
  long long netWorth = 0;   // cash + bank balance - debt

  bool operator==(const NetWorthPoint&) const = default;
};

// Cash plus bank balance minus debt.
inline long long NetWorth(const GameWorld& w) { return static_cast<long long>(w.cash) + w.bankBalance - w.debt; }

// Keeps at most kMaxPoints points, at least `spacing` seconds apart: when it
// is full, every second point goes and the spacing doubles, so a game of any
// length costs the same memory and the points stay evenly spread.
class NetWorthCurve {
 public:
  static constexpr std::size_t kMaxPoints = 256;
  static constexpr int kFirstSpacing = 60;  // a game minute

  // A sample at game time `seconds` (not earlier than the last one); taken
  // when it lies a spacing past the last point kept.
  void Sample(int seconds, long long netWorth) {
    if (seconds < next_ && !points_.empty()) return;  // most samples (a replay offers one a beat)
    Keep(seconds, netWorth);
  }
  // The last point, always kept (the end of the game).
  void Finish(int seconds, long long netWorth);
  const std::vector<NetWorthPoint>& Points() const { return points_; }

 private:
  void Keep(int seconds, long long netWorth);
  void Thin();
  std::vector<NetWorthPoint> points_;
  int spacing_ = kFirstSpacing;
  int next_ = 0;
};

// "seconds,worth;seconds,worth;..." and back. Parsing refuses (false) text
// that is not that shape, more than `maxPoints` points, or times that go back.
std::string FormatNetWorthCurve(const std::vector<NetWorthPoint>& points);
bool ParseNetWorthCurve(std::string_view text, std::vector<NetWorthPoint>& points,
                        std::size_t maxPoints = NetWorthCurve::kMaxPoints);

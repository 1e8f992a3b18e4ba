// The player's standing: score, rank and how close the debt is to bankruptcy.
#pragma once

#include "gameworld.h"

inline constexpr int kRankCount = 5;

int GetScore(const Player& p);
// Rank index 0 .. 4; shown to the player as index + 1.
int GetRank(const Player& p);
// "punk dealer", "pro dealer", "street boss", "area boss", "lord".
const char* RankName(int rankIndex);
// debt * 100 / (cash + bank), or 100 when there is no money at all.
int BankruptcyPercent(const Player& p);

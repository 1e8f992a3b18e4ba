// The rules of one beat of the economy, shared by the two ticks that run
// them: rule::EconomyTick, the window's, and QuietTick, the tick of a
// replayed second with nothing shown or logged, which a replay has inline
// because it runs it for every second of a game.
#pragma once

#include <cstdint>

#include "economy.h"
#include "gameworld.h"
#include "journal.h"
#include "log.h"
#include "textutil.h"
#include "translate.h"

namespace economy_beat {

// Moves whole dollars out of an interest carry while it exceeds 1.0, one
// dollar at a time, each logged with `logLine` unless it is null. A carry so
// large that subtracting 1 no longer changes it (far beyond any real game) is
// moved in one step.
void MoveWholeDollars(float& carry, int& target, const char* logLine);

// Most beats move no whole dollar: the test is made here, the loop apart.
inline void TransferCarry(float& carry, int& target, const char* logLine) {
  if (carry > 1.0f) MoveWholeDollars(carry, target, logLine);
}

// The interest of `beats` beats on `amount` at `rate` percent a game day.
// The interest of one beat is kept with the rate and amount it was worked
// out for: the two divisions cost more than the rest of a quiet tick, and
// rate and amount stay the same for most beats.
inline float TickInterest(int rate, int amount, int beats, EconomyMarkers::Interest& kept) {
  const long long product = static_cast<long long>(rate) * amount;
  if (product != kept.product) {
    kept.product = product;
    kept.perBeat = static_cast<float>(static_cast<double>(product) / 100.0 / 3600.0);
  }
  return static_cast<float>(static_cast<double>(beats) * static_cast<double>(kept.perBeat));
}

// The beat `s` that no tick has handled yet, at game time `gameTime`: prices
// every ten beats, the interest of the beats since the last one, bank rates
// every five. Quiet, it logs nothing and has no view (a replay's beats);
// otherwise it logs to `log` while the log is not muted.
template <bool kQuiet, typename RandomT>
void Beat(GameWorld& w, int s, int gameTime, RandomT& random, EconomyMarkers& markers, EconomyView* view,
          CLog* log) {
  using tarnwick::TrFormat;
  const bool logging = !kQuiet && !tarnwick::logfile::Muted();
  const bool shown = !kQuiet && view->shown;

  if (s % 10 == 0) {
    if (logging) log->Write("\nUpdating prices ...");
    for (int i = 0; i < w.locationCount; ++i) {
      Location& loc = w.locations[i];
      const int count = CountWithin(loc.itemCount, kMaxMarketItems);
      int moves[kMaxMarketItems];
      random.Draw(10, moves, count);
      for (int j = 0; j < count; ++j) {
        ItemRecord& item = loc.items[j];
        // Clamped without branches: whether a price touches its bounds is
        // chance, which no branch predictor guesses.
        int price = tarnwick::SatAdd(item.price, moves[j] - 5);
        const bool dropped = price < item.minPrice;
        price = dropped ? item.minPrice : price;
        const bool raised = price > item.maxPrice;
        price = raised ? item.maxPrice : price;
        item.price = price;
        if (shown) {
          if (dropped)
            view->news.push_back(tarnwick::Format(
                TrFormat("Formats", "[%s] Prices for %s's dropped to a minimum."), loc.name, item.name));
          if (raised)
            view->news.push_back(tarnwick::Format(
                TrFormat("Formats", "[%s] Prices for %s's have raised to a maximum."), loc.name, item.name));
        }
      }
    }
    if (logging) log->Write("done.");
    if (!kQuiet) view->pricesMoved = true;
    // The journal: the new prices seen where the player is, and the net worth.
    if (w.journal) w.journal->PriceBeat(w, gameTime);
  }

  const int d = BeatsBetween(markers.lastBeat, s);
  const float deposit = TickInterest(w.depositRate, w.bankBalance, d, markers.deposit);
  w.depositInterestCarry += deposit;
  if (logging) log->Write("\nDeposit interest rate : %3.4f[%d]", static_cast<double>(deposit), d);
  const int balanceBefore = w.bankBalance;  // for the journal
  TransferCarry(w.depositInterestCarry, w.bankBalance, logging ? "\nTransfering account interest (1) ..." : nullptr);
  if (w.journal)
    w.journal->ledger.AddInterest(LedgerKind::Interest, gameTime, std::int64_t{w.bankBalance} - balanceBefore);

  const float loan = TickInterest(w.loanRate, w.debt, d, markers.loan);
  w.loanInterestCarry += loan;
  if (logging) log->Write("\nLoan interest rate : %3.4f[%d]", static_cast<double>(loan), d);
  const int debtBefore = w.debt;  // for the journal
  TransferCarry(w.loanInterestCarry, w.debt, logging ? "\nTransfering debt interest (1) ..." : nullptr);
  if (w.journal)
    w.journal->ledger.AddInterest(LedgerKind::LoanInterest, gameTime, std::int64_t{w.debt} - debtBefore);

  if (s % 5 == 0) {
    w.depositRate = tarnwick::SatAdd(w.depositRate, random.R(4) - 2);
    if (w.depositRate < 1) w.depositRate = 1;
    w.loanRate = tarnwick::SatAdd(w.depositRate, 3);
    if (shown)
      view->news.push_back(tarnwick::Format(
          TrFormat("Formats", "Bank interest rates for deposits and loans changed to : %d%% / %d%%"), w.depositRate,
          w.loanRate));
  }

  markers.lastBeat = s;
}

// A new game or a load starts the play beat at 0: its first interest
// counts from there, not from the previous game's marker.
inline void FollowOrigin(const GameWorld& w, EconomyMarkers& markers) {
  if (markers.origin != w.originSerial) {
    markers.origin = w.originSerial;
    markers.lastBeat = 0;
  }
}

// The economy tick at `clockMs` with nothing shown and nothing logged.
template <typename RandomT>
inline void QuietTick(GameWorld& w, int clockMs, RandomT& random, EconomyMarkers& markers) {
  if (markers.gameLocked == 1) return;
  FollowOrigin(w, markers);
  const int s = PlayBeat(w, clockMs);
  if (s == markers.lastBeat) return;
  Beat<true>(w, s, w.GameTime(clockMs), random, markers, nullptr, nullptr);
}

}  // namespace economy_beat

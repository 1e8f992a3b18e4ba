#include "watch.h"

#include <algorithm>

#include "economy.h"
#include "journal.h"
#include "log.h"
#include "rules.h"
#include "services.h"
#include "standing.h"
#include "textutil.h"
#include "translate.h"

using tarnwick::Tr;
using tarnwick::TrFormat;

static CLog g_log;

namespace {

constexpr int kFeeBeats = 1800;  // half an hour of play
constexpr int kLordRank = 4;
constexpr int kLordIncome = 500;

const char* const kHealthLost = TK_NOOP("Rules", "Your health has dropped to 0, and you have lost the game.");
const char* const kBankrupt =
    TK_NOOP("Rules", "Your debt is bigger then your total money amount.\nYou are bankrupt and you have lost the game.");
const char* const kBroke = TK_NOOP("Rules", "You are completely BROKE, and you have lost the game.");
const char* const kLowHealth =
    TK_NOOP("Rules", "Warning :\nYour health is low.\n\nYou can [USE] X400 Steroids, XMAX NRG drinks or Xetonine\nto boost "
                     "your health. ");

long long TotalMoney(const GameWorld& w) { return static_cast<long long>(w.cash) + w.bankBalance; }

// The current location, or nullptr when currentLocation lies outside the world.
const Location* CurrentLocation(const GameWorld& w) {
  const int count = std::clamp(w.locationCount, 0, kMaxLocations);
  if (w.currentLocation < 0 || w.currentLocation >= count) return nullptr;
  return &w.locations[w.currentLocation];
}

// A lost game: its entry into the hall of fame, its message, then the new game dialog, which cannot be
// cancelled. False when the player chose to quit (the window is closed).
bool GameLost(GameWorld& w, WatchHost& host, Prompter& p, const char* message) {
  w.lostOrigin = w.originSerial;
  host.RecordLostGame();
  p.Inform(Tr("Rules", message), PromptIcon::Information);
  w.profileDialogShown = 0;
  w.quitRequested = 0;
  host.ShowNewGameDialog();
  if (w.quitRequested == 1) {
    host.CloseWindow();
    return false;
  }
  host.RefreshAll();
  return true;
}

}  // namespace

bool HealthLost(const GameWorld& w) { return w.health < 1; }
bool Bankrupt(const GameWorld& w) { return w.debt > TotalMoney(w); }
bool Broke(const GameWorld& w) { return TotalMoney(w) == 0 && w.inventoryCount == 0; }

long long IncidentInterval(int crimeRating) { return (15 - static_cast<long long>(crimeRating)) * 10; }

int ProtectionFee(int rankIndex) { return (5 - rankIndex) * 100; }

void rule::RunGameWatch(GameWorld& w, WatchMarkers& m, WatchHost& host, Prompter& p, Clock& clock) {
  host.SetPowerupControls();
  host.UpdatePlaylist();

  // Each check looks at the world as it is now: a game started by an earlier
  // check is the one the later checks test.
  if (HealthLost(w) && !GameLost(w, host, p, kHealthLost)) return;
  if (Bankrupt(w) && !GameLost(w, host, p, kBankrupt)) return;
  if (Broke(w) && !GameLost(w, host, p, kBroke)) return;

  if (m.healthWarningArmed == 1 && w.health < 30) {
    if (ini_Warning == 1) p.Inform(Tr("Rules", kLowHealth), PromptIcon::None);
    m.healthWarningArmed = 0;
  }
  if (w.health > 30) m.healthWarningArmed = 1;

  host.UpdateEconomy();

  // The play beat restarts at 0 with a new game or a load (also one started
  // above); the markers start afresh with it.
  if (m.origin != w.originSerial) {
    m.origin = w.originSerial;
    m.lastIncidentBeat = 0;
    m.lastFeeBeat = 0;
  }

  // The clock is read once before the incident and once after it; the fee
  // uses the reading of its beat (the game record keeps these readings).
  int now = clock.NowMs();
  int s = PlayBeat(w, now);
  if (const Location* here = CurrentLocation(w);
      here != nullptr && BeatsBetween(m.lastIncidentBeat, s) > IncidentInterval(here->crimeRating)) {
    host.ShowIncidentDialog();
    host.RefreshStatus();
    host.RefreshInventory();
    w.incidentCount = tarnwick::SatAdd(w.incidentCount, 1);
    now = clock.NowMs();
    s = PlayBeat(w, now);
    m.lastIncidentBeat = s;
    const Location* after = CurrentLocation(w);
    g_log.Write("\n[INCIDENT] : last/current/crimeRating : (%d/%d/%d)", m.lastIncidentBeat, s,
                after != nullptr ? after->crimeRating : 0);
  }

  if (BeatsBetween(m.lastFeeBeat, s) > kFeeBeats) {
    const int rank = GetRank(w);
    if (rank >= kLordRank) {
      const int before = w.cash;  // for the journal
      w.cash = tarnwick::SatAdd(w.cash, kLordIncome);
      if (w.journal)
        w.journal->ledger.Money(w, LedgerKind::Fee, w.GameTime(now), std::int64_t{w.cash} - before, 0, 0);
      m.lastFeeBeat = s;
      p.Inform(Tr("Rules", "You have collected $500, protection fee."), PromptIcon::Information);
    } else {
      const int fee = ProtectionFee(std::max(rank, 0));
      p.Inform(tarnwick::Format(TrFormat("Formats", "$%d protection fee has been deducted from your account."), fee),
               PromptIcon::Information);
      m.lastFeeBeat = s;
      const int before = w.cash;  // for the journal
      w.cash = std::max(tarnwick::SatAdd(w.cash, -fee), 0);
      if (w.journal)
        w.journal->ledger.Money(w, LedgerKind::Fee, w.GameTime(now), std::int64_t{w.cash} - before, 0, 0);
      g_log.Write("\nProtection fee paid.");
    }
  }

  host.RefreshStatus();
  host.RefreshInventory();
}

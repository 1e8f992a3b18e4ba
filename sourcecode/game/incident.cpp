/*
 * Plays out the incident encounter, one player action at a time. Open builds an Encounter, and
 * each action then wraps the caller's world and encounter in a Turn, which draws the random
 * numbers, adds event lines, applies damage and collects the ActionResult the dialog acts on. An
 * encounter ends only when an action sets its ended flag; from then on every action returns at
 * once with close set. State changes go straight into the GameWorld, and money or goods lost are
 * also booked in the journal when one is attached.
 */
#include "incident.h"

#include <cstdint>
#include <cstring>

#include "buildconfig.h"
#include "journal.h"
#include "log.h"
#include "rules.h"
#include "services.h"
#include "textutil.h"
#include "translate.h"

using tarnwick::Tr;
using tarnwick::TrFormat;

static CLog g_log;

namespace incident {

namespace {

using tarnwick::ClampToInt;
using tarnwick::Format;
using tarnwick::Tr;
using tarnwick::TrFormat;

// Indexed by Encounter::introEntry, so the order is part of the rules. The texts are kept
// untranslated and go through Tr where they are shown.
constexpr const char* kIntros[5] = {
    TK_NOOP("Rules", "A thug approaches you..."),
    TK_NOOP("Rules", "A police agent has stopped you..."),
    TK_NOOP("Rules", "A junkie stops you..."),
    TK_NOOP("Rules", "A dealer is approaching you..."),
    TK_NOOP("Rules", "A mob guy stopped you..."),
};

constexpr const char* kDeath = TK_NOOP("Rules", "You were seriously injured and lost your life.");
constexpr const char* kLeaves = TK_NOOP("Rules", "Your opponent decided to leave...");
constexpr const char* kDefeated = TK_NOOP("Rules", "You have defeated your opponent!");
constexpr const char* kEnded = TK_NOOP("Rules", "The incident has ended.");

// The search of Drop and Run starts from this stock and market number; an
// entry is taken only below the best stock so far.
constexpr int kNoMarket = 99999;

// Copies the two health values into the display, which otherwise keeps its old figures: a change
// to health shows only after a call here. With no lines yet the selection becomes 0 - 1 = -1,
// meaning none.
void RefreshDisplay(const GameWorld& w, Encounter& e) {
  e.display.health = w.health;
  e.display.opponentHealth = e.opponentHealth;
  e.display.healthCaption = Format(TrFormat("Formats", "Your health (%d/100):"), w.health);
  e.display.opponentCaption = Format(TrFormat("Formats", "Opponent health (%d/100):"), e.opponentHealth);
  e.selectedLine = static_cast<int>(e.lines.size()) - 1;
}

// One action on an open encounter: the lines it adds, the refreshes, the
// end, and the damage rules, all on the crime rating of the current location.
struct Turn {
  // The world and the encounter are the caller's own, so changes take effect at once; only result
  // belongs to the Turn and has to be returned by the action.
  GameWorld& w;
  Encounter& e;
  Random& r;
  Prompter& p;
  ActionResult result;

  void Line(const std::string& text) {
    e.lines.push_back(text);
    result.newLines.push_back(text);
  }
  void Refresh() {
    RefreshDisplay(w, e);
    result.displayRefreshed = true;
  }
  void SelectLast() { e.selectedLine = static_cast<int>(e.lines.size()) - 1; }
  // Only sets flags; the calling action runs on, so later steps must test e.ended themselves.
  // Calling it twice does no harm.
  void End() {
    e.ended = true;
    result.close = true;
  }
  void Solved() { w.incidentsSolved = tarnwick::SatAdd(w.incidentsSolved, 1); }
  void Inform(const std::string& text) { p.Inform(text, PromptIcon::Information); }
  void Plain(const std::string& text) { p.Inform(text, PromptIcon::None); }

  // The 64-bit result makes the callers multiply in 64 bits and clamp afterwards. A location
  // outside the world's list counts as crime 0, which leaves a protected hit at its minimum of 1.
  std::int64_t Crime() const {
    const int loc = w.currentLocation;
    if (loc < 0 || loc >= CountWithin(w.locationCount, kMaxLocations)) return 0;
    return w.locations[loc].crimeRating;
  }

  // The Kevlar halving, then the Military Wear point, then the minimum of 1.
  int Protected(std::int64_t h) const {
    // The order matters for the result: a raw 7 with both powerups is halved to 3, then reduced to
    // 2, while subtracting first would give 3. A raw 0 still ends as 1.
    if (w.hasKevlarSuit == 1) h /= 2;
    if (w.hasMilitaryWear == 1) h -= 1;
    if (h < 1) h = 1;
    return ClampToInt(h);
  }
  // R(5) x crime, protected.
  int StandardHit() { return Protected(r.R(5) * Crime()); }
  // R(10) x crime / 5, as it stands (the damage dealt and the bribe's hit).
  int FifthOfTen() { return ClampToInt(r.R(10) * Crime() / 5); }
  // R(10) x crime / 5, protected.
  int FightHit() { return Protected(r.R(10) * Crime() / 5); }

  void HitLine(int h) { Line(Format(TrFormat("Formats", "You are hit and loose %d%% health"), h)); }
  // Health stops at 0: 3 left and a hit of 5 leaves 0, not -2. Fight relies on this when it tests
  // for exactly 0.
  void ApplyHit(int h) {
    const std::int64_t left = std::int64_t{w.health} - h;
    w.health = left < 0 ? 0 : ClampToInt(left);
  }

  // Once both still stand after a Run or a Fight: R(20) = 1 sends the opponent away.
  void OpponentLeavesRoll() {
    if (r.R(20) == 1 && e.opponentHealth != 0) {
      Line(Tr("Rules", kLeaves));
      Inform(Tr("Rules", kLeaves));
      Solved();
      End();
    }
  }
};

// Draws nothing and adds no lines, so an action repeated on a closed encounter cannot hurt or
// charge the player again.
ActionResult AlreadyEnded() {
  ActionResult done;
  done.close = true;
  return done;
}

}  // namespace

Encounter rule::Open(const GameWorld& w, Random& r) {
  Encounter e;
  e.introEntry = r.R(5);
  e.intro = Tr("Rules", kIntros[e.introEntry]);
  // Must be set before RefreshDisplay, which copies it into the caption and bar.
  e.opponentHealth = 100;
  RefreshDisplay(w, e);
  return e;
}

ActionResult rule::Run(GameWorld& w, Encounter& e, Random& r, Prompter& p) {
  if (e.ended) return AlreadyEnded();
  Turn t{w, e, r, p, {}};
  const int roll = w.hasAthleticWear == 1 ? r.R(3) : r.R(6);
  if (roll == 1) {
    t.Line(Tr("Rules", "You choose to run. You get away"));
    t.Inform(Tr("Rules", "You ran away succesfully!"));
    t.Solved();
    t.End();
  } else {
    const int h = t.StandardHit();
    t.Line(Tr("Rules", "You choose to run. You didn't get away"));
    t.HitLine(h);
    t.ApplyHit(h);
    t.Refresh();
    if (w.health < 1) {
      t.Inform(Tr("Rules", kDeath));
      t.End();
    }
  }
  // Skipped after an escape or a death, since both have already ended the encounter.
  if (!e.ended) t.OpponentLeavesRoll();
  // Selects lines added since the last refresh, such as the escape or the opponent leaving.
  t.SelectLast();
  return t.result;
}

ActionResult rule::Fight(GameWorld& w, Encounter& e, Random& r, Prompter& p) {
  if (e.ended) return AlreadyEnded();
  Turn t{w, e, r, p, {}};
  int d = t.FifthOfTen();
  // Each exchange costs the opponent at least 1, so a fight cannot go on without progress, even at
  // crime 0.
  if (d == 0) d = 1;
  const int h = t.FightHit();
  t.Line(Format(TrFormat("Formats", "You hit your opponent and he looses %d%% health"), d));
  t.HitLine(h);
  const std::int64_t opponentLeft = std::int64_t{e.opponentHealth} - d;
  e.opponentHealth = opponentLeft < 0 ? 0 : ClampToInt(opponentLeft);
  t.ApplyHit(h);
  t.Refresh();
  if (e.opponentHealth == 0) {
    t.Line(Tr("Rules", kDefeated));
    t.Solved();
    // Refreshed again so that the line just added is the selected one while the box is open.
    t.Refresh();
    t.Inform(Tr("Rules", kDefeated));
    t.End();
  }
  // Not an else: one exchange can bring both to 0. The win is then counted as solved and the death
  // is announced as well.
  if (w.health == 0) {
    t.Inform(Tr("Rules", kDeath));
    t.End();
  }
  if (!e.ended) t.OpponentLeavesRoll();
  t.SelectLast();
  return t.result;
}

ActionResult rule::Bribe(GameWorld& w, Encounter& e, Random& r, Prompter& p) {
  if (e.ended) return AlreadyEnded();
  Turn t{w, e, r, p, {}};
  int k = r.R(50);
  if (k == 0) k = 50;
  // For example, k = 20 at crime 3 demands $60.
  const int demand = ClampToInt(k * t.Crime());
  const int h = t.FifthOfTen();  // no powerups, no minimum
  const PromptAnswer answer =
      p.Ask(Format(TrFormat("Formats", "Your are required $%d bribe.\nDo you want to offer this bribe amount?"), demand), Tr("Rules", "Bribe"),
            PromptIcon::Question, PromptButtons::YesNo);
  // Refusing costs the hit but leaves the encounter open, and no roll is made for the opponent to
  // leave.
  if (answer != PromptAnswer::Yes) {
    t.Line(Tr("Rules", "This was not the right answer."));
    t.HitLine(h);
    t.ApplyHit(h);
    t.Refresh();
    return t.result;
  }
  const std::int64_t left = std::int64_t{w.cash} - demand;
  if (w.journal) {  // what the bribe takes: the demand, or all the cash there is
    // With $50 against a demand of $60, left is -10 and the $50 is booked, matching the cash set
    // to 0 below.
    const std::int64_t taken = left >= 0 ? demand : w.cash;
    w.journal->ledger.Money(w, LedgerKind::Bribe, w.GameTime(), -taken, 0, 0);
  }
  // Cash equal to the demand is enough. Too little cash costs all of it plus the hit, and that
  // ending is not counted as solved.
  if (left >= 0) {
    w.cash = ClampToInt(left);
    t.Line(Tr("Rules", "Your bribe has been accepted."));
    t.Plain(Tr("Rules", kEnded));
    t.End();
    t.Solved();
  } else {
    w.cash = 0;
    t.Line(Tr("Rules", "You don't have enough money."));
    t.Line(Tr("Rules", "Your opponent has taken whatever you got."));
    t.HitLine(h);
    t.ApplyHit(h);
    t.Refresh();
    t.Plain(Tr("Rules", kEnded));
    t.End();
  }
  return t.result;
}

ActionResult rule::Surrender(GameWorld& w, Encounter& e, Random& r, Prompter& p) {
  if (e.ended) return AlreadyEnded();
  Turn t{w, e, r, p, {}};
  const std::int64_t half = (std::int64_t{w.cash} + w.bankBalance) / 2;
  // With $300 cash, $100 in the bank and a debt of $250, half is 200 and the player is only
  // warned: nothing is taken and the encounter stays open.
  if (half < w.debt && ini_Warning == 1) {
    t.Inform(Tr("Rules", "If you surrender, you will become bankrupt\nand loose the game."));
    return t.result;
  }
  t.Line(Tr("Rules", "You have decided to surrender."));
  t.Line(Tr("Rules", "Your opponent takes half your cash."));
  t.Line(Tr("Rules", "Your opponent takes your powerups."));
  // Booked from the cash before it is halved. For $501 this is 501 - 250 = 251, exactly what the
  // division below removes.
  if (w.journal) w.journal->ledger.Money(w, LedgerKind::Surrender, w.GameTime(), -(w.cash - w.cash / 2), 0, 0);
  w.cash /= 2;
  // Tests what is left after halving: $399 leaves 199 and brings the hit, $400 leaves 200 and does
  // not.
  if (w.cash < 200) {
    const int h = t.StandardHit();
    t.Line(Tr("Rules", "Your opponent : I would have expected at least $200."));
    t.HitLine(h);
    t.ApplyHit(h);
  }
  // Cleared only after the hit, so the suits still soften it.
  w.hasAthleticWear = 0;
  w.hasKevlarSuit = 0;
  w.hasMilitaryWear = 0;
  t.Plain(Tr("Rules", "You have choosen to surender.\nThe incident has ended."));
  t.End();
  return t.result;
}

ActionResult rule::DropAndRun(GameWorld& w, Encounter& e, Random& r, Prompter& p) {
  if (e.ended) return AlreadyEnded();
  Turn t{w, e, r, p, {}};
  // Any answer but Yes changes nothing, and the encounter goes on.
  if (p.Ask(Tr("Rules", "Drop all your items and run?"), "Tarnwick", PromptIcon::Question, PromptButtons::YesNo) !=
      PromptAnswer::Yes) {
    return t.result;
  }
  if (w.unitsCarried == 0) {
    const int h = t.StandardHit();
    t.HitLine(h);
    t.ApplyHit(h);
  }
  t.Line(Tr("Rules", "You drop all you items and get away."));
  t.Plain(Tr("Rules", kEnded));
  g_log.Write("\nDropping %d items", w.inventoryCount);
  if (w.journal) w.journal->ledger.DropAll(w, w.GameTime());  // before the goods go
  // Bounds the loop to the inventory array, whatever the stored count says.
  const int entries = CountWithin(w.inventoryCount, kMaxInventory);
  for (int i = 0; i < entries; ++i) {
    ItemRecord& dropped = w.inventory[i];
    // The pointer leads into the world's own market entry, so adding to it restocks that market.
    if (ItemRecord* market = w.FewestInMarkets(dropped.name, kNoMarket)) {
      market->quantity = tarnwick::SatAdd(market->quantity, dropped.quantity);
    } else {
      // The player is told, but the loop goes on and these goods are still lost: their quantity is
      // zeroed below like the others.
      t.Plain(std::string(Tr("Rules", "Error No : TK-002 occured.\nPlease report it to : ")) + tarnwick::build::supportAddress);
      g_log.Write("\n[ERROR : TK-002] mi == 99999");
      // No market entry was found: the entry number is the search's start value too.
      g_log.Write("\n[DROPANDRUN-TK-002] : %.*s, dropped to market %d, item %d", kNameSize - 1, dropped.name,
                  kNoMarket, kNoMarket);
    }
    dropped.quantity = 0;
  }
  // The counts are reset last because the journal and the loop above still need the entries.
  w.inventoryCount = 0;
  w.unitsCarried = 0;
  t.End();
  return t.result;
}

// Takes no encounter, so it cannot change one.
void RefuseToClose(Prompter& p) { p.Inform(Tr("Rules", "This is not an option!"), PromptIcon::None); }

}  // namespace incident

// The trader's journal: the ledger's arithmetic as the rules book it, the
// price memory as the economy tick fills it, and the three CSV files.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "bank.h"
#include "economy.h"
#include "gameworld.h"
#include "halloffame.h"
#include "incident.h"
#include "items.h"
#include "journal.h"
#include "support.h"
#include "textutil.h"
#include "trading.h"
#include "watch.h"
#include "worldfiles.h"

namespace {

using testing_support::ManualClock;
using testing_support::RecordingPrompter;
using testing_support::ScriptedRandom;

ItemRecord Item(const char* name, int quantity, int price) {
  ItemRecord r{};
  tarnwick::CopyText(r.name, name);
  tarnwick::CopyText(r.description, std::string(name) + ", no questions asked");
  r.quantity = quantity;
  r.price = price;
  r.minPrice = 1;
  r.maxPrice = 1000;
  return r;
}

// Three places: the docks (Rope, Tar, Xetonine), the market (Rope, Silk) and
// the heights (Rope, Silk). Start values of a new game; the player is in the
// docks; the clock stands at 0 with game time 0.
class JournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedSidp = ini_SIDP;
    savedWarning = ini_Warning;
    MakeWorld();
  }
  void MakeWorld() {
    ini_Warning = 0;
    ini_SIDP = 0;
    w = std::make_unique<GameWorld>();
    w->locationCount = 3;
    Place(0, "Saltmarsh Docks", {Item("Rope", 50, 100), Item("Tar", 40, 20), Item("Xetonine", 10, 60)});
    Place(1, "Fishmarket Row", {Item("Rope", 30, 130), Item("Silk", 20, 300)});
    Place(2, "Crown Heights", {Item("Rope", 30, 90), Item("Silk", 20, 280)});
    w->cash = 1000;
    w->bankBalance = 1000;
    w->debt = 800;
    w->depositRate = 2;
    w->loanRate = 5;
    w->health = 80;
    w->currentLocation = 0;
    w->originSerial = 1;
    w->journal = &journal;
  }

  void TearDown() override {
    ini_SIDP = savedSidp;
    ini_Warning = savedWarning;
  }

  void Place(int i, const char* name, std::initializer_list<ItemRecord> items) {
    Location& l = w->locations[i];
    tarnwick::CopyText(l.name, name);
    l.itemCount = 0;
    for (const ItemRecord& r : items) l.items[l.itemCount++] = r;
    l.crimeRating = 5;
  }
  ItemRecord& Market(int loc, int row) { return w->locations[loc].items[row]; }

  void Buy(int row, int n) {
    ASSERT_TRUE(BuyCommand(*w, row, prompter));
    ASSERT_TRUE(ConfirmBuy(*w, std::to_string(n), prompter));
  }
  void Sell(int line, int n) {
    ASSERT_TRUE(SellCommand(*w, line, prompter));
    ASSERT_TRUE(ConfirmSell(*w, std::to_string(n), prompter));
  }
  // The events of one kind, in order.
  std::vector<LedgerEvent> Of(LedgerKind kind) const {
    std::vector<LedgerEvent> out;
    for (const LedgerEvent& e : journal.ledger.Events())
      if (e.kind == kind) out.push_back(e);
    return out;
  }
  std::string Name(std::uint16_t i) const { return std::string(journal.ledger.Name(i)); }

  // A tick at game second `second`: play beat = second (the origin is 0).
  void TickAt(int second) {
    clock.now = second * 1000;
    EconomyTick(*w, clock.now, random, markers, view);
  }
  // The player arrives at location `loc` at game second `second`, recorded
  // as the main window records it where it sets the location.
  void TravelTo(int loc, int second) {
    w->currentLocation = loc;
    journal.Arrive(*w, second * 1000);
  }
  // Draws that leave every price of the world as it is (R(10) = 5) for one
  // price beat, and a rate step of 0 when the beat is also a rate beat.
  void SteadyDraws(bool rateBeat = true) {
    int items = 0;
    for (int l = 0; l < w->locationCount; ++l) items += w->locations[l].itemCount;
    for (int i = 0; i < items; ++i) random.draws.push_back(5);
    if (rateBeat) random.draws.push_back(2);
  }

  int savedSidp = 0, savedWarning = 0;
  std::unique_ptr<GameWorld> w;
  Journal journal;
  ManualClock clock;
  ScriptedRandom random;
  RecordingPrompter prompter;
  ScopedServices services{&clock, &random, &prompter};
  EconomyMarkers markers;
  EconomyView view;
};

// --- Ledger arithmetic ---------------------------------------------------------

TEST_F(JournalTest, MergedPurchasesAreSoldAtTheAverageOfWhatWasPaid) {
  ini_SIDP = 0;
  Buy(0, 3);  // 3 x $100
  Market(0, 0).price = 120;
  clock.now = 5'000;
  Buy(0, 2);  // merged: one line of 5 at a price paid of $120
  ASSERT_EQ(w->inventoryCount, 1);
  ASSERT_EQ(w->inventory[0].price, 120);
  EXPECT_EQ(journal.ledger.GoodsAtCost(*w), 540);

  w->currentLocation = 1;  // Fishmarket Row pays $130
  clock.now = 9'000;
  Sell(0, 2);
  w->currentLocation = 2;  // Crown Heights pays $90
  Sell(0, 3);
  ASSERT_EQ(w->inventoryCount, 0);

  const auto buys = Of(LedgerKind::Buy);
  ASSERT_EQ(buys.size(), 2u);
  EXPECT_EQ(buys[0].cash, -300);
  EXPECT_EQ(buys[1].cash, -240);
  EXPECT_EQ(buys[1].timeMs, 5'000);
  EXPECT_EQ(Name(buys[1].location), "Saltmarsh Docks");

  const auto sales = Of(LedgerKind::Sell);
  ASSERT_EQ(sales.size(), 2u);
  // 2 of 5 units that cost $540 together: $216.
  EXPECT_EQ(sales[0].quantity, 2);
  EXPECT_EQ(sales[0].price, 130);
  EXPECT_EQ(sales[0].paid, 120);
  EXPECT_EQ(sales[0].cash, 260);
  EXPECT_EQ(sales[0].cost, 216);
  EXPECT_EQ(sales[0].profit, 44);
  EXPECT_EQ(sales[0].timeMs, 9'000);
  EXPECT_EQ(Name(sales[0].location), "Fishmarket Row");
  // The other 3 carry the rest, $324.
  EXPECT_EQ(sales[1].cost, 324);
  EXPECT_EQ(sales[1].profit, 270 - 324);

  const LedgerTotals t = journal.ledger.Totals();
  ASSERT_EQ(t.items.size(), 1u);
  EXPECT_EQ(t.items[0].item, "Rope");
  EXPECT_EQ(t.items[0].unitsBought, 5);
  EXPECT_EQ(t.items[0].unitsSold, 5);
  EXPECT_EQ(t.items[0].spent, 540);
  EXPECT_EQ(t.items[0].proceeds, 530);
  EXPECT_EQ(t.items[0].profit, -10);  // proceeds - spending, to the dollar
  EXPECT_EQ(t.profit, -10);
  // By location: the best first.
  ASSERT_EQ(t.locations.size(), 3u);
  EXPECT_EQ(t.locations[0].location, "Fishmarket Row");
  EXPECT_EQ(t.locations[0].profit, 44);
  EXPECT_EQ(t.locations[1].location, "Saltmarsh Docks");
  EXPECT_EQ(t.locations[1].spent, 540);
  EXPECT_EQ(t.locations[2].location, "Crown Heights");
  EXPECT_EQ(t.locations[2].profit, -54);
}

TEST_F(JournalTest, SeparatePurchasesAreSoldAtTheirOwnPrices) {
  ini_SIDP = 1;
  Buy(0, 3);  // line 0: 3 x $100
  Market(0, 0).price = 120;
  Buy(0, 2);  // line 1: 2 x $120
  Market(0, 0).price = 100;
  Buy(0, 1);  // back to line 0: 4 x $100
  ASSERT_EQ(w->inventoryCount, 2);
  EXPECT_EQ(journal.ledger.GoodsAtCost(*w), 640);

  w->currentLocation = 1;  // $130
  Sell(0, 1);              // partial: line 0 keeps 3 units
  Sell(1, 2);              // the whole $120 line
  Sell(0, 3);
  const auto sales = Of(LedgerKind::Sell);
  ASSERT_EQ(sales.size(), 3u);
  EXPECT_EQ(sales[0].cost, 100);
  EXPECT_EQ(sales[0].profit, 30);
  EXPECT_EQ(sales[1].cost, 240);
  EXPECT_EQ(sales[1].paid, 120);
  EXPECT_EQ(sales[1].profit, 20);
  EXPECT_EQ(sales[2].cost, 300);
  EXPECT_EQ(sales[2].profit, 90);
  EXPECT_EQ(journal.ledger.Totals().profit, 6 * 130 - 640);
  EXPECT_EQ(journal.ledger.GoodsAtCost(*w), 0);
}

TEST_F(JournalTest, PartialSalesOfAnUnevenLineAddUpToItsCost) {
  ini_SIDP = 0;
  Buy(1 - 1, 1);  // $100
  Market(0, 0).price = 101;
  Buy(0, 1);
  Market(0, 0).price = 105;
  Buy(0, 1);  // 3 units that cost $306
  w->currentLocation = 1;
  Sell(0, 1);
  Sell(0, 1);
  Sell(0, 1);
  const auto sales = Of(LedgerKind::Sell);
  ASSERT_EQ(sales.size(), 3u);
  EXPECT_EQ(sales[0].cost, 102);  // 306 / 3
  EXPECT_EQ(sales[1].cost, 102);  // 204 / 2
  EXPECT_EQ(sales[2].cost, 102);
  EXPECT_EQ(sales[0].cost + sales[1].cost + sales[2].cost, 306);
}

TEST_F(JournalTest, EveryKindOfEventBooksWhatTheWorldShows) {
  const int cash0 = w->cash, bank0 = w->bankBalance, debt0 = w->debt;

  EXPECT_TRUE(Deposit(*w, "300", prompter));
  EXPECT_TRUE(Withdraw(*w, "100", prompter));
  EXPECT_FALSE(Withdraw(*w, "99999", prompter));  // refused: nothing booked
  EXPECT_TRUE(RequestLoan(*w, "5000", prompter));  // cut down to the loan limit
  EXPECT_TRUE(PayLoan(*w, "50", prompter));
  EXPECT_TRUE(BuyPowerup(*w, Powerup::AthleticWear, prompter));

  Buy(2, 2);  // two Xetonine at $60
  EXPECT_TRUE(UseItem(*w, 0, prompter));

  // An incident: a bribe of R(50) = 10 x crime 5 = $50, then a surrender.
  random.draws = {0, 10, 0, 0};  // the intro, the demand, the bribe's hit, the surrender's hit
  incident::Encounter e = incident::Open(*w, random);
  prompter.answers = {PromptAnswer::Yes};
  incident::Bribe(*w, e, random, prompter);
  e = incident::Encounter{};
  incident::Surrender(*w, e, random, prompter);

  Buy(1, 3);  // three Tar at $20, then dropped (no hit: the player carries goods)
  e = incident::Encounter{};
  prompter.answers = {PromptAnswer::Yes};
  incident::DropAndRun(*w, e, random, prompter);
  ASSERT_EQ(w->inventoryCount, 0);

  auto expect = [&](LedgerKind kind, std::int64_t cash, std::int64_t bank, std::int64_t debt) {
    const auto events = Of(kind);
    ASSERT_EQ(events.size(), 1u) << LedgerKindName(kind);
    EXPECT_EQ(events[0].cash, cash) << LedgerKindName(kind);
    EXPECT_EQ(events[0].bank, bank) << LedgerKindName(kind);
    EXPECT_EQ(events[0].debt, debt) << LedgerKindName(kind);
    EXPECT_EQ(Name(events[0].location), "Saltmarsh Docks") << LedgerKindName(kind);
  };
  expect(LedgerKind::Deposit, -300, 300, 0);
  expect(LedgerKind::Withdraw, 100, -100, 0);
  // Limit: 2 x ((cash 800 + bank 1200) / 2 - debt 800) = 400.
  expect(LedgerKind::Loan, 0, 400, 400);
  expect(LedgerKind::Repay, 0, -50, -50);
  expect(LedgerKind::Powerup, -500, 0, 0);
  EXPECT_EQ(Name(Of(LedgerKind::Powerup)[0].item), "X2005 Athletic Wear");
  expect(LedgerKind::Bribe, -50, 0, 0);
  // Cash 300 - 120 - 50 = 130 before the surrender: 65 taken.
  expect(LedgerKind::Surrender, -65, 0, 0);

  const auto used = Of(LedgerKind::Use);
  ASSERT_EQ(used.size(), 1u);
  EXPECT_EQ(Name(used[0].item), "Xetonine");
  EXPECT_EQ(used[0].quantity, 1);
  EXPECT_EQ(used[0].cost, 60);
  EXPECT_EQ(used[0].profit, -60);
  const auto dropped = Of(LedgerKind::Drop);
  ASSERT_EQ(dropped.size(), 2u);  // the last Xetonine and the Tar
  EXPECT_EQ(dropped[0].cost, 60);
  EXPECT_EQ(dropped[1].quantity, 3);
  EXPECT_EQ(dropped[1].cost, 60);
  EXPECT_EQ(dropped[1].profit, -60);

  // Whatever moved, the ledger moved the same: its sums are the changes of the world.
  std::int64_t cash = 0, bank = 0, debt = 0;
  for (const LedgerEvent& ev : journal.ledger.Events()) {
    cash += ev.cash;
    bank += ev.bank;
    debt += ev.debt;
  }
  EXPECT_EQ(cash, w->cash - cash0);
  EXPECT_EQ(bank, w->bankBalance - bank0);
  EXPECT_EQ(debt, w->debt - debt0);

  const LedgerTotals t = journal.ledger.Totals();
  EXPECT_EQ(t.kinds[static_cast<int>(LedgerKind::Buy)].count, 2);
  EXPECT_EQ(t.kinds[static_cast<int>(LedgerKind::Buy)].cash, -180);
  EXPECT_EQ(t.profit, -180);  // every unit bought was used or lost
  ASSERT_FALSE(t.locations.empty());
  // What the docks cost besides goods: the powerup, the bribe and the
  // surrender; the deposit and the withdrawal stayed the player's money.
  EXPECT_EQ(t.locations[0].other, -500 - 50 - 65);
}

TEST_F(JournalTest, TheProtectionFeeIsBookedAsTakenFromCash) {
  struct Host final : WatchHost {
    void SetPowerupControls() override {}
    void UpdatePlaylist() override {}
    void ShowNewGameDialog() override {}
    void CloseWindow() override {}
    void RefreshAll() override {}
    void UpdateEconomy() override {}
    void ShowIncidentDialog() override {}
    void RefreshStatus() override {}
    void RefreshInventory() override {}
  } host;
  WatchMarkers m;
  m.origin = w->originSerial;
  m.lastIncidentBeat = 1801;  // no incident due
  w->cash = 150;              // rank 1: a fee of $500, of which $150 can be taken
  clock.now = 1801 * 1000;
  RunGameWatch(*w, m, host, prompter, clock);
  ASSERT_EQ(w->cash, 0);
  const auto fees = Of(LedgerKind::Fee);
  ASSERT_EQ(fees.size(), 1u);
  EXPECT_EQ(fees[0].cash, -150);
  EXPECT_EQ(fees[0].timeMs, 1801 * 1000);
}

TEST_F(JournalTest, InterestIsBookedOncePerTenMinutesOfPlay) {
  w->bankBalance = 1'800'000;  // 2 %: $10 a beat
  w->debt = 0;
  const int bank0 = w->bankBalance;
  // A tick every beat but those of price drifts and rate changes, for 20 minutes.
  for (int s = 1; s <= 1200; ++s)
    if (s % 5 != 0) TickAt(s);
  const auto interest = Of(LedgerKind::Interest);
  ASSERT_EQ(interest.size(), 2u);
  EXPECT_EQ(interest[0].timeMs, 1'000);
  EXPECT_EQ(interest[1].timeMs, 601'000);
  EXPECT_EQ(interest[0].bank + interest[1].bank, w->bankBalance - bank0);
  EXPECT_GT(interest[1].bank, 0);
  EXPECT_TRUE(Of(LedgerKind::LoanInterest).empty());  // no debt, no event
}

TEST_F(JournalTest, NetWorthIsSampledAtPriceBeatsWhenItChanged) {
  ini_SIDP = 0;
  Buy(0, 3);  // $300 of Rope
  SteadyDraws();
  TickAt(10);
  const auto& worth = journal.ledger.Worth();
  ASSERT_EQ(worth.size(), 1u);
  EXPECT_EQ(worth[0].timeMs, 10'000);
  EXPECT_EQ(worth[0].Net(), 700 + 1000 - 800);
  EXPECT_EQ(worth[0].WithGoods(), 900 + 300);

  SteadyDraws();
  TickAt(20);  // nothing moved: no sample
  EXPECT_EQ(worth.size(), 1u);

  Market(0, 0).price = 120;
  Buy(0, 1);  // merged into a line shown at $120 a unit; the goods cost $420
  SteadyDraws();
  TickAt(30);
  ASSERT_EQ(worth.size(), 2u);
  EXPECT_EQ(worth[1].cash, 580);
  EXPECT_EQ(worth[1].goods, 420);

  // A full list drops every second sample and keeps the first.
  Ledger ledger;
  for (int i = 0; i <= static_cast<int>(Ledger::kMaxWorthSamples); ++i) {
    w->cash = i;
    ledger.SampleWorth(*w, i * 10'000);
  }
  ASSERT_EQ(ledger.Worth().size(), Ledger::kMaxWorthSamples / 2 + 1);
  EXPECT_EQ(ledger.Worth().front().cash, 0);
  EXPECT_EQ(ledger.Worth()[1].cash, 2);
  EXPECT_EQ(ledger.Worth().back().cash, static_cast<int>(Ledger::kMaxWorthSamples));
}

// A loss between two price beats shows in the net worth: after the rules
// booked an event, the next call samples the worth as the event left it;
// without a new event (interest growing alone) nothing is sampled.
TEST_F(JournalTest, NetWorthIsSampledAfterEveryBookedEventNotOnlyAtPriceBeats) {
  const auto& worth = journal.ledger.Worth();
  journal.AfterEvents(*w, 1'000);
  EXPECT_TRUE(worth.empty()) << "no event booked yet";

  // The surrender takes half the cash.
  journal.ledger.Money(*w, LedgerKind::Surrender, 3'000, -(w->cash - w->cash / 2), 0, 0);
  w->cash /= 2;
  journal.AfterEvents(*w, 3'005);
  ASSERT_EQ(worth.size(), 1u);
  EXPECT_EQ(worth[0].timeMs, 3'005);
  EXPECT_EQ(worth[0].cash, w->cash);
  journal.AfterEvents(*w, 4'000);
  EXPECT_EQ(worth.size(), 1u) << "nothing new booked";

  journal.ledger.AddInterest(LedgerKind::Interest, 5'000, 4);
  w->bankBalance += 4;
  journal.AfterEvents(*w, 5'000);  // an interest event opens: booked
  ASSERT_EQ(worth.size(), 2u);
  journal.ledger.AddInterest(LedgerKind::Interest, 6'000, 4);  // grows the open one
  w->bankBalance += 4;
  journal.AfterEvents(*w, 6'000);
  EXPECT_EQ(worth.size(), 2u) << "interest growing alone waits for the price beats";

  // A fee, booked after the cash changed.
  w->cash -= 100;
  journal.ledger.Money(*w, LedgerKind::Fee, 7'000, -100, 0, 0);
  journal.AfterEvents(*w, 7'000);
  ASSERT_EQ(worth.size(), 3u);
  EXPECT_EQ(worth[2].Net(), std::int64_t{w->cash} + w->bankBalance - w->debt);
}

// --- Recording changes nothing ---------------------------------------------------

TEST_F(JournalTest, AGamePlayedWithTheJournalEndsAsOneWithout) {
  auto play = [&](Journal* j) {
    MakeWorld();
    w->journal = j;
    RecordingPrompter p;
    ScopedServices s{&clock, &random, &p};
    clock.now = 0;
    markers = {};
    view = {};
    for (int second = 1; second <= 40; ++second) {
      if (second % 10 == 0) SteadyDraws();
      else if (second % 5 == 0) random.draws.push_back(2);
      TickAt(second);
      if (second == 3) {
        EXPECT_TRUE(BuyCommand(*w, 0, p));
        EXPECT_TRUE(ConfirmBuy(*w, "4", p));
      }
      if (second == 12) w->currentLocation = 1;
      if (second == 15) {
        EXPECT_TRUE(SellCommand(*w, 0, p));
        EXPECT_TRUE(ConfirmSell(*w, "3", p));
        EXPECT_TRUE(Deposit(*w, "200", p));
      }
    }
    std::string texts;
    for (const auto& b : p.boxes) texts += b.text + "|";
    return FormatPlayer(*w, w->GameTime(), 0) + texts;
  };
  const std::string without = play(nullptr);
  Journal j;
  const std::string with = play(&j);
  EXPECT_EQ(with, without);
  EXPECT_EQ(j.ledger.Events().size(), 3u);  // the purchase, the sale, the deposit
  EXPECT_GT(j.prices.SampleCount(), 0u);
}

// --- Price memory --------------------------------------------------------------

TEST_F(JournalTest, PricesAreSeenOnArrivalAndStoredOnlyWhenTheyChange) {
  TravelTo(0, 1);  // arrival in the docks: its three prices
  EXPECT_EQ(journal.prices.SampleCount(), 3u);
  TickAt(2);  // same place, no price beat: nothing new
  TravelTo(0, 2);
  EXPECT_EQ(journal.prices.SampleCount(), 3u);

  // Price beat 10: Rope +4 everywhere, the rest unchanged.
  for (int l = 0; l < 3; ++l)
    for (int j = 0; j < w->locations[l].itemCount; ++j) random.draws.push_back(j == 0 ? 9 : 5);
  random.draws.push_back(2);
  TickAt(10);
  EXPECT_EQ(journal.prices.SampleCount(), 4u);  // only the docks' Rope

  w->currentLocation = 1;
  TickAt(11);  // the tick records no arrival: that is the window's part
  EXPECT_EQ(journal.prices.SampleCount(), 4u);
  TravelTo(1, 11);  // arrival at the market: two more
  EXPECT_EQ(journal.prices.SampleCount(), 6u);
  TravelTo(0, 12);  // back in the docks: nothing changed there since
  EXPECT_EQ(journal.prices.SampleCount(), 6u);

  const auto history = journal.prices.History("Rope");
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].location, "Fishmarket Row");
  ASSERT_EQ(history[0].samples.size(), 1u);
  EXPECT_EQ(history[0].samples[0].price, 134);
  EXPECT_EQ(history[0].samples[0].timeMs, 11'000);
  EXPECT_EQ(history[1].location, "Saltmarsh Docks");
  ASSERT_EQ(history[1].samples.size(), 2u);
  EXPECT_EQ(history[1].samples[0].price, 100);
  EXPECT_EQ(history[1].samples[1].price, 104);
  EXPECT_EQ(history[1].samples[1].timeMs, 10'000);

  // The docks were seen last at 12 s, although Rope's price dates from 10 s.
  const auto last = journal.prices.LastSeen("Rope");
  ASSERT_EQ(last.size(), 2u);
  EXPECT_EQ(last[1].changedMs, 10'000);
  EXPECT_EQ(last[1].seenMs, 12'000);
}

// A window redraws only when the revision moved: it must move with every
// change a query shows, the grown interest event and a marketplace seen again
// at an unchanged price included, and stand still otherwise.
TEST_F(JournalTest, TheRevisionMovesWithEveryChangeTheQueriesShow) {
  w->bankBalance = 1'800'000;  // 2 %: $10 a beat
  TravelTo(0, 1);              // arrival: prices
  TickAt(1);                   // the first interest event
  EXPECT_EQ(journal.prices.Items(), (std::vector<std::string>{"Rope", "Tar", "Xetonine"}));

  std::uint64_t before = journal.Revision();
  const std::uint64_t worth = journal.ledger.WorthRevision();
  const auto events = journal.ledger.Events().size();
  TickAt(2);  // interest added to the open event: no new event, a new revision
  EXPECT_EQ(journal.ledger.Events().size(), events);
  EXPECT_NE(journal.Revision(), before);
  EXPECT_EQ(journal.ledger.WorthRevision(), worth);  // no price beat, no sample

  w->bankBalance = 0;
  w->debt = 0;
  TickAt(3);  // no interest, no beat, the same place: nothing to redraw
  before = journal.Revision();
  TickAt(4);
  EXPECT_EQ(journal.Revision(), before);

  SteadyDraws();
  before = journal.prices.Revision();
  TickAt(10);  // a price beat with the same prices: the docks were seen again
  EXPECT_NE(journal.prices.Revision(), before);
  EXPECT_EQ(journal.prices.LastSeen("Tar")[0].seenMs, 10'000);
  EXPECT_NE(journal.ledger.WorthRevision(), worth);  // the interest changed the net worth

  TravelTo(1, 11);
  EXPECT_EQ(journal.prices.Items(), (std::vector<std::string>{"Rope", "Silk", "Tar", "Xetonine"}));

  before = journal.Revision();
  journal.Clear();
  EXPECT_NE(journal.Revision(), before);
  EXPECT_TRUE(journal.prices.Items().empty());
}

TEST_F(JournalTest, BestSeenElsewhereNamesThePlaceAndTheMinutesOfPlay) {
  TravelTo(1, 1);
  TravelTo(2, 2);
  TravelTo(0, 3);

  const int now = 3 + 12 * 60;  // twelve minutes of play later
  BestSeen best = journal.prices.BestElsewhere("Rope", "Saltmarsh Docks", now * 1000);
  ASSERT_TRUE(best.found);
  EXPECT_EQ(best.location, "Fishmarket Row");
  EXPECT_EQ(best.price, 130);
  EXPECT_EQ(BestSeenText(journal.prices.BestElsewhere("Rope", "Saltmarsh Docks", (1 + 12 * 60) * 1000)),
            "Best seen: $130 at Fishmarket Row, 12 minutes ago");
  // The place the player stands in does not count.
  EXPECT_EQ(journal.prices.BestElsewhere("Rope", "Fishmarket Row", now * 1000).location, "Saltmarsh Docks");
  EXPECT_FALSE(journal.prices.BestElsewhere("Tar", "Saltmarsh Docks", now * 1000).found);
  EXPECT_EQ(BestSeenText(BestSeen{}), "");

  // The band a chart of Rope shows: the lowest and highest price any market allows.
  Market(0, 0).minPrice = 40;
  Market(1, 0).minPrice = 30;
  Market(2, 0).maxPrice = 2000;
  const PriceBand band = ItemPriceBand(*w, "Rope");
  EXPECT_TRUE(band.found);
  EXPECT_EQ(band.minPrice, 1);  // Heights' Rope still goes down to $1
  EXPECT_EQ(band.maxPrice, 2000);
  EXPECT_FALSE(ItemPriceBand(*w, "rope").found);

  struct Case {
    int ageMs;
    const char* text;
  };
  for (const Case& c : {Case{0, "less than a minute ago"}, Case{59'999, "less than a minute ago"},
                        Case{60'000, "1 minute ago"}, Case{59 * 60'000 + 59'999, "59 minutes ago"},
                        Case{3'600'000, "1 day ago"}, Case{3 * 3'600'000 + 5, "3 days ago"},
                        Case{-5, "less than a minute ago"}})
    EXPECT_EQ(AgeText(c.ageMs), c.text) << c.ageMs;
}

TEST_F(JournalTest, TheCapDropsTheOldestSamplesButKeepsEveryLastPrice) {
  PriceMemory memory(4);
  memory.Observe(*w, 1, 1'000);  // Rope 130, Silk 300
  Market(0, 1).price = 21;
  memory.Observe(*w, 0, 2'000);  // Rope 100, Tar 21, Xetonine 60: 5 samples, the first goes
  EXPECT_EQ(memory.SampleCount(), 4u);
  const auto rope = memory.History("Rope");
  ASSERT_EQ(rope.size(), 2u);
  // Fishmarket's Rope left the history but not the memory.
  EXPECT_EQ(rope[0].location, "Fishmarket Row");
  ASSERT_EQ(rope[0].samples.size(), 1u);
  EXPECT_EQ(rope[0].samples[0].price, 130);
  EXPECT_EQ(memory.BestElsewhere("Rope", "Saltmarsh Docks", 2'000).price, 130);

  // The file keeps it too, and gives the same file back.
  const std::string csv = memory.FormatCsv();
  EXPECT_EQ(csv,
            "time_ms,location,item,price\n"
            "1000,Fishmarket Row,Rope,130\n"
            "1000,Fishmarket Row,Silk,300\n"
            "2000,Saltmarsh Docks,Rope,100\n"
            "2000,Saltmarsh Docks,Tar,21\n"
            "2000,Saltmarsh Docks,Xetonine,60\n"
            "1000,Fishmarket Row,,\n"
            "2000,Saltmarsh Docks,,\n");
  PriceMemory again(4);
  std::string problem;
  ASSERT_TRUE(again.ParseCsv(csv, problem)) << problem;
  EXPECT_EQ(again.FormatCsv(), csv);
}

TEST_F(JournalTest, OfTwoEntriesWithOneNameTheOneASaleGoesToIsRemembered) {
  Place(0, "Saltmarsh Docks", {Item("Rope", 5, 100), Item("Rope", 5, 70)});
  journal.prices.Observe(*w, 0, 0);
  const auto last = journal.prices.LastSeen("Rope");
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].price, 70);
  EXPECT_EQ(journal.prices.SampleCount(), 1u);
}

TEST_F(JournalTest, ANewGameOrALoadLooksTheWorldUpAgain) {
  journal.prices.Observe(*w, 0, 0);
  // Another world under the same indexes: the docks are now called otherwise.
  Place(0, "The Sluice", {Item("Tar", 5, 33)});
  ++w->originSerial;
  ASSERT_TRUE(journal.prices.IsArrival(*w, 0));
  journal.Arrive(*w, 1'000);
  ASSERT_EQ(journal.prices.LastSeen("Tar").size(), 2u);
  EXPECT_EQ(journal.prices.LastSeen("Tar")[1].location, "The Sluice");
}

// A 24-game-day game: the player moves every three minutes of play, trades
// at every stop, and prices drift with the real generator. The journal stays
// within its bounds and under 2 MB, in memory and as files.
TEST_F(JournalTest, TheJournalOfALongGameStaysSmall) {
  GameRandom real;
  real.Seed(2024);
  Place(0, "Saltmarsh Docks", {});
  for (int l = 0; l < 3; ++l) {
    Location& loc = w->locations[l];
    loc.itemCount = 15;
    for (int j = 0; j < 15; ++j) {
      loc.items[j] = Item(("Stolen Tinned Salmon " + std::to_string(j)).c_str(), 500, 200);
      loc.items[j].minPrice = 20;
      loc.items[j].maxPrice = 900;
    }
  }
  w->locationCount = 3;
  w->cash = 100'000;
  const int days = 24;
  for (int second = 10; second <= days * 3600; second += 10) {
    clock.now = second * 1000;
    EconomyTick(*w, clock.now, real, markers, view);
    if (second % 180 == 0) {
      w->currentLocation = (w->currentLocation + 1) % 3;  // travel: the window records the arrival
      journal.Arrive(*w, w->GameTime(clock.now + 1));
      if (w->unitsCarried > 0) Sell(0, w->inventory[0].quantity);
      Buy(second / 180 % 15, 5);
    }
  }
  EXPECT_EQ(journal.prices.SampleCount(), journal.prices.Capacity());
  EXPECT_LE(journal.ledger.Worth().size(), Ledger::kMaxWorthSamples);
  const std::size_t memory = journal.MemoryBytes();
  const std::size_t files = journal.prices.FormatCsv().size() + journal.ledger.FormatCsv().size();
  EXPECT_LT(memory, 2u << 20) << memory;
  EXPECT_LT(files, 2u << 20) << files;
  // Every place and item keeps its last price.
  EXPECT_EQ(journal.prices.LastSeen("Stolen Tinned Salmon 3").size(), 3u);
}

// --- CSV ---------------------------------------------------------------------------

// A journal with one of everything.
class JournalFilesTest : public JournalTest {
 protected:
  void SetUp() override {
    JournalTest::SetUp();
    TickAt(1);
    TravelTo(0, 1);
    Buy(0, 3);
    Market(0, 0).price = 120;
    Buy(0, 2);
    SteadyDraws();
    TickAt(10);
    TickAt(11);
    TravelTo(1, 11);
    Sell(0, 2);
    EXPECT_TRUE(Deposit(*w, "5", prompter));
    tarnwick::CopyText(w->locations[1].name, "Fishmarket Row, \"the\" Quay");  // needs quoting
    ++w->originSerial;
    EXPECT_TRUE(BuyPowerup(*w, Powerup::AthleticWear, prompter));
    TravelTo(1, 20);  // the same place in a new origin: seen again
    SteadyDraws();
    TickAt(20);
  }
};

TEST_F(JournalFilesTest, WhatIsWrittenReadsBackToTheSameBytes) {
  const std::string ledger = journal.ledger.FormatCsv();
  const std::string prices = journal.prices.FormatCsv();
  EXPECT_NE(ledger.find("\"Fishmarket Row, \"\"the\"\" Quay\""), std::string::npos);
  EXPECT_NE(ledger.find("\n0,holding,,Rope,3,0,0,0,0,0,324,0\n"), std::string::npos) << ledger;
  EXPECT_NE(ledger.find(",worth,,"), std::string::npos);

  Journal again;
  std::string problem;
  ASSERT_TRUE(again.ledger.ParseCsv(ledger, problem)) << problem;
  ASSERT_TRUE(again.prices.ParseCsv(prices, problem)) << problem;
  EXPECT_EQ(again.ledger.FormatCsv(), ledger);
  EXPECT_EQ(again.prices.FormatCsv(), prices);
  EXPECT_EQ(again.ledger.Events().size(), journal.ledger.Events().size());

  // The holdings read back go on costing the line as it was bought.
  w->journal = &again;
  Sell(0, 3);
  EXPECT_EQ(again.ledger.Events().back().cost, 324);

  // CR LF line breaks read alike.
  std::string crlf;
  for (char c : prices) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  ASSERT_TRUE(again.prices.ParseCsv(crlf, problem)) << problem;
  EXPECT_EQ(again.prices.FormatCsv(), prices);
}

TEST_F(JournalFilesTest, TheExportGuardsTextsASpreadsheetWouldRun) {
  Place(0, "=HYPERLINK(\"x\")", {Item("+Rope", 50, 100)});
  ++w->originSerial;
  w->currentLocation = 0;
  Buy(0, 1);
  const std::string out = journal.ledger.FormatExportCsv();
  EXPECT_NE(out.find(",buy,\"'=HYPERLINK(\"\"x\"\")\",'+Rope,1,100,"), std::string::npos) << out;
  EXPECT_EQ(out.find(",worth,"), std::string::npos);
  EXPECT_EQ(out.find(",holding,"), std::string::npos);
}

// Every prefix of a file (a file cut short anywhere) is read without harm:
// the lines before the cut are kept, and a cut inside a line is reported.
TEST_F(JournalFilesTest, ACutFileKeepsTheLinesBeforeTheCut) {
  const std::string ledger = journal.ledger.FormatCsv();
  const std::string prices = journal.prices.FormatCsv();
  for (std::size_t n = 1; n < ledger.size(); ++n) {
    Ledger l;
    std::string problem;
    const bool ok = l.ParseCsv(std::string_view(ledger).substr(0, n), problem);
    EXPECT_EQ(ok, ledger[n - 1] == '\n') << n << ": " << problem;
  }
  for (std::size_t n = 1; n < prices.size(); ++n) {
    PriceMemory p;
    std::string problem;
    const bool ok = p.ParseCsv(std::string_view(prices).substr(0, n), problem);
    EXPECT_EQ(ok, prices[n - 1] == '\n') << n << ": " << problem;
    if (!ok) {
      EXPECT_NE(problem.find("cut short"), std::string::npos) << n << ": " << problem;
    }
  }
  // Cut after the third line: two samples kept.
  std::size_t third = 0;
  for (int i = 0; i < 3; ++i) third = prices.find('\n', third) + 1;
  PriceMemory p;
  std::string problem;
  EXPECT_FALSE(p.ParseCsv(prices.substr(0, third + 5), problem));
  EXPECT_EQ(problem, "line 4: the last line has no line break (the file is cut short)");
  EXPECT_EQ(p.SampleCount(), 2u);
}

TEST(JournalCsv, DamagedLinesAreSkippedAndTheFirstProblemIsReported) {
  struct Case {
    const char* text;
    std::size_t samples;
    const char* problem;
  };
  const std::string h = "time_ms,location,item,price\n";
  const Case cases[] = {
      {"", 0, "the file is empty"},
      {"1,Docks,Rope,5\n", 1, "line 1: the header \"time_ms,location,item,price\" is missing"},
      {"time_ms,location,item,price\n1,Docks,Rope\n2,Docks,Rope,6\n", 1, "line 2: a line needs 4 fields"},
      {"time_ms,location,item,price\n-1,Docks,Rope,5\n", 0, "line 2: the time is not a number from 0 to 2147483647"},
      {"time_ms,location,item,price\n2147483648,Docks,Rope,5\n", 0,
       "line 2: the time is not a number from 0 to 2147483647"},
      {"time_ms,location,item,price\n1,Docks,Rope, 5\n", 0, "line 2: the price is not a number from 0 to 2147483647"},
      {"time_ms,location,item,price\n1,Docks,Rope,+5\n", 0, "line 2: the price is not a number from 0 to 2147483647"},
      {"time_ms,location,item,price\n1,,Rope,5\n", 0, "line 2: the location is empty"},
      {"time_ms,location,item,price\n1,Do\"cks,Rope,5\n2,Docks,Rope,6\n", 1,
       "line 2: a double quote inside a field that is not quoted"},
      {"time_ms,location,item,price\n1,\"Docks\"x,Rope,5\n", 0,
       "line 2: text after the closing double quote of a field"},
      {"time_ms,location,item,price\n1,\"Docks,Rope,5\n", 0,
       "line 2: a quoted field is not closed (the file is cut short)"},
      {"time_ms,location,item,price\n1,Docks,Rope,5,6\n", 0, "line 2: too many fields"},
      {"time_ms,location,item,price\n1,Docks\rX,Rope,5\n3,Docks,Rope,7\n", 1,
       "line 2: a carriage return inside a field that is not quoted"},
      {"time_ms,location,item,price\n1,\"Two\nLines\",Rope,5\n9,Docks,Rope,7\n", 2, ""},
  };
  for (const Case& c : cases) {
    PriceMemory p;
    std::string problem;
    const bool ok = p.ParseCsv(c.text, problem);
    EXPECT_EQ(ok, std::string(c.problem).empty()) << c.text;
    EXPECT_EQ(problem, c.problem) << c.text;
    EXPECT_EQ(p.SampleCount(), c.samples) << c.text;
  }

  // A zero byte, a field of 128 bytes.
  PriceMemory p;
  std::string problem;
  EXPECT_FALSE(p.ParseCsv(h + std::string("1,Do\0cks,Rope,5\n", 16), problem));
  EXPECT_EQ(problem, "line 2: a field holds a zero byte");
  EXPECT_FALSE(p.ParseCsv(h + "1," + std::string(128, 'x') + ",Rope,5\n2,Docks,Rope,5\n", problem));
  EXPECT_EQ(problem, "line 2: a field is too long");
  EXPECT_EQ(p.SampleCount(), 1u);
  // 127 bytes still fit, quoted or not, and a long line leaves the next one whole.
  EXPECT_TRUE(p.ParseCsv(h + "1," + std::string(127, 'x') + ",Rope,5\n2,\"" + std::string(127, 'y') +
                             "\",Rope,5\n3,Docks,Rope,5\n",
                         problem))
      << problem;
  EXPECT_EQ(p.SampleCount(), 3u);

  struct LedgerCase {
    std::string line;
    const char* problem;
  };
  const std::string lh = "time_ms,kind,location,item,quantity,price,paid,cash,bank,debt,cost,profit\n";
  const LedgerCase ledgerCases[] = {
      {"5,steal,Docks,Rope,1,1,0,0,0,0,0,0\n", "line 2: the kind of event is unknown"},
      {"5,buy,Docks,Rope,-1,1,0,0,0,0,0,0\n", "line 2: a number is missing or out of range"},
      {"5,buy,Docks,Rope,1,1,0,1099511627777,0,0,0,0\n", "line 2: a number is missing or out of range"},
      {"5,buy,Docks,Rope,1,1,0,,0,0,0,0\n", "line 2: a number is missing or out of range"},
      {"5,worth,Docks,,0,0,0,1,2,3,4,0\n", "line 2: a worth or holding line holds a location or misses its item"},
      {"5,worth,,,0,0,0,2147483648,2,3,4,0\n", "line 2: a balance of a worth line is out of range"},
      {"0,holding,,,1,0,0,0,0,0,5,0\n", "line 2: a worth or holding line holds a location or misses its item"},
      {"0,holding,,Rope,0,0,0,0,0,0,5,0\n", "line 2: a holding line needs at least one unit, and at most 200 lines"},
      {"5,buy,Docks,Rope,1,1,0,0,0,0,0\n", "line 2: a line needs 12 fields"},
  };
  for (const LedgerCase& c : ledgerCases) {
    Ledger l;
    EXPECT_FALSE(l.ParseCsv(lh + c.line + "9,sell,Docks,Rope,1,5,4,5,0,0,4,1\n", problem)) << c.line;
    EXPECT_EQ(problem, c.problem) << c.line;
    ASSERT_EQ(l.Events().size(), 1u) << c.line;  // the good line after it is kept
    EXPECT_EQ(l.Events()[0].profit, 1);
  }
}

TEST(JournalCsv, AHugeFileIsReadWithinTheBounds) {
  std::string prices = "time_ms,location,item,price\n";
  std::string ledger = "time_ms,kind,location,item,quantity,price,paid,cash,bank,debt,cost,profit\n";
  for (int i = 0; i < 60'000; ++i) {
    const std::string n = std::to_string(i);
    prices += n + ",Place " + std::to_string(i % 1000) + ",Item " + std::to_string(i % 7) + "," + n + "\n";
    ledger += n + ",fee,Place " + std::to_string(i % 5000) + ",,0,0,0,-1,0,0,0,0\n";
    ledger += n + ",worth,,,0,0,0," + n + ",0,0,0,0\n";
  }
  PriceMemory p(1000);
  std::string problem;
  EXPECT_FALSE(p.ParseCsv(prices, problem));
  EXPECT_EQ(problem, "line 4098: too many items");  // 4096 series, then no more
  EXPECT_EQ(p.SampleCount(), 1000u);
  EXPECT_LE(p.SeriesCount(), PriceMemory::kMaxSeries);

  Ledger l;
  EXPECT_FALSE(l.ParseCsv(ledger, problem));
  EXPECT_EQ(problem, "line 8194: too many names");
  EXPECT_LE(l.Events().size(), Ledger::kMaxEvents);
  EXPECT_LE(l.Worth().size(), Ledger::kMaxWorthSamples);
  EXPECT_EQ(l.Worth().back().cash, 59'999);  // the newest stay
  // The whole game stays covered: the first sample is kept as the rest thin out.
  EXPECT_EQ(l.Worth().front().cash, 0);
}

// --- Hall of fame ---------------------------------------------------------------

HallOfFameEntry Entry(const std::string& name, int score) { return {name, score, score / 10000 + 1, 3, "2026-12-15"}; }

TEST(HallOfFame, TheTenBestInOrderOfScoreTheEarlierFirstOnATie) {
  HallOfFame h;
  EXPECT_EQ(h.Insert(Entry("a", 500)), 0);
  EXPECT_EQ(h.Insert(Entry("b", 900)), 0);
  EXPECT_EQ(h.Insert(Entry("c", 500)), 2);  // after the earlier 500
  EXPECT_EQ(h.Insert(Entry("d", 700)), 1);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(h.Insert(Entry("low" + std::to_string(i), 100)), 4 + i);
  ASSERT_EQ(h.Entries().size(), 10u);
  EXPECT_EQ(h.Insert(Entry("tie", 100)), std::nullopt);  // ties the tenth: stays out
  EXPECT_EQ(h.Insert(Entry("zero", 0)), std::nullopt);
  EXPECT_EQ(h.Insert(Entry("new", 600)), 2);
  ASSERT_EQ(h.Entries().size(), 10u);
  EXPECT_EQ(h.Entries()[9].nickname, "low4");  // the last of the ten went
  std::vector<std::string> names;
  for (const auto& e : h.Entries()) names.push_back(e.nickname);
  EXPECT_EQ(names, (std::vector<std::string>{"b", "d", "new", "a", "c", "low0", "low1", "low2", "low3", "low4"}));

  // Entries that cannot be shown are not entered.
  for (HallOfFameEntry bad : {Entry("", 1), Entry(std::string(256, 'n'), 1), Entry("x", -1),
                              HallOfFameEntry{"x", 1, 6, 0, "2026-12-15"}, HallOfFameEntry{"x", 1, 1, 0, "15.12.2026"},
                              HallOfFameEntry{"x", 1, 1, 0, "2026-13-01"}})
    EXPECT_EQ(h.Insert(bad), std::nullopt) << bad.nickname << " " << bad.date;
}

TEST(HallOfFame, TheFileReadsBackAndADamagedOneGivesWhatItCan) {
  auto w = std::make_unique<GameWorld>();
  tarnwick::CopyText(w->nickname, "Jo, \"the\" Trader");
  w->cash = 25'000;
  const HallOfFameEntry e = HallOfFameEntryFor(*w, 2 * 3'600'000 + 5, "2026-12-15");
  EXPECT_EQ(e.score, 25'000);
  EXPECT_EQ(e.rank, 3);
  EXPECT_EQ(e.days, 2);

  HallOfFame h;
  h.Insert(e);
  h.Insert(Entry("Max", 900));
  const std::string csv = h.FormatCsv();
  EXPECT_EQ(csv,
            "nickname,score,rank,days,date\n"
            "\"Jo, \"\"the\"\" Trader\",25000,3,2,2026-12-15\n"
            "Max,900,1,3,2026-12-15\n");
  HallOfFame again;
  std::string problem;
  ASSERT_TRUE(again.ParseCsv(csv, problem)) << problem;
  EXPECT_EQ(again.FormatCsv(), csv);

  struct Case {
    std::string text;
    std::vector<std::string> names;
    const char* problem;
  };
  const std::string hh = "nickname,score,rank,days,date\n";
  std::string eleven = hh;
  for (int i = 0; i < 11; ++i) eleven += "p" + std::to_string(i) + "," + std::to_string(1000 - i) + ",1,0,2026-01-02\n";
  const Case cases[] = {
      {hh + "a,10,1,0,2026-01-01\nb,20,1,0,2026-01-01\n", {"b", "a"}, "line 3: the entries are not in order of score"},
      {hh + "a,10,9,0,2026-01-01\nb,5,1,0,2026-01-01\n", {"b"},
       "line 2: a line needs a nickname, a score, a rank from 1 to 5, the days and a date"},
      {hh + "a,10,1,0,yesterday\nb,5,1,0,2026-01-01\n", {"b"},
       "line 2: the nickname is empty or the date is not of the form YYYY-MM-DD"},
      {hh + "a,10,1,0,2026-01-01\nb,5,1,0,2026-0", {"a"},
       "line 3: the last line has no line break (the file is cut short)"},
      {eleven, {"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9"}, "line 12: more than ten entries"},
      {"", {}, "the file is empty"},
      {"garbage\n" + hh.substr(hh.size()) + "a,10,1,0,2026-01-01\n", {"a"},
       "line 1: the header \"nickname,score,rank,days,date\" is missing"},
  };
  for (const Case& c : cases) {
    HallOfFame d;
    EXPECT_FALSE(d.ParseCsv(c.text, problem)) << c.text;
    EXPECT_EQ(problem, c.problem) << c.text;
    std::vector<std::string> names;
    for (const auto& x : d.Entries()) names.push_back(x.nickname);
    EXPECT_EQ(names, c.names) << c.text;
  }
}

}  // namespace

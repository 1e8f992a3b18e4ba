/*
 * Books movements of money and goods as events, and keeps a list of holdings, index for index with
 * the inventory, that knows what the units really cost. Purchase works after the inventory took
 * the units and updates its holding before Sync; Sale, Use and DropAll work before the units
 * leave, and sync first. Events pass through Add and worth samples through AddWorth, which bound
 * the values and the length of the lists, also when a file is read. Names are stored once and
 * referred to by index. Totals are summed from the events on demand.
 */
#include "ledger.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <tuple>

#include "csv.h"
#include "textutil.h"

namespace {

constexpr std::string_view kLedgerHeader = "time_ms,kind,location,item,quantity,price,paid,cash,bank,debt,cost,profit";
// Has to equal the number of columns in kLedgerHeader, as ParseCsv reads the fields by position.
constexpr std::size_t kLedgerFields = 12;

// In the order of LedgerKind: LedgerKindName indexes this table with the enum value, and ParseCsv
// casts the index found back to the enum. Reordering either one alone would change the meaning of
// saved files.
constexpr std::string_view kKindNames[kLedgerKindCount] = {
    "buy",     "sell",     "use",  "drop",          "powerup", "deposit", "withdraw",
    "loan",    "repay",    "interest", "loan-interest", "fee",  "bribe",   "surrender",
};
// These two share the kind column with the events but are no LedgerKind. AppendCsv spells both
// words out in its line texts, so a change here has to be made there too.
constexpr std::string_view kWorthName = "worth";
constexpr std::string_view kHoldingName = "holding";

// Far beyond any amount one event of the game can move (15 units at the
// largest price), and small enough that no total over the events overflows.
constexpr std::int64_t kMoneyLimit = std::int64_t{1} << 40;

// Amounts within what the file takes, so that every event held can be
// written and read back, whatever world it was recorded in.
std::int64_t Capped(std::int64_t v) { return v < -kMoneyLimit ? -kMoneyLimit : (v > kMoneyLimit ? kMoneyLimit : v); }
int NotNegative(int v) { return v < 0 ? 0 : v; }

// A name that fills its whole array has no terminating zero, hence the bounded length.
std::string_view NameOf(const char (&field)[kNameSize]) { return {field, ::strnlen(field, kNameSize)}; }

int KindIndex(LedgerKind kind) { return static_cast<int>(kind); }

}  // namespace

std::string_view LedgerKindName(LedgerKind kind) {
  const int k = KindIndex(kind);
  return k >= 0 && k < kLedgerKindCount ? kKindNames[k] : std::string_view{};
}

Ledger::Ledger() = default;

// The revisions go up instead of back to zero, so whoever remembers an older value notices the
// change. booked_ is left as it is, since it counts across clears.
void Ledger::Clear() {
  ++revision_;
  ++worthRevision_;
  events_.clear();
  worth_.clear();
  names_.clear();
  nameIndex_.clear();
  holdings_.clear();
  checkHoldingNames_ = false;
  // An index kept from before could point at an unrelated event. ParseCsv clears too, so interest
  // after a load starts a new event.
  openInterest_[0] = openInterest_[1] = -1;
}

std::string_view Ledger::Name(std::uint16_t index) const {
  return index < names_.size() ? std::string_view(names_[index]) : std::string_view{};
}

// Gives kNoName both for an empty name and when the table is full; ParseCsv looks at the field
// itself to tell the two apart. Names stay until Clear, also when their events are dropped, so a
// stored index remains valid. kMaxNames lies well below kNoName, so no real index can equal it.
std::uint16_t Ledger::NameIndex(std::string_view name) {
  if (name.empty()) return kNoName;
  const std::string key(name);
  if (auto it = nameIndex_.find(key); it != nameIndex_.end()) return it->second;
  if (names_.size() >= kMaxNames) return kNoName;
  names_.push_back(key);
  const auto index = static_cast<std::uint16_t>(names_.size() - 1);
  nameIndex_.emplace(key, index);
  return index;
}

std::uint16_t Ledger::LocationHere(const GameWorld& w) {
  const int loc = w.currentLocation;
  if (loc < 0 || loc >= CountWithin(w.locationCount, kMaxLocations)) return kNoName;
  return NameIndex(NameOf(w.locations[loc].name));
}

void Ledger::Add(const LedgerEvent& event) {
  LedgerEvent e = event;
  e.timeMs = NotNegative(e.timeMs);
  e.quantity = NotNegative(e.quantity);
  e.price = NotNegative(e.price);
  e.paid = NotNegative(e.paid);
  for (std::int64_t* v : {&e.cash, &e.bank, &e.debt, &e.cost, &e.profit}) *v = Capped(*v);
  ++revision_;
  ++booked_;
  if (events_.size() >= kMaxEvents) {
    // The oldest quarter goes at once, so a full ledger moves its events
    // rarely.
    const std::size_t drop = kMaxEvents / 4;
    events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(drop));
    // The open interest events move with the rest: with 4096 events dropped, index 5000 becomes
    // 904, while index 4000 is gone and becomes -1, so the next interest opens a new event.
    for (int& open : openInterest_) open = open >= static_cast<int>(drop) ? open - static_cast<int>(drop) : -1;
  }
  events_.push_back(e);
}

void Ledger::AddWorth(const WorthSample& sample) {
  WorthSample s = sample;
  s.timeMs = NotNegative(s.timeMs);
  s.goods = Capped(s.goods);
  ++revision_;
  ++worthRevision_;
  if (worth_.size() >= kMaxWorthSamples) {
    std::size_t kept = 0;
    // Thinned in place: the write position never passes the read position. 8192 samples become
    // 4096, and the first one always stays.
    for (std::size_t i = 0; i < worth_.size(); i += 2) worth_[kept++] = worth_[i];
    worth_.resize(kept);
  }
  worth_.push_back(s);
}

// Afterwards there is exactly one holding for each inventory line, which lets the callers index
// holdings_ with an inventory index they have checked. A line with unchanged units keeps its known
// cost; any other is valued anew: 5 units held against 7 in the inventory at 30 gives a cost of
// 210.
void Ledger::Sync(const GameWorld& w) {
  const auto count = static_cast<std::size_t>(CountWithin(w.inventoryCount, kMaxInventory));
  if (holdings_.size() > count) holdings_.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const ItemRecord& e = w.inventory[i];
    if (i < holdings_.size()) {
      Holding& h = holdings_[i];
      // Holdings from a file may belong to a different inventory, so equal units are not enough
      // the first time and the names have to agree as well.
      if (h.quantity == e.quantity && (!checkHoldingNames_ || Name(h.item) == NameOf(e.name))) continue;
      h = {e.quantity, std::int64_t{e.quantity} * e.price, NameIndex(NameOf(e.name))};
    } else {
      holdings_.push_back({e.quantity, std::int64_t{e.quantity} * e.price, NameIndex(NameOf(e.name))});
    }
  }
  checkHoldingNames_ = false;
}

// Syncs before it sums, so this query can change the holdings and is not const.
std::int64_t Ledger::GoodsAtCost(const GameWorld& w) {
  Sync(w);
  std::int64_t total = 0;
  for (const Holding& h : holdings_) total += Capped(h.cost);  // at most 200 lines: no overflow
  return total;
}

// The holding is updated before Sync, which would otherwise see changed units and value the whole
// line at its latest price. With 10 units that cost 1000 and 5 more bought at 130 on a merged
// line, the holding becomes 15 units at 1650; Sync alone would make it 15 x 130 = 1950.
void Ledger::Purchase(const GameWorld& w, int entry, int n, const ItemRecord& m, int timeMs) {
  const std::int64_t spent = std::int64_t{n} * m.price;
  const int count = CountWithin(w.inventoryCount, kMaxInventory);
  if (entry >= 0 && entry < count) {
    const ItemRecord& e = w.inventory[entry];
    const auto at = static_cast<std::size_t>(entry);
    if (at == holdings_.size() && e.quantity == n) {
      holdings_.push_back({n, spent, NameIndex(NameOf(e.name))});  // a new line
    } else if (at < holdings_.size() && holdings_[at].quantity + std::int64_t{n} == e.quantity) {
      holdings_[at].quantity = e.quantity;  // units added to a line
      holdings_[at].cost = Capped(holdings_[at].cost) + spent;
    }
  }
  // A line that fitted neither case above is valued at its price paid here.
  Sync(w);
  // A purchase has no profit or cost of its own; the money spent counts against profit when the
  // units are sold, used or dropped.
  Add({timeMs, LedgerKind::Buy, LocationHere(w), NameIndex(NameOf(m.name)), n, m.price, 0, -spent, 0, 0, 0, 0});
}

void Ledger::Sale(const GameWorld& w, int n, int timeMs) {
  const int i = w.sellSelection;
  const int loc = w.currentLocation;
  if (i < 0 || i >= CountWithin(w.inventoryCount, kMaxInventory) || loc < 0 ||
      loc >= CountWithin(w.locationCount, kMaxLocations) || w.sellMarketIndex < 0 ||
      w.sellMarketIndex >= CountWithin(w.locations[loc].itemCount, kMaxMarketItems) || n < 1)
    return;
  // Comes after the checks, so a refused sale changes nothing, and before holdings_ is indexed, as
  // it makes sure that the entry exists.
  Sync(w);
  const ItemRecord& e = w.inventory[i];
  const ItemRecord& m = w.locations[loc].items[w.sellMarketIndex];
  Holding& h = holdings_[static_cast<std::size_t>(i)];
  // When all units go, the whole cost goes with them, which also keeps a line of zero units away
  // from the division below.
  const int sold = n < h.quantity ? n : h.quantity;
  // cost x sold / quantity, worked so that no product can overflow.
  const std::int64_t cost =
      sold == h.quantity ? h.cost : h.cost / h.quantity * sold + h.cost % h.quantity * sold / h.quantity;
  // The cost is rounded down and the rest stays with the line: 3 of 7 units that cost 1000 take
  // 142 x 3 + 6 x 3 / 7 = 428 and leave 572, so no dollar is lost over several sales.
  h.cost -= cost;
  h.quantity -= sold;
  // The holdings behind it move up by one, as the inventory lines do once the emptied line is
  // removed there.
  if (h.quantity == 0) holdings_.erase(holdings_.begin() + i);
  const std::int64_t proceeds = std::int64_t{n} * m.price;
  Add({timeMs, LedgerKind::Sell, LocationHere(w), NameIndex(NameOf(e.name)), n, m.price, e.price, proceeds, 0, 0,
       cost, proceeds - cost});
}

void Ledger::Use(const GameWorld& w, int entry, int timeMs) {
  if (entry < 0 || entry >= CountWithin(w.inventoryCount, kMaxInventory)) return;
  Sync(w);
  const ItemRecord& e = w.inventory[entry];
  Holding& h = holdings_[static_cast<std::size_t>(entry)];
  if (h.quantity < 1) return;
  // The last unit takes whatever is left: 3 units that cost 1000 are used up at 333, 333 and 334.
  const std::int64_t cost = h.quantity == 1 ? h.cost : h.cost / h.quantity;
  h.cost -= cost;
  h.quantity -= 1;
  if (h.quantity == 0) holdings_.erase(holdings_.begin() + entry);
  Add({timeMs, LedgerKind::Use, LocationHere(w), NameIndex(NameOf(e.name)), 1, 0, e.price, 0, 0, 0, cost, -cost});
}

// Books one event per inventory line. It needs the inventory still filled, since names, units and
// shown prices come from there and only the cost from the holdings.
void Ledger::DropAll(const GameWorld& w, int timeMs) {
  Sync(w);
  const std::uint16_t here = LocationHere(w);
  for (std::size_t i = 0; i < holdings_.size(); ++i) {
    const ItemRecord& e = w.inventory[i];
    const Holding& h = holdings_[i];
    Add({timeMs, LedgerKind::Drop, here, NameIndex(NameOf(e.name)), e.quantity, 0, e.price, 0, 0, 0, h.cost,
         -h.cost});
  }
  holdings_.clear();
}

void Ledger::Money(const GameWorld& w, LedgerKind kind, int timeMs, std::int64_t cash, std::int64_t bank,
                   std::int64_t debt, std::string_view item) {
  if (cash == 0 && bank == 0 && debt == 0) return;
  // A powerup is booked as one unit whose price is the cash it took: a cash change of -500 gives a
  // price of 500. Other kinds carry no quantity or price.
  const int price = kind == LedgerKind::Powerup ? tarnwick::ClampToInt(-cash) : 0;
  Add({timeMs, kind, LocationHere(w), NameIndex(item), kind == LedgerKind::Powerup ? 1 : 0, price, 0, cash, bank,
       debt, 0, 0});
}

// Interest arriving within kInterestWindowMs of the start of the open event is added to that
// event, which keeps its first time. An event begun at 100000 ms grows until 699999 ms; at 700000
// ms, or at a time before its start, a new one is opened.
void Ledger::AddInterest(LedgerKind kind, int timeMs, std::int64_t dollars) {
  if (dollars == 0 || (kind != LedgerKind::Interest && kind != LedgerKind::LoanInterest)) return;
  const bool deposit = kind == LedgerKind::Interest;
  int& open = openInterest_[deposit ? 0 : 1];
  if (open >= 0 && static_cast<std::size_t>(open) < events_.size()) {
    LedgerEvent& e = events_[static_cast<std::size_t>(open)];
    if (e.kind == kind && timeMs >= e.timeMs && std::int64_t{timeMs} - e.timeMs < kInterestWindowMs) {
      std::int64_t& sum = deposit ? e.bank : e.debt;
      sum = Capped(sum + Capped(dollars));
      ++revision_;
      return;
    }
  }
  Add({timeMs, kind, kNoName, kNoName, 0, 0, 0, 0, deposit ? dollars : 0, deposit ? 0 : dollars, 0, 0});
  // Taken from the size after Add, because Add may have dropped the oldest quarter and shifted the
  // indexes.
  open = static_cast<int>(events_.size()) - 1;
}

void Ledger::SampleWorth(const GameWorld& w, int timeMs) {
  const WorthSample s{timeMs, w.cash, w.bankBalance, w.debt, GoodsAtCost(w)};
  if (!worth_.empty()) {
    const WorthSample& last = worth_.back();
    // The time is left out of the comparison, so beats at which nothing moved add no sample.
    if (last.cash == s.cash && last.bank == s.bank && last.debt == s.debt && last.goods == s.goods) return;
  }
  AddWorth(s);
}

LedgerTotals Ledger::Totals() const {
  LedgerTotals t;
  // These hold positions in the result vectors and not pointers, as a vector may move its elements
  // when it grows.
  std::unordered_map<std::uint16_t, std::size_t> itemAt, locationAt;
  auto itemTotals = [&](std::uint16_t name) -> ItemTotals& {
    auto [it, added] = itemAt.emplace(name, t.items.size());
    if (added) t.items.push_back({std::string(Name(name))});
    return t.items[it->second];
  };
  auto locationTotals = [&](std::uint16_t name) -> LocationTotals* {
    // An event without a location counts for no place, whereas one without an item name is still
    // summed, under an empty name.
    if (name == kNoName) return nullptr;
    auto [it, added] = locationAt.emplace(name, t.locations.size());
    if (added) t.locations.push_back({std::string(Name(name))});
    return &t.locations[it->second];
  };

  for (const LedgerEvent& e : events_) {
    KindTotals& k = t.kinds[KindIndex(e.kind)];
    ++k.count;
    k.cash += e.cash;
    k.bank += e.bank;
    k.debt += e.debt;
    LocationTotals* place = locationTotals(e.location);
    switch (e.kind) {
      case LedgerKind::Buy: {
        ItemTotals& item = itemTotals(e.item);
        item.unitsBought += e.quantity;
        // The cash of a purchase is negative, so subtracting it makes the spending positive.
        item.spent -= e.cash;
        if (place) place->spent -= e.cash;
        break;
      }
      case LedgerKind::Sell:
      case LedgerKind::Use:
      case LedgerKind::Drop: {
        ItemTotals& item = itemTotals(e.item);
        std::int64_t& units = e.kind == LedgerKind::Sell  ? item.unitsSold
                              : e.kind == LedgerKind::Use ? item.unitsUsed
                                                          : item.unitsDropped;
        units += e.quantity;
        // Use and Drop are booked with no cash and a profit of -cost, so the same sums serve all
        // three kinds, and lost goods lower the profit of the item and the place.
        item.proceeds += e.cash;
        item.cost += e.cost;
        item.profit += e.profit;
        t.profit += e.profit;
        if (place) {
          place->proceeds += e.cash;
          place->profit += e.profit;
        }
        break;
      }
      case LedgerKind::Deposit:
      case LedgerKind::Withdraw:
        break;  // the player's own money, from one pocket to the other
      default:
        // Interest is booked without a location, so it never gets here with a place.
        if (place) place->other += e.cash;
        break;
    }
  }
  // The profits are swapped between the two sides and the names are not: higher profit comes
  // first, equal profits go by name from A on.
  std::sort(t.items.begin(), t.items.end(), [](const ItemTotals& a, const ItemTotals& b) {
    return std::tie(b.profit, a.item) < std::tie(a.profit, b.item);
  });
  std::sort(t.locations.begin(), t.locations.end(), [](const LocationTotals& a, const LocationTotals& b) {
    return std::tie(b.profit, a.location) < std::tie(a.profit, b.location);
  });
  return t;
}

// An estimate: it counts reserved capacity, not just what is in use, and assumes three pointers of
// overhead for each map node.
std::size_t Ledger::MemoryBytes() const {
  std::size_t bytes = sizeof *this + events_.capacity() * sizeof(LedgerEvent) +
                      worth_.capacity() * sizeof(WorthSample) + names_.capacity() * sizeof(std::string) +
                      holdings_.capacity() * sizeof(Holding);
  for (const std::string& n : names_) bytes += n.capacity() + 1;
  bytes += nameIndex_.bucket_count() * sizeof(void*);
  for (const auto& [key, value] : nameIndex_) bytes += sizeof(std::string) + key.capacity() + 1 + 3 * sizeof(void*);
  return bytes;
}

void Ledger::AppendCsv(std::string& out, bool forSpreadsheet) const {
  // Every name quoted once.
  std::vector<std::string> quoted(names_.size());
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (forSpreadsheet)
      tarnwick::csv::AppendTextForSpreadsheet(quoted[i], names_[i]);
    else
      tarnwick::csv::AppendField(quoted[i], names_[i]);
  }
  out.append(kLedgerHeader);
  out.push_back('\n');
  tarnwick::csv::Builder lines(out, events_.size() * 100 + worth_.size() * 60);
  // kNoName lies beyond the table and leaves the field empty; the commas around it come from the
  // caller.
  auto text = [&](std::uint16_t name) {
    if (name < quoted.size()) lines.Text(quoted[name]);
  };
  // Puts a comma before each value and ends the line, so the eight numbers complete the four
  // leading fields to twelve.
  auto numbers = [&](std::initializer_list<std::int64_t> values) {
    for (std::int64_t v : values) {
      lines.Char(',');
      lines.Int(v);
    }
    lines.Char('\n');
  };
  auto event = [&](const LedgerEvent& e) {
    lines.Int(e.timeMs);
    lines.Char(',');
    lines.Text(LedgerKindName(e.kind));
    lines.Char(',');
    text(e.location);
    lines.Char(',');
    text(e.item);
    numbers({e.quantity, e.price, e.paid, e.cash, e.bank, e.debt, e.cost, e.profit});
  };
  auto worth = [&](const WorthSample& s) {
    lines.Int(s.timeMs);
    lines.Text(",worth,,");
    numbers({0, 0, 0, s.cash, s.bank, s.debt, s.goods, 0});
  };

  if (forSpreadsheet) {
    for (const LedgerEvent& e : events_) event(e);
    return;
  }
  // The two lists merged by time, each keeping its order; an event goes
  // before a sample of the same time.
  std::size_t j = 0;
  for (const LedgerEvent& e : events_) {
    for (; j < worth_.size() && worth_[j].timeMs < e.timeMs; ++j) worth(worth_[j]);
    event(e);
  }
  for (; j < worth_.size(); ++j) worth(worth_[j]);
  // Written in inventory order, because a holding has no line number in the file: its position
  // alone tells which line it belongs to.
  for (const Holding& h : holdings_) {
    lines.Text("0,holding,,");
    text(h.item);
    numbers({h.quantity, 0, 0, 0, 0, 0, h.cost, 0});
  }
}

std::string Ledger::FormatCsv() const {
  std::string out;
  AppendCsv(out, false);
  return out;
}

std::string Ledger::FormatExportCsv() const {
  std::string out;
  AppendCsv(out, true);
  return out;
}

// Each line is checked in full before it is stored, and a line with a problem is noted and left
// out while reading goes on.
bool Ledger::ParseCsv(std::string_view text, std::string& problem) {
  Clear();
  using tarnwick::csv::ParseInt;
  return tarnwick::csv::ReadWithHeader(
      text, {kLedgerFields, kNameSize - 1}, kLedgerHeader, "the header \"time_ms,kind,location,item,...\" is missing",
      problem, [&](const auto& f, const auto& note) {
        if (f.size() != kLedgerFields) {
          note("a line needs 12 fields");
          return;
        }
        std::int64_t v[9];  // time, quantity, price, paid, cash, bank, debt, cost, profit
        bool ok = ParseInt(f[0], 0, INT_MAX, v[0]);
        // v leaves out the three text fields, so from the quantity on field k + 3 goes to v[k]:
        // the cash in f[7] lands in v[4]. These bounds make the later casts to int lossless.
        for (int k = 1; k <= 3 && ok; ++k) ok = ParseInt(f[static_cast<std::size_t>(k + 3)], 0, INT_MAX, v[k]);
        // The same limit as in Capped, so amounts that Add let through are accepted again.
        for (int k = 4; k <= 8 && ok; ++k)
          ok = ParseInt(f[static_cast<std::size_t>(k + 3)], -kMoneyLimit, kMoneyLimit, v[k]);
        if (!ok) {
          note("a number is missing or out of range");
          return;
        }
        const int time = static_cast<int>(v[0]);
        const std::string& kind = f[1];

        if (kind == kWorthName || kind == kHoldingName) {
          const bool worth = kind == kWorthName;
          // Both kinds must leave the location empty; a worth line must have no item and a holding
          // line must have one.
          if (!f[2].empty() || worth != f[3].empty()) {
            note("a worth or holding line holds a location or misses its item");
            return;
          }
          if (worth) {
            // Balances of a sample are int, narrower than the money limit checked above, so they
            // need their own check before the cast.
            if (v[4] < INT_MIN || v[4] > INT_MAX || v[5] < INT_MIN || v[5] > INT_MAX || v[6] < INT_MIN || v[6] > INT_MAX) {
              note("a balance of a worth line is out of range");
              return;
            }
            AddWorth({time, static_cast<int>(v[4]), static_cast<int>(v[5]), static_cast<int>(v[6]), v[7]});
          } else {
            if (v[1] < 1 || holdings_.size() >= static_cast<std::size_t>(kMaxInventory)) {
              note("a holding line needs at least one unit, and at most 200 lines");
              return;
            }
            const std::uint16_t item = NameIndex(f[3]);
            if (item == kNoName) {
              note("too many names");
              return;
            }
            holdings_.push_back({static_cast<int>(v[1]), v[7], item});
            // Makes the next Sync compare names, as the file may not fit the inventory it is used
            // with.
            checkHoldingNames_ = true;
          }
          return;
        }

        int k = 0;
        while (k < kLedgerKindCount && kKindNames[k] != kind) ++k;
        if (k == kLedgerKindCount) {
          note("the kind of event is unknown");
          return;
        }
        const std::uint16_t location = NameIndex(f[2]);
        const std::uint16_t item = NameIndex(f[3]);
        // kNoName for a field that is not empty can only mean that the name table is full.
        if ((location == kNoName && !f[2].empty()) || (item == kNoName && !f[3].empty())) {
          note("too many names");
          return;
        }
        // Going through Add keeps the event limit for long files too, and counts the loaded events
        // in booked_.
        Add({time, static_cast<LedgerKind>(k), location, item, static_cast<int>(v[1]), static_cast<int>(v[2]),
             static_cast<int>(v[3]), v[4], v[5], v[6], v[7], v[8]});
      });
}

// The money ledger: every event that moves the player's money or goods, with
// its game time, location and amounts, and the player's net worth sampled at
// the price beats.
//
// Realised profit. A sale is booked against what the units sold really cost.
// The ledger keeps, beside every inventory line, the units it holds and the
// money paid for them: with separate lines per price (ini_SIDP 1) that is the
// line's price paid times the units; with merged lines (ini_SIDP 0) a line
// that took units at several prices shows the latest price as its price
// paid, and the ledger books the sale at the average of what was paid
// instead, so that the profits of all sales add up to proceeds minus
// spending. The line's shown price paid is kept beside it (`paid`). Where the
// ledger has not followed a line (a game loaded without its journal), the
// line counts at its price paid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gameworld.h"

enum class LedgerKind : std::uint8_t {
  Buy,           // goods bought: cash -quantity x price
  Sell,          // goods sold: cash +quantity x price; cost and profit
  Use,           // a health item used: its cost is gone (profit -cost)
  Drop,          // goods dropped in an incident: their cost is gone
  Powerup,       // a powerup bought: cash -price
  Deposit,       // cash into the bank account
  Withdraw,      // bank account into cash
  Loan,          // a loan paid into the account: bank +, debt +
  Repay,         // the debt paid from the account: bank -, debt -
  Interest,      // deposit interest credited: bank +
  LoanInterest,  // loan interest charged: debt +
  Fee,           // the protection fee (cash -), or the lord's collection (cash +)
  Bribe,         // a bribe paid, or the cash an opponent took
  Surrender,     // half the cash taken in a surrender
};
inline constexpr int kLedgerKindCount = 14;

// The word for a kind in ledger.csv ("buy", "loan-interest", ...).
std::string_view LedgerKindName(LedgerKind kind);

inline constexpr std::uint16_t kNoName = 0xFFFF;

struct LedgerEvent {
  int timeMs;
  LedgerKind kind;
  std::uint16_t location;  // Ledger::Name; kNoName for interest
  std::uint16_t item;      // goods or powerup; kNoName for money only
  int quantity;            // units
  int price;               // unit price of the trade (powerup: its price)
  int paid;                // Sell, Use, Drop: the line's price paid as shown
  std::int64_t cash;       // change of cash
  std::int64_t bank;       // change of the bank balance
  std::int64_t debt;       // change of the debt
  std::int64_t cost;       // Sell, Use, Drop: what the units cost
  std::int64_t profit;     // Sell: proceeds - cost; Use, Drop: -cost
};

// Cash, bank balance and debt at a price beat, and the goods at what they cost.
struct WorthSample {
  int timeMs;
  int cash;
  int bank;
  int debt;
  std::int64_t goods;
  std::int64_t Net() const { return std::int64_t{cash} + bank - debt; }
  std::int64_t WithGoods() const { return Net() + goods; }
};

struct ItemTotals {
  std::string item;
  std::int64_t unitsBought = 0, unitsSold = 0, unitsUsed = 0, unitsDropped = 0;
  std::int64_t spent = 0;     // on buying
  std::int64_t proceeds = 0;  // of selling
  std::int64_t cost = 0;      // of the units sold, used and dropped
  std::int64_t profit = 0;    // realised
};

struct LocationTotals {
  std::string location;
  std::int64_t spent = 0, proceeds = 0;
  std::int64_t profit = 0;  // realised on the sales made there
  std::int64_t other = 0;   // what else cost or brought cash there (fees, bribes, powerups...);
                            // deposits and withdrawals only move the player's own money
};

struct KindTotals {
  std::int64_t count = 0, cash = 0, bank = 0, debt = 0;
};

struct LedgerTotals {
  std::vector<ItemTotals> items;          // by realised profit, highest first, then name
  std::vector<LocationTotals> locations;  // the same
  KindTotals kinds[kLedgerKindCount];     // indexed by LedgerKind
  std::int64_t profit = 0;                // realised, all goods
};

class Ledger {
 public:
  // About 1 MB of events at most (a long game books a few thousand); the
  // oldest go first.
  static constexpr std::size_t kMaxEvents = 16384;
  // Net worth samples; when full every second one is dropped, so the whole
  // game stays covered at a coarser step.
  static constexpr std::size_t kMaxWorthSamples = 8192;
  // Interest is booked as one event per kind for each ten minutes of play.
  static constexpr int kInterestWindowMs = 600'000;
  static constexpr std::size_t kMaxNames = 4096;

  Ledger();
  void Clear();

  // --- Recording (the rules call these as they move money) -------------------
  // After AddPurchase put n units of m into inventory line `entry`.
  void Purchase(const GameWorld& w, int entry, int n, const ItemRecord& m, int timeMs);
  // Before RemoveSale sells n units of line sellSelection to entry
  // sellMarketIndex of the current location.
  void Sale(const GameWorld& w, int n, int timeMs);
  // Before one unit of inventory line `entry` is used.
  void Use(const GameWorld& w, int entry, int timeMs);
  // Before the whole inventory is dropped.
  void DropAll(const GameWorld& w, int timeMs);
  // Money moved at the current location (item: a powerup's name, or empty).
  void Money(const GameWorld& w, LedgerKind kind, int timeMs, std::int64_t cash, std::int64_t bank,
             std::int64_t debt, std::string_view item = {});
  // Interest credited (Interest) or charged (LoanInterest), in whole dollars.
  void AddInterest(LedgerKind kind, int timeMs, std::int64_t dollars);
  // A net worth sample, stored when anything in it changed.
  void SampleWorth(const GameWorld& w, int timeMs);
  // What the inventory cost (see the note on realised profit).
  std::int64_t GoodsAtCost(const GameWorld& w);

  // --- Queries ------------------------------------------------------------
  const std::vector<LedgerEvent>& Events() const { return events_; }
  const std::vector<WorthSample>& Worth() const { return worth_; }
  std::string_view Name(std::uint16_t index) const;
  LedgerTotals Totals() const;
  std::size_t MemoryBytes() const;
  // Changes whenever the events or the net worth samples do (an event added
  // or an interest event grown, a sample added, the content cleared or read).
  std::uint64_t Revision() const { return revision_; }
  // The same for the net worth samples alone.
  std::uint64_t WorthRevision() const { return worthRevision_; }
  // Counts every event booked (interest growing in its open event is not a
  // new one); it never goes back, also when old events are dropped.
  std::uint64_t EventsBooked() const { return booked_; }

  // --- ledger.csv -----------------------------------------------------------
  // Header "time_ms,kind,location,item,quantity,price,paid,cash,bank,debt,
  // cost,profit"; one line an event, with the net worth samples among them
  // in time order as kind "worth" (cash, bank and debt hold the balances,
  // cost the goods at cost), and at the end one line "holding" for each
  // inventory line the ledger follows (item, quantity, cost), so a loaded
  // game goes on booking sales at what the goods really cost.
  std::string FormatCsv() const;
  // The events only, with the same columns, for a spreadsheet: texts that
  // would start a formula are guarded with a leading '.
  std::string FormatExportCsv() const;
  // Replaces the content with what `text` holds; damaged lines are skipped
  // and the first problem is described in `problem` ("line N: ..."), with
  // false as the result.
  bool ParseCsv(std::string_view text, std::string& problem);

 private:
  struct Holding {
    int quantity;
    std::int64_t cost;
    std::uint16_t item;  // name of the line, checked once after a file was read
  };

  std::uint16_t NameIndex(std::string_view name);
  std::uint16_t LocationHere(const GameWorld& w);
  void Add(const LedgerEvent& e);
  void AddWorth(const WorthSample& s);
  // Brings the holdings in line with the inventory: a line whose units differ
  // from what the ledger followed counts at its price paid.
  void Sync(const GameWorld& w);
  void AppendCsv(std::string& out, bool forSpreadsheet) const;

  std::uint64_t revision_ = 0;
  std::uint64_t worthRevision_ = 0;
  std::uint64_t booked_ = 0;
  std::vector<LedgerEvent> events_;
  std::vector<WorthSample> worth_;
  std::vector<std::string> names_;
  std::unordered_map<std::string, std::uint16_t> nameIndex_;
  std::vector<Holding> holdings_;
  bool checkHoldingNames_ = false;  // the holdings came from a file
  int openInterest_[2] = {-1, -1};  // events_ index of the interest still adding up, per kind
};

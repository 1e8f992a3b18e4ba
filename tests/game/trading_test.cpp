/*
 * Checks the rules for buying and selling goods, the parser for typed quantities and the hint
 * texts, using a small world of two locations. A trade takes two calls: the command stores the
 * chosen row in the world and says whether its dialog opens, then the confirm call reads that row
 * back together with the typed text. Tests of the confirm step therefore run the command first or
 * write the selection themselves. Message boxes go to a recording prompter and are compared in
 * order. The settings are globals of the process, so the fixture puts them back after each test.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "gameworld.h"
#include "support.h"
#include "textutil.h"
#include "trading.h"

namespace {

using testing_support::RecordingPrompter;

// The part of a recorded box that the tables spell out. The caption is left out because BoxesOf
// checks that it is empty.
struct Box {
  std::string text;
  PromptIcon icon;
};

// Reduces the recorded boxes to text and icon. The caption check sits here so that each comparison
// of boxes also covers it, and the box text is printed to show which one failed.
std::vector<Box> BoxesOf(const RecordingPrompter& p) {
  std::vector<Box> out;
  for (const auto& b : p.boxes) {
    EXPECT_EQ(b.caption, "") << b.text;
    out.push_back({b.text, b.icon});
  }
  return out;
}

// A wrong number of boxes ends this helper before the loop could index past the shorter list. The
// assertion returns from the helper alone, so the calling test still runs its remaining checks.
void ExpectBoxes(const RecordingPrompter& p, const std::vector<Box>& expected) {
  const std::vector<Box> got = BoxesOf(p);
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].text, expected[i].text) << "box " << i;
    EXPECT_EQ(got[i].icon, expected[i].icon) << "box " << i;
  }
}

// Builds a marketplace or inventory record. The empty braces give the fields not set here a
// defined value. The description is derived from the name, so "Tar" gives "Tar from the docks",
// which the hint tests expect. The price range of 1 to 1000 is the source of the 999 in the Silk
// hint.
ItemRecord Item(const char* name, int quantity, int price) {
  ItemRecord r{};
  tarnwick::CopyText(r.name, name);
  tarnwick::CopyText(r.description, std::string(name) + " from the docks");
  r.quantity = quantity;
  r.price = price;
  r.minPrice = 1;
  r.maxPrice = 1000;
  return r;
}

// These texts are compared whole, so spelling, blanks and line breaks must match what the rules
// produce, character for character.
const std::string kNoBuyRow = "No item selected.\nPlease select an item to buy from the MarketPlace";
const std::string kSoldOut = "There are no more items of this kind\navailable for sale.";
const std::string kBankrupt = "Warning!\nPurchasing this item can make you bankrupt!";
const std::string kNoCash = "You don't have enough money,\nto buy this item.";
const std::string kFull =
    "Your inventory is full!\nYou can't hold more then 15 items.\nSell or use some items\nbefore you can buy new ones.";
// Belongs to the confirm step and differs from the text of the Buy button. It appears when the
// maximum has dropped to 0 and the typed text also reads as 0, even if the stock ran out and not
// the cash.
const std::string kNoCashAtConfirm = "ERROR : You don't have enough money\nto buy this item";
const std::string kNoSellRow = "No item selected.\nPlease select an item to sell, from your inventory";
const std::string kNotTraded =
    "You can't sell this item on this marketplace.\nYou can only sell items which exist on the current "
    "marketplace.\n\nPlease try on a different marketplace, by selecting a new location.";
const std::string kLowerPrice =
    "Warning:\n\nYou are about the sell the item at a lower price\nthen what you have paid for,initially.";

// The number is the maximum at the moment of confirming, which can differ from the one the dialog
// opened with.
std::string InvalidBuy(int max) {
  return "ERROR : Invalid quantity entered \nYou can buy up to " + std::to_string(max) + " items";
}
std::string InvalidSell(int n) {
  return "ERROR : Invalid quantity entered \nYou can sell up to " + std::to_string(n) + " items";
}

// Two locations: the docks (Rope twice, Tar, Salt) and the market, which
// trades Silk only. The player stands in the docks.
class TradingTest : public ::testing::Test {
 protected:
  // The globals are saved before Reset overwrites them. In the other order TearDown would restore
  // the test's own values.
  void SetUp() override {
    savedWarning = ini_Warning;
    savedSidp = ini_SIDP;
    Reset();
  }
  // Without this, a test that switched warnings off would change the outcome of later tests in the
  // same process.
  void TearDown() override {
    ini_Warning = savedWarning;
    ini_SIDP = savedSidp;
  }

  // A fresh world, settings and prompter (for each row of a table).
  void Reset() {
    prompter.boxes.clear();
    ini_Warning = 1;
    ini_SIDP = 0;
    // Replaces the whole world, so a reference taken earlier through Docks() is no longer valid.
    // Loops that call Reset fetch their entries again in each round.
    w = std::make_unique<GameWorld>();
    w->locationCount = 2;
    Location& docks = w->locations[0];
    tarnwick::CopyText(docks.name, "Docks");
    // Rope stands at index 0 for 100 and at index 2 for 30. The two prices reveal whether a lookup
    // by name took the first or the last match.
    docks.items[0] = Item("Rope", 50, 100);
    docks.items[1] = Item("Tar", 5, 100);
    docks.items[2] = Item("Rope", 40, 30);  // the same name again
    // A stock of 0 makes row 3 the sold-out case while it still counts as an entry of the
    // marketplace.
    docks.items[3] = Item("Salt", 0, 10);
    docks.itemCount = 4;
    Location& market = w->locations[1];
    tarnwick::CopyText(market.name, "Market");
    market.items[0] = Item("Silk", 10, 500);
    market.itemCount = 1;
    // With these sums one Rope leaves 1000 + 1000 - 100 = 1900, well above the debt of 800, so the
    // bankruptcy warning stays away unless a test changes the money.
    w->cash = 1000;
    w->bankBalance = 1000;
    w->debt = 800;
    w->currentLocation = 0;
  }

  ItemRecord& Docks(int i) { return w->locations[0].items[i]; }
  // Puts goods straight into the next inventory slot without touching cash or stock. In an
  // inventory record the price field holds what the player paid. The carried units are raised as
  // well, because the room left is worked out from them and not from the number of entries.
  void Hold(const char* name, int quantity, int pricePaid) {
    ItemRecord& e = w->inventory[w->inventoryCount++];
    e = Item(name, quantity, pricePaid);
    w->unitsCarried += quantity;
  }

  std::unique_ptr<GameWorld> w;
  RecordingPrompter prompter;
  int savedWarning = 0, savedSidp = 0;
};

// --- the typed quantity ---------------------------------------------------

TEST(TradingParse, DecimalConversionOfATypedQuantity) {
  // Leading white space is skipped, a sign must touch its digits, and reading stops at the first
  // other character. So " 1 2" gives 1, while "- 3" gives 0 because a blank follows the sign.
  struct Case {
    std::string text;
    int value;
  } cases[] = {
      {"", 0},
      {"7", 7},
      {"  42", 42},
      {"\t\n\v\f\r 5", 5},
      {"12abc", 12},
      {" 1 2", 1},
      {"abc", 0},
      {"+3", 3},
      {"-3", -3},
      {"- 3", 0},
      {"0000000000000000000000000009", 9},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      // beyond the int range: the nearest end of it, never undefined
      {"2147483648", INT_MAX},
      {"-2147483649", INT_MIN},
      {"12345678901234567890", INT_MAX},
      {"-12345678901234567890", INT_MIN},
      // only the first 1024 characters count
      {std::string(1023, ' ') + "7", 7},
      {std::string(1024, ' ') + "7", 0},
      {std::string(1020, ' ') + "12345", 1234},
  };
  // The last rows mark the edge of the length limit: 1020 blanks leave room for four more
  // characters, so "12345" is read as 1234.
  for (const Case& c : cases) EXPECT_EQ(ParseTypedNumber(c.text), c.value) << '"' << c.text << '"';
}

// --- buying ---------------------------------------------------------------

TEST_F(TradingTest, PurchasableMaximumIsTheSmallestOfCashStockAndRoom) {
  // The expected maximum is the smallest of cash / price, stock and 15 - carried. In the second
  // row these are 100, 50 and 3, so the answer is 3. In the fourth, 399 / 100 is cut to 3.
  struct Case {
    int cash, price, stock, carried, max;
  } cases[] = {
      {100, 100, 50, 0, 1},         // cash exactly one price
      {10000, 100, 50, 12, 3},      // room left
      {10000, 100, 2, 0, 2},        // stock
      {399, 100, 50, 0, 3},         // cash, truncated
      {99, 100, 50, 0, 0},
      {10000, 100, 50, 15, 0},
      {1000, 0, 50, 0, 0},          // a price below 1 never divides by zero
      {1000, -5, 50, 0, 0},
      {-500, 100, 50, 0, 0},        // never below 0
      {INT_MAX, 1, INT_MAX, 0, 15},
  };
  // Each row sets cash and carried units itself and passes its own item, so the world need not be
  // rebuilt between rows.
  for (const Case& c : cases) {
    w->cash = c.cash;
    w->unitsCarried = c.carried;
    ItemRecord m = Item("Rope", c.stock, c.price);
    EXPECT_EQ(PurchasableMaximum(*w, m), c.max) << c.cash << " " << c.price << " " << c.stock << " " << c.carried;
  }
}

// Every way the Buy button ends, with its boxes in order. None changes the
// world beyond buySelection.
TEST_F(TradingTest, BuyCommandBoxesInOrder) {
  // The rows fix the order of the checks as well as their results. The warning compares cash +
  // bank - price with the debt: 500 + 0 - 100 = 400 is below 401 and warns, but a debt of 400 does
  // not. The warning stops nothing by itself. With 99 in cash both boxes appear, the warning
  // first, and it is the second check that keeps the dialog shut.
  struct Case {
    const char* what;
    int row;
    int cash, bank, debt, carried, warning;
    bool opens;
    // A row outside the marketplace is stored as -1. An existing row is stored even if the dialog
    // then stays closed, as with the sold-out row 3.
    int selection;
    std::vector<Box> boxes;
  } cases[] = {
      {"no row", -1, 1000, 1000, 800, 0, 1, false, -1, {{kNoBuyRow, PromptIcon::None}}},
      {"row beyond the marketplace", 4, 1000, 1000, 800, 0, 1, false, -1, {{kNoBuyRow, PromptIcon::None}}},
      {"sold out", 3, 1000, 1000, 800, 0, 1, false, 3, {{kSoldOut, PromptIcon::None}}},
      {"cash exactly one price", 0, 100, 0, 0, 0, 1, true, 0, {}},
      {"bankruptcy warning before not enough cash", 0, 99, 0, 0, 0, 1, false, 0,
       {{kBankrupt, PromptIcon::Information}, {kNoCash, PromptIcon::None}}},
      {"not enough cash, warnings off", 0, 99, 0, 0, 0, 0, false, 0, {{kNoCash, PromptIcon::None}}},
      {"warning only, the dialog still opens", 0, 500, 0, 401, 0, 1, true, 0,
       {{kBankrupt, PromptIcon::Information}}},
      {"money after one unit equal to the debt: no warning", 0, 500, 0, 400, 0, 1, true, 0, {}},
      {"warning against the bank too", 0, 200, 300, 401, 0, 1, true, 0, {{kBankrupt, PromptIcon::Information}}},
      {"inventory full", 0, 1000, 1000, 800, 15, 1, false, 0, {{kFull, PromptIcon::Information}}},
      {"room for one more", 0, 1000, 1000, 800, 14, 1, true, 0, {}},
      {"no overflow in the warning", 0, INT_MAX, INT_MAX, INT_MAX, 0, 1, true, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    w->cash = c.cash;
    w->bankBalance = c.bank;
    w->debt = c.debt;
    w->unitsCarried = c.carried;
    // Neither -1 nor a row used in the table, so a command that failed to write the selection
    // would be noticed.
    w->buySelection = 99;
    ini_Warning = c.warning;
    EXPECT_EQ(BuyCommand(*w, c.row, prompter), c.opens);
    EXPECT_EQ(w->buySelection, c.selection);
    ExpectBoxes(prompter, c.boxes);
    EXPECT_EQ(w->cash, c.cash);
    EXPECT_EQ(w->inventoryCount, 0);
    EXPECT_EQ(Docks(0).quantity, 50);
  }
}

// Row 1 is Tar at 100, so with 70 in cash the logged pair reads 100/70, price first. Warnings are
// off to leave the cash check as the one that speaks.
TEST_F(TradingTest, NotEnoughCashWritesTheDeveloperLines) {
  testing_support::CapturedLog captured;
  ini_Warning = 0;
  w->cash = 70;
  EXPECT_FALSE(BuyCommand(*w, 1, prompter));
  EXPECT_EQ(captured.Text(),
            "Starting Tarnwick ...\r\n[DEVELOPER]void CTarnwickDlg::OnBuyItem() "
            "\r\n[DEVELOPER]price/cash = 100/70\r\n[DEVELOPER]-------------------------------"
            "\r\nTarnwick game ended.");
}

// The captured text has a start and an end line around whatever the rules write. Those two lines
// alone mean that nothing was logged by either step of the purchase.
TEST_F(TradingTest, APurchaseLogsNothing) {
  testing_support::CapturedLog captured;
  ASSERT_TRUE(BuyCommand(*w, 1, prompter));
  ASSERT_TRUE(ConfirmBuy(*w, "2", prompter));
  EXPECT_EQ(captured.Text(), "Starting Tarnwick ...\r\nTarnwick game ended.");
}

// Cash would allow 100 units and the stock 50, but 15 - 12 leaves room for 3. The maximum is found
// through the stored selection, and a selection that names no entry gives 0.
TEST_F(TradingTest, BuyDialogOpensWithTheMaximum) {
  w->cash = 10000;
  w->unitsCarried = 12;
  ASSERT_TRUE(BuyCommand(*w, 0, prompter));
  EXPECT_EQ(BuyDialogMaximum(*w), 3);
  EXPECT_EQ(BuyDialogInfo(3), "INFO : You can buy up to 3 items.");
  w->buySelection = -1;
  EXPECT_EQ(BuyDialogMaximum(*w), 0);
  w->buySelection = 4;  // beyond the marketplace
  EXPECT_EQ(BuyDialogMaximum(*w), 0);
}

// Tar: price 100, stock 5, cash 1000, nothing carried: the dialog offers 5.
// `price` and `stock` are what the economy made of them while the dialog was
// open.
TEST_F(TradingTest, ConfirmBuy) {
  // The confirm step works out the maximum afresh and holds the typed number against it. It closes
  // the dialog in two cases: a purchase went through, or both the number and the maximum are 0. At
  // a price of 300 the maximum is 1000 / 300 = 3, so "5" is refused with a box that names 3, while
  // "3" is bought.
  struct Case {
    const char* what;
    std::string text;
    int price, stock;
    bool closes;
    int bought;
    std::vector<Box> boxes;
  } cases[] = {
      {"everything offered", "5", 100, 5, true, 5, {{"5 item(s) purchased succesfully!", PromptIcon::None}}},
      {"leading blanks", "  3", 100, 5, true, 3, {{"3 item(s) purchased succesfully!", PromptIcon::None}}},
      {"trailing letters", "2x", 100, 5, true, 2, {{"2 item(s) purchased succesfully!", PromptIcon::None}}},
      {"empty box", "", 100, 5, false, 0, {{InvalidBuy(5), PromptIcon::None}}},
      {"zero", "0", 100, 5, false, 0, {{InvalidBuy(5), PromptIcon::None}}},
      {"negative", "-2", 100, 5, false, 0, {{InvalidBuy(5), PromptIcon::None}}},
      {"above the maximum", "6", 100, 5, false, 0, {{InvalidBuy(5), PromptIcon::None}}},
      {"20 digits", "12345678901234567890", 100, 5, false, 0, {{InvalidBuy(5), PromptIcon::None}}},
      {"price rose: the maximum is worked out again", "5", 300, 5, false, 0, {{InvalidBuy(3), PromptIcon::None}}},
      {"price rose, fewer units at the new price", "3", 300, 5, true, 3,
       {{"3 item(s) purchased succesfully!", PromptIcon::None}}},
      {"price rose beyond the cash, box emptied", "", 1001, 5, true, 0, {{kNoCashAtConfirm, PromptIcon::None}}},
      {"price rose beyond the cash, quantity still typed", "5", 1001, 5, false, 0,
       {{InvalidBuy(0), PromptIcon::None}}},
      {"stock bought up", "0", 100, 0, true, 0, {{kNoCashAtConfirm, PromptIcon::None}}},
      // Beyond the int range is above any maximum, also one of 0: the dialog
      // stays open and says so.
      {"beyond the int range, maximum 0", "99999999999", 1001, 5, false, 0, {{InvalidBuy(0), PromptIcon::None}}},
      {"beyond the int range, stock bought up", "99999999999", 100, 0, false, 0, {{InvalidBuy(0), PromptIcon::None}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    // The dialog has to open at the original price and stock. Had the row's values been set before
    // this call, a price of 1001 or a stock of 0 would have kept it shut and ended the test.
    ASSERT_TRUE(BuyCommand(*w, 1, prompter));
    prompter.boxes.clear();
    Docks(1).price = c.price;
    Docks(1).quantity = c.stock;
    EXPECT_EQ(ConfirmBuy(*w, c.text, prompter), c.closes);
    ExpectBoxes(prompter, c.boxes);
    // The price charged is the one in force when confirming: three units at 300 leave 1000 - 900 =
    // 100. A refused or empty purchase has 0 bought and must leave the cash at 1000.
    EXPECT_EQ(w->cash, 1000 - c.bought * c.price);
    EXPECT_EQ(Docks(1).quantity, c.stock - c.bought);
    EXPECT_EQ(w->unitsCarried, c.bought);
    EXPECT_EQ(w->inventoryCount, c.bought > 0 ? 1 : 0);
    if (c.bought > 0) {
      EXPECT_STREQ(w->inventory[0].name, "Tar");
      EXPECT_EQ(w->inventory[0].quantity, c.bought);
      // The inventory remembers the price actually paid, which later decides whether a sale counts
      // as a loss or a profit.
      EXPECT_EQ(w->inventory[0].price, c.price);
    }
  }
}

// The selection is written directly because BuyCommand would turn row 7 into -1. With no entry the
// maximum is 0: the empty text reads as 0 and closes the dialog, while "1" is above the maximum
// and keeps it open. The boxes of both calls add up in the prompter, hence two are expected.
TEST_F(TradingTest, ConfirmBuyWithoutAnEntryBuysNothing) {
  w->buySelection = 7;  // beyond the marketplace of four entries
  EXPECT_TRUE(ConfirmBuy(*w, "", prompter));
  EXPECT_FALSE(ConfirmBuy(*w, "1", prompter));
  ExpectBoxes(prompter, {{kNoCashAtConfirm, PromptIcon::None}, {InvalidBuy(0), PromptIcon::None}});
  EXPECT_EQ(w->cash, 1000);
  EXPECT_EQ(w->inventoryCount, 0);
}

// An entry whose stock reaches 0 stays in the marketplace. Row 1 is therefore still a valid row
// and is answered with the sold-out box, not with the one for a missing selection.
TEST_F(TradingTest, BuyingTheLastUnitsEmptiesTheStock) {
  ASSERT_TRUE(BuyCommand(*w, 1, prompter));
  ASSERT_TRUE(ConfirmBuy(*w, "5", prompter));
  prompter.boxes.clear();
  EXPECT_FALSE(BuyCommand(*w, 1, prompter));
  ExpectBoxes(prompter, {{kSoldOut, PromptIcon::None}});
}

// --- selling --------------------------------------------------------------

// Rope is traded twice in the docks (at 100 and, last, at 30); Silk only in
// the market.
TEST_F(TradingTest, SellCommand) {
  // Selling looks the held item up by name in the current location and takes the last match, Rope
  // at index 2 for 30. The warning needs a paid price above that: 31 warns, 30 does not. Comparing
  // with the first Rope at 100 would never warn in these rows.
  struct Case {
    const char* what;
    int row;
    int paid;
    int warning;
    bool opens;
    int selection, marketIndex;
    std::vector<Box> boxes;
  } cases[] = {
      {"last entry of the name, bought cheaper", 0, 25, 1, true, 0, 2, {}},
      {"bought dearer than the last entry pays", 0, 31, 1, true, 0, 2, {{kLowerPrice, PromptIcon::Warning}}},
      {"warnings off", 0, 31, 0, true, 0, 2, {}},
      {"equal price: no warning", 0, 30, 1, true, 0, 2, {}},
      {"not traded here", 1, 25, 1, false, 1, -5, {{kNotTraded, PromptIcon::None}}},
      {"no row", -1, 25, 1, false, -1, -5, {{kNoSellRow, PromptIcon::None}}},
      {"row beyond the inventory", 2, 25, 1, false, -1, -5, {{kNoSellRow, PromptIcon::None}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    Hold("Rope", 4, c.paid);
    Hold("Silk", 1, 400);
    // No lookup gives -5, so finding it unchanged afterwards shows that a refused sale does not
    // write the marketplace index. The selection is written even then, as the Silk row shows.
    w->sellMarketIndex = -5;
    ini_Warning = c.warning;
    EXPECT_EQ(SellCommand(*w, c.row, prompter), c.opens);
    EXPECT_EQ(w->sellSelection, c.selection);
    EXPECT_EQ(w->sellMarketIndex, c.marketIndex);
    ExpectBoxes(prompter, c.boxes);
    EXPECT_EQ(w->inventoryCount, 2);
    EXPECT_EQ(w->cash, 1000);
  }
}

// The marketplace entry is looked up in the location of the moment, so the same row that was
// refused in the docks is accepted after the move. The second call adds no box, since Silk was
// bought for 400 and sells for 500.
TEST_F(TradingTest, SellableAfterMovingToAMarketThatTradesIt) {
  Hold("Silk", 1, 400);
  EXPECT_FALSE(SellCommand(*w, 0, prompter));
  w->currentLocation = 1;
  EXPECT_TRUE(SellCommand(*w, 0, prompter));
  EXPECT_EQ(w->sellMarketIndex, 0);
  ExpectBoxes(prompter, {{kNotTraded, PromptIcon::None}});
}

// The limit is the quantity of the selected entry. Row 1 is chosen so that reading the first entry
// would give 2 instead of 4. A selection equal to the number of entries is already outside and
// gives 0.
TEST_F(TradingTest, SellDialogOpensWithTheUnitsHeld) {
  Hold("Tar", 2, 90);
  Hold("Rope", 4, 25);
  ASSERT_TRUE(SellCommand(*w, 1, prompter));
  EXPECT_EQ(SellDialogMaximum(*w), 4);
  EXPECT_EQ(SellDialogInfo(4), "INFO : You can sell up to 4 items.");
  w->sellSelection = 2;
  EXPECT_EQ(SellDialogMaximum(*w), 0);
}

// Four Rope held (paid 25) before one Tar; sold to the last Rope entry at 30.
TEST_F(TradingTest, ConfirmSell) {
  // Accepted numbers run from 1 to the 4 units held. An empty box and "0" are refused and leave
  // the dialog open.
  struct Case {
    std::string text;
    bool closes;
    int sold;
  } cases[] = {
      {"4", true, 4}, {"  2", true, 2}, {"1", true, 1}, {"", false, 0}, {"0", false, 0},
      {"5", false, 0}, {"-1", false, 0}, {"99999999999999999999", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE('"' + c.text + '"');
    Reset();
    Hold("Rope", 4, 25);
    Hold("Tar", 1, 90);
    ASSERT_TRUE(SellCommand(*w, 0, prompter));
    prompter.boxes.clear();
    EXPECT_EQ(ConfirmSell(*w, c.text, prompter), c.closes);
    if (c.closes)
      ExpectBoxes(prompter, {});
    else
      ExpectBoxes(prompter, {{InvalidSell(4), PromptIcon::None}});
    // Two units sold bring 2 * 30 = 60, so cash becomes 1060 and the stock at index 2 becomes 42.
    // The first Rope entry must keep its 50, which shows that payment and stock use the same
    // entry.
    EXPECT_EQ(w->cash, 1000 + 30 * c.sold);
    EXPECT_EQ(Docks(2).quantity, 40 + c.sold);
    EXPECT_EQ(Docks(0).quantity, 50);
    EXPECT_EQ(w->unitsCarried, 5 - c.sold);
    EXPECT_EQ(w->itemsSold, c.sold);
    // Counts sales and not units: selling four at 30 that cost 25 each still adds one.
    EXPECT_EQ(w->tradesWithProfit, c.sold > 0 ? 1 : 0);
    // Selling everything removes the entry, and Tar moves up into slot 0. A partial sale keeps the
    // slot and the price paid.
    if (c.sold == 4) {
      ASSERT_EQ(w->inventoryCount, 1);
      EXPECT_STREQ(w->inventory[0].name, "Tar");
    } else {
      ASSERT_EQ(w->inventoryCount, 2);
      EXPECT_EQ(w->inventory[0].quantity, 4 - c.sold);
      EXPECT_EQ(w->inventory[0].price, 25);
    }
  }
}

// Either index may be out of range on its own, and both cases refuse the sale. With the
// marketplace index wrong, the box still names the 4 units held although "1" lies within them.
// With the selection wrong, the limit itself is 0.
TEST_F(TradingTest, ConfirmSellWithoutATargetSellsNothing) {
  Hold("Rope", 4, 25);
  ASSERT_TRUE(SellCommand(*w, 0, prompter));
  prompter.boxes.clear();
  w->sellMarketIndex = 9;  // no such marketplace entry
  EXPECT_FALSE(ConfirmSell(*w, "1", prompter));
  // Made valid again so that the second refusal can come from the inventory selection alone.
  w->sellMarketIndex = 2;
  w->sellSelection = 3;  // no such inventory entry
  EXPECT_FALSE(ConfirmSell(*w, "1", prompter));
  ExpectBoxes(prompter, {{InvalidSell(4), PromptIcon::None}, {InvalidSell(0), PromptIcon::None}});
  EXPECT_EQ(w->inventory[0].quantity, 4);
  EXPECT_EQ(w->cash, 1000);
}

// --- hints ----------------------------------------------------------------

TEST_F(TradingTest, MarketHintChance) {
  // The chance is 100 - (price - min) * 100 / (max - min) with the division cut to a whole number.
  // For 150 in 100..300 that is 100 - 5000 / 200 = 75, and for 101 it is 100 - 100 / 200 = 100.
  // When min equals max the division is skipped and the chance is 100.
  struct Case {
    int price, minPrice, maxPrice;
    const char* chance;
  } cases[] = {
      {101, 100, 300, "100%"},
      {150, 100, 300, "75%"},
      {299, 100, 300, "1%"},
      {100, 100, 300, "100%"},
      {300, 100, 300, "0%"},
      {350, 100, 300, "-25%"},            // not clamped
      {50, 50, 50, "100%"},               // no range
      {INT_MAX, INT_MIN, INT_MAX, "0%"},  // no overflow
      {INT_MAX, 0, 1, "-214748364600%"},
  };
  for (const Case& c : cases) {
    ItemRecord& m = Docks(1);
    m.price = c.price;
    m.minPrice = c.minPrice;
    m.maxPrice = c.maxPrice;
    const MarketHint h = GetMarketHint(*w, 1, 0);
    EXPECT_EQ(h.description, "Tar from the docks");
    EXPECT_EQ(h.chance, std::string("Chance of making a profit on this : ") + c.chance)
        << c.price << " in " << c.minPrice << ".." << c.maxPrice;
  }
}

// The location is an argument here, so Silk is found while the player still stands in the docks.
// In the second table {1, 1} is one past the market's single entry and {0, 2} is the first
// location past the count.
TEST_F(TradingTest, MarketHintOfAnotherLocationAndOfNoLine) {
  const MarketHint silk = GetMarketHint(*w, 0, 1);
  EXPECT_EQ(silk.description, "Silk from the docks");
  EXPECT_EQ(silk.chance, "Chance of making a profit on this : 51%");  // 100 - 499 * 100 / 999
  struct Case {
    int line, loc;
  } none[] = {{-1, 0}, {4, 0}, {1, 1}, {0, -1}, {0, 2}, {0, kMaxLocations}};
  for (const Case& c : none) {
    const MarketHint h = GetMarketHint(*w, c.line, c.loc);
    EXPECT_EQ(h.description, "") << c.line << " " << c.loc;
    EXPECT_EQ(h.chance, "") << c.line << " " << c.loc;
  }
}

// The figure is the market price less the price paid for one unit, although three are held: 100 -
// 120 gives -20. For Rope the first entry of the name counts, so 100 - 80 gives +20.
TEST_F(TradingTest, InventoryHint) {
  struct Case {
    const char* what;
    const char* name;
    int paid, marketPrice;
    int line;
    std::string hint;
  } cases[] = {
      {"loss", "Tar", 120, 100, 0, "[You can sell for -$20 profit.]"},
      {"equal prices", "Tar", 100, 100, 0, "[You can sell for +$0 profit.]"},
      {"profit", "Tar", 60, 100, 0, "[You can sell for +$40 profit.]"},
      {"first entry of the name", "Rope", 80, 0, 0, "[You can sell for +$20 profit.]"},
      {"not traded here", "Silk", 400, 0, 0, "Silk from the docks"},
      {"no line", "Tar", 100, 100, -1, "Click on an item to select it..."},
      {"line beyond the inventory", "Tar", 100, 100, 1, "Click on an item to select it..."},
      {"loss beyond the int range", "Tar", INT_MAX, INT_MIN, 0, "[You can sell for -$4294967295 profit.]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    // Changes Tar alone, so the market price listed in the Rope and Silk rows has no effect on
    // their hints.
    Docks(1).price = c.marketPrice;
    Hold(c.name, 3, c.paid);
    EXPECT_EQ(GetInventoryHint(*w, c.line), c.hint);
  }
}

// The hint is worked out from the current location at each call. Silk has no price in the docks
// and shows its description; in the market it shows 500 - 450 = 50.
TEST_F(TradingTest, InventoryHintFollowsTheLocation) {
  EXPECT_EQ(GetInventoryHint(*w, 0), "Click on an item to select it...");  // empty inventory
  Hold("Silk", 1, 450);
  EXPECT_EQ(GetInventoryHint(*w, 0), "Silk from the docks");
  w->currentLocation = 1;
  EXPECT_EQ(GetInventoryHint(*w, 0), "[You can sell for +$50 profit.]");
}

}  // namespace

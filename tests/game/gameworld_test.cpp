#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "gameworld.h"
#include "support.h"
#include "textutil.h"

namespace {

ItemRecord Item(const char* name, int quantity, int price) {
  ItemRecord r{};
  tarnwick::CopyText(r.name, name);
  tarnwick::CopyText(r.description, std::string(name) + " (description)");
  r.quantity = quantity;
  r.price = price;
  r.minPrice = 1;
  r.maxPrice = 1000;
  return r;
}

class GameWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    w = std::make_unique<GameWorld>();
    w->locationCount = 1;
    Location& loc = w->locations[0];
    tarnwick::CopyText(loc.name, "Docks");
    loc.items[0] = Item("Rope", 50, 10);
    loc.items[1] = Item("Tar", 50, 20);
    loc.items[2] = Item("Rope", 50, 99);  // a second line of the same name
    loc.itemCount = 3;
    w->cash = 10000;
    savedSidp = ini_SIDP;
  }
  void TearDown() override { ini_SIDP = savedSidp; }

  void Buy(int n, int item, int price) {
    ItemRecord& m = w->locations[0].items[item];
    m.price = price;
    w->AddPurchase(n, m);
  }
  std::unique_ptr<GameWorld> w;
  int savedSidp = 0;
};

TEST_F(GameWorldTest, ConstructionLeavesEverythingEmpty) {
  auto fresh = std::make_unique<GameWorld>();
  EXPECT_EQ(fresh->locationCount, 0);
  EXPECT_EQ(fresh->locations[9].itemCount, 0);
  EXPECT_STREQ(fresh->locations[3].name, "");
  EXPECT_EQ(fresh->cash, 0);
  EXPECT_EQ(fresh->health, 0);
  EXPECT_EQ(fresh->newGameStarted | fresh->profileDialogShown | fresh->quitRequested, 0);
}

// The merge rule for both values of the setting: (setting, second price) ->
// number of entries and the price/quantity of each.
TEST_F(GameWorldTest, PurchaseMergeRule) {
  struct Case {
    int sidp;
    int secondPrice;
    int entries;
    int firstQty, firstPrice;
  } cases[] = {
      {0, 10, 1, 5, 10},  // same name and price: one entry
      {1, 10, 1, 5, 10},
      {0, 12, 1, 5, 12},  // same name, other price, merging: the latest price replaces
      {1, 12, 2, 2, 10},  // same name, other price, separate: a new entry
  };
  for (const Case& c : cases) {
    SetUp();
    ini_SIDP = c.sidp;
    Buy(2, 0, 10);
    Buy(3, 0, c.secondPrice);
    SCOPED_TRACE(::testing::Message() << "sidp " << c.sidp << " price " << c.secondPrice);
    EXPECT_EQ(w->inventoryCount, c.entries);
    EXPECT_EQ(w->inventory[0].quantity, c.firstQty);
    EXPECT_EQ(w->inventory[0].price, c.firstPrice);
    EXPECT_EQ(w->unitsCarried, 5);
    EXPECT_EQ(w->cash, 10000 - 2 * 10 - 3 * c.secondPrice);
    EXPECT_EQ(w->locations[0].items[0].quantity, 45);
    EXPECT_STREQ(w->inventory[0].description, "Rope (description)");
  }
}

TEST_F(GameWorldTest, PurchaseScanStopsAtMatchingPriceElseUsesLastOfName) {
  ini_SIDP = 1;
  Buy(1, 0, 10);  // Rope@10
  Buy(1, 1, 20);  // Tar@20
  Buy(1, 0, 11);  // Rope@11
  ASSERT_EQ(w->inventoryCount, 3);

  Buy(1, 0, 10);  // matches the first entry exactly
  EXPECT_EQ(w->inventory[0].quantity, 2);
  EXPECT_EQ(w->inventory[2].quantity, 1);

  ini_SIDP = 0;
  Buy(1, 0, 15);  // no price matches: the last Rope entry takes it, at the new price
  EXPECT_EQ(w->inventoryCount, 3);
  EXPECT_EQ(w->inventory[2].quantity, 2);
  EXPECT_EQ(w->inventory[2].price, 15);
  EXPECT_EQ(w->inventory[0].price, 10);
}

TEST_F(GameWorldTest, SaleOfAllUnitsRemovesEntryAndKeepsOrder) {
  ini_SIDP = 1;
  Buy(2, 0, 10);
  Buy(3, 1, 20);
  Buy(1, 0, 30);
  ASSERT_EQ(w->inventoryCount, 3);
  w->currentLocation = 0;
  w->sellSelection = 0;
  w->sellMarketIndex = 0;
  w->locations[0].items[0].price = 25;
  const int cash = w->cash;

  w->RemoveSale(2);
  EXPECT_EQ(w->inventoryCount, 2);
  EXPECT_STREQ(w->inventory[0].name, "Tar");
  EXPECT_EQ(w->inventory[1].price, 30);
  EXPECT_EQ(w->unitsCarried, 4);
  EXPECT_EQ(w->cash, cash + 50);
  EXPECT_EQ(w->itemsSold, 2);
  EXPECT_EQ(w->tradesWithProfit, 1);
  EXPECT_EQ(w->locations[0].items[0].quantity, 50 - 3 + 2);
}

TEST_F(GameWorldTest, SaleAtEqualPriceCountsAsLossAndPartialSaleKeepsEntry) {
  Buy(3, 1, 20);
  w->sellSelection = 0;
  w->sellMarketIndex = 1;
  w->RemoveSale(1);  // market price 20 = price paid
  EXPECT_EQ(w->tradesWithLoss, 1);
  EXPECT_EQ(w->tradesWithProfit, 0);
  EXPECT_EQ(w->inventoryCount, 1);
  EXPECT_EQ(w->inventory[0].quantity, 2);
}

TEST_F(GameWorldTest, FindMarketItemIsExactAndReturnsFirst) {
  EXPECT_EQ(w->FindMarketItem("Rope", 0), &w->locations[0].items[0]);
  EXPECT_EQ(w->FindMarketItem("rope", 0), nullptr);
  EXPECT_EQ(w->FindMarketItem("Rope ", 0), nullptr);
  EXPECT_EQ(w->FindMarketItem("Rope", 1), nullptr);  // no such location
}

TEST(GameTime, CountsFromOriginAndWrapsWithTheClock) {
  auto w = std::make_unique<GameWorld>();
  w->startClock = 5000;
  w->gameTimeBase = 7200000;
  EXPECT_EQ(w->GameTime(5000), 7200000);
  EXPECT_EQ(w->GameTime(6500), 7201500);
  // A 32-bit clock that wrapped past its end still gives the elapsed time.
  w->startClock = 2147483000;
  w->gameTimeBase = 0;
  const int wrapped = static_cast<int>(static_cast<std::uint32_t>(2147483000u + 1000u));
  ASSERT_LT(wrapped, 0);
  EXPECT_EQ(w->GameTime(wrapped), 1000);
}

}  // namespace

// Buying and selling through the main window: the quantity dialogs, the
// limits worked out again at confirmation, the merge rule, the warnings and
// the refresh after every Buy and Sell.
#include <QSignalBlocker>

#include "buyitemdialog.h"
#include "sellitemdialog1.h"
#include "ui_support.h"

namespace {

using ui_testing::Lines;
using ui_testing::Row;
using ui_testing::SetItem;

constexpr int kRow = 3;  // the marketplace line traded in these tests

// Each test writes its situation straight into g_world and then refreshes the window by hand,
// because the lists and texts keep showing what the last refresh put there. The test then calls
// OnBuyItem or OnSellItem as the buttons would and compares boxes, lists and world.
class TradeTest : public ui_testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window = StartMainWindow();
  }
  // The reference points into the live world, so a dialog script can change the price or stock
  // through it while the dialog is open. It is fixed to location 0, so a test that travels would
  // need another way in.
  ItemRecord& Market() { return g_world.locations[0].items[kRow]; }
  // Puts "Lamp Oil" on marketplace line kRow and selects that line.
  void OfferLampOil(int stock, int price) {
    SetItem(Market(), "Lamp Oil", stock, price, 1, 5000, "Oil for the lighthouse lamps.");
    // The refresh comes before the selection, so that the line is chosen in lists that already
    // show the new item.
    window->RefreshMarketplace();
    window->ControlAs<QListWidget>(IDC_MARKET_NAMES)->setCurrentRow(kRow);
  }
  // Fills one inventory slot and extends the inventory to reach it, but never shortens it. Set
  // inventoryCount to 0 first for a fresh start, and fill the slots from 0 without gaps, because
  // every slot below the count is summed. The window is not refreshed here.
  void Hold(int index, const char* name, int quantity, int paid) {
    SetItem(g_world.inventory[index], name, quantity, paid, 0, 0, "Held.");
    g_world.inventoryCount = std::max(g_world.inventoryCount, index + 1);
    // Counted afresh rather than added to, so overwriting a slot does not count its old units. Tin
    // Cups 1 and Lamp Oil 2 give 3; Rope 1 in slot 2 makes it 4.
    g_world.unitsCarried = 0;
    for (int i = 0; i < g_world.inventoryCount; ++i) g_world.unitsCarried += g_world.inventory[i].quantity;
  }
  // The inventory lists as "name qty price" lines.
  QStringList Inventory() const {
    QStringList out;
    const QStringList names = Lines(*window, IDC_INV_NAMES), qty = Lines(*window, IDC_INV_QTY),
                      price = Lines(*window, IDC_INV_PRICE);
    EXPECT_EQ(names.size(), qty.size());
    EXPECT_EQ(names.size(), price.size());
    // value(i) gives an empty string past the end of a list, so columns of unequal length fail the
    // checks above instead of stopping the program.
    for (int i = 0; i < names.size(); ++i) out << names[i] + ' ' + qty.value(i) + ' ' + price.value(i);
    return out;
  }
  // The three columns are separate lists that must select the same line, so the tests compare all
  // three rows at once.
  std::vector<int> InventoryRows() const {
    return {Row(*window, IDC_INV_NAMES), Row(*window, IDC_INV_QTY), Row(*window, IDC_INV_PRICE)};
  }
  // Plays one buy dialog: types `quantity` and presses Buy!.
  void BuyThrough(const QString& quantity) {
    // The script has to be in place before OnBuyItem, since the dialog opens and closes within
    // that call. It captures the quantity by value and returns the dialog's result as the outcome
    // of the dialog.
    Play<CBuyItemDialog>([quantity](CBuyItemDialog& d) {
      d.SetText(IDC_QUANTITY, quantity);
      d.Press(IDOK);
      return d.result();
    });
    window->OnBuyItem();
    EXPECT_EQ(Played(), 1);
  }

  std::unique_ptr<CTarnwickDlg> window;
};

TEST_F(TradeTest, TheBuyDialogOffersThePurchasableMaximum) {
  // The maximum is the smallest of three limits: cash divided by price and rounded down, the
  // stock, and the room left of 15 units. 1000 / 300 gives 3 and 300 / 300 gives 1; at price 10
  // the cash would buy 100, but the stock is 4; with 12 units carried, 15 - 12 leaves 3 although
  // cash allows 100 and stock 50.
  const struct {
    const char* what;
    int cash, carried, price, stock, maximum;
  } cases[] = {
      {"cash", 1000, 0, 300, 50, 3},
      {"cash for one unit exactly", 300, 0, 300, 50, 1},
      {"stock", 1000, 0, 10, 4, 4},
      {"room", 10000, 12, 100, 50, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_world.cash = c.cash;
    g_world.inventoryCount = 0;
    // Nothing else in this loop sets unitsCarried, so the case that carries goods stands last. A
    // case without goods placed after it would inherit its 12 units.
    if (c.carried > 0) Hold(0, "Ballast", c.carried, 1);
    OfferLampOil(c.stock, c.price);
    window->RefreshInventory();
    // Taken after the setup and its refreshes, so any difference after the cancel comes from
    // opening or closing the dialog.
    const std::string before = ui_testing::Snapshot(g_world, clock.now);
    ui.boxes.clear();
    Play<CBuyItemDialog>([&](CBuyItemDialog& d) {
      EXPECT_EQ(d.Text(IDC_QUANTITY_INFO), QStringLiteral("INFO : You can buy up to %1 items.").arg(c.maximum));
      EXPECT_EQ(d.Text(IDC_QUANTITY), QString::number(c.maximum));
      d.Press(IDCANCEL);
      return d.result();
    });
    window->OnBuyItem();
    EXPECT_EQ(Played(), 1);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(ui_testing::Snapshot(g_world, clock.now), before);
  }
}

TEST_F(TradeTest, BuyingBooksThePurchaseAndRefreshesThePanels) {
  OfferLampOil(50, 300);
  // With $1000 at the start, 2 units at $300 leave $400, and the stock falls from 50 to 48.
  BuyThrough(QStringLiteral("2"));

  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"2 item(s) purchased succesfully!"});
  EXPECT_EQ(Inventory(), QStringList{QStringLiteral("Lamp Oil 2 300")});
  EXPECT_EQ(InventoryRows(), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(Lines(*window, IDC_MARKET_QTY).at(kRow), QStringLiteral("48"));
  EXPECT_EQ(Row(*window, IDC_MARKET_NAMES), kRow);
  EXPECT_EQ(window->Text(IDC_CASH), QStringLiteral("Cash : $400"));
  EXPECT_EQ(window->Text(IDC_UNITS_TEXT), QStringLiteral("Inventory (2/15):"));
  // The profit is 0 because the market still asks the $300 just paid.
  EXPECT_EQ(window->Text(IDC_INV_DESCRIPTION), QStringLiteral("[You can sell for +$0 profit.]"));
  EXPECT_EQ(g_world.unitsCarried, 2);
}

TEST_F(TradeTest, TheMaximumIsWorkedOutAgainWhenThePlayerConfirms) {
  // The price doubles while the dialog is open: 3 units are no longer
  // affordable, 1 is.
  OfferLampOil(50, 300);
  Play<CBuyItemDialog>([this](CBuyItemDialog& d) {
    EXPECT_EQ(d.Text(IDC_QUANTITY), QStringLiteral("3"));
    // The dialog was filled in at $300, where $1000 buys 3. At $600 it buys only 1, so the 3 still
    // in the field must be refused.
    Market().price = 600;
    d.Press(IDOK);
    // A result of 0 means no button has ended the dialog yet, so the script can correct the
    // quantity and confirm again in the same dialog.
    EXPECT_EQ(d.result(), 0) << "the dialog stays open";
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"ERROR : Invalid quantity entered \nYou can buy up to 1 items"});
    EXPECT_EQ(g_world.cash, 1000);
    d.SetText(IDC_QUANTITY, QStringLiteral("1"));
    d.Press(IDOK);
    return d.result();
  });
  window->OnBuyItem();
  EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"ERROR : Invalid quantity entered \nYou can buy up to 1 items",
                                                  "1 item(s) purchased succesfully!"}));
  EXPECT_EQ(Inventory(), QStringList{QStringLiteral("Lamp Oil 1 600")});
  EXPECT_EQ(window->Text(IDC_CASH), QStringLiteral("Cash : $400"));
  // The new price was written to the world only, so it reaches this list through the refresh after
  // the purchase.
  EXPECT_EQ(Lines(*window, IDC_MARKET_PRICE).at(kRow), QStringLiteral("600"));

  // The price goes beyond the cash: nothing can be bought any more.
  ui.boxes.clear();
  OfferLampOil(50, 300);
  Play<CBuyItemDialog>([this](CBuyItemDialog& d) {
    // The purchase above left $400. At $300 the dialog opens with a maximum of 1, and one dollar
    // more than the cash brings that down to 0.
    Market().price = 401;
    d.Press(IDOK);
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"ERROR : Invalid quantity entered \nYou can buy up to 0 items"});
    // With a maximum of 0, an empty field gets a different message from the 1 that was filled in
    // before.
    d.SetText(IDC_QUANTITY, QString());
    d.Press(IDOK);
    return d.result();
  });
  window->OnBuyItem();
  EXPECT_EQ(ui.Texts(), (std::vector<std::string>{"ERROR : Invalid quantity entered \nYou can buy up to 0 items",
                                                  "ERROR : You don't have enough money\nto buy this item"}));
  EXPECT_EQ(Inventory(), QStringList{QStringLiteral("Lamp Oil 1 600")});
  EXPECT_EQ(g_world.cash, 400);
}

TEST_F(TradeTest, RepeatedPurchasesFollowTheMergeSetting) {
  const struct {
    // With 0, units of the same item share one line and the latest price replaces the older one: 3
    // at $100 and 2 at $120 show as 5 at $120, not at the average of $108. With 1, each price has
    // its own line, and a later purchase at $100 joins the existing $100 line, 3 + 1 = 4, without
    // changing the order.
    int sidp;
    std::vector<std::pair<int, int>> purchases;  // price, units
    QStringList lines;
  } cases[] = {
      {0, {{100, 3}, {120, 2}}, {QStringLiteral("Lamp Oil 5 120")}},
      {1, {{100, 3}, {120, 2}}, {QStringLiteral("Lamp Oil 3 100"), QStringLiteral("Lamp Oil 2 120")}},
      {1, {{100, 3}, {120, 2}, {100, 1}}, {QStringLiteral("Lamp Oil 4 100"), QStringLiteral("Lamp Oil 2 120")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "ini_SIDP " << c.sidp << ", " << c.purchases.size() << " purchases");
    ini_SIDP = c.sidp;
    g_world.inventoryCount = 0;
    g_world.unitsCarried = 0;
    // The dearest case costs 300 + 240 + 100 = $640, so cash never limits a purchase here.
    g_world.cash = 1000;
    int units = 0;
    for (const auto& [price, n] : c.purchases) {
      // Puts the stock back to 50 as well as setting the price, so each purchase meets the same
      // supply.
      OfferLampOil(50, price);
      BuyThrough(QString::number(n));
      units += n;
    }
    EXPECT_EQ(Inventory(), c.lines);
    EXPECT_EQ(g_world.unitsCarried, units);
    EXPECT_EQ(window->Text(IDC_UNITS_TEXT), QStringLiteral("Inventory (%1/15):").arg(units));
  }
}

TEST_F(TradeTest, BuyingWarnsOfBankruptcyWhenWarningsAreOn) {
  for (int warning : {1, 0}) {
    SCOPED_TRACE(warning);
    ini_Warning = warning;
    ui.boxes.clear();
    // The left side comes to 1900. Without the price of one unit it would be 2000 and cover the
    // debt, so it is the purchase that tips the balance.
    g_world.debt = 1950;  // 1000 + 1000 - 100 < 1950
    OfferLampOil(50, 100);
    Play<CBuyItemDialog>([this, warning](CBuyItemDialog& d) {
      EXPECT_EQ(ui.boxes.size(), warning == 1 ? 1u : 0u) << "the warning comes before the dialog";
      // Cancelling leaves the cash alone, so the second pass differs from the first only in the
      // setting.
      d.Press(IDCANCEL);
      return d.result();
    });
    window->OnBuyItem();
    EXPECT_EQ(Played(), 1) << "the warning does not stop the purchase";
    if (warning == 1) {
      ASSERT_EQ(ui.boxes.size(), 1u);
      EXPECT_EQ(ui.boxes[0].text, "Warning!\nPurchasing this item can make you bankrupt!");
      EXPECT_EQ(ui.boxes[0].icon, PromptIcon::Information);
    } else {
      EXPECT_TRUE(ui.boxes.empty());
    }
  }
}

TEST_F(TradeTest, SellingWarnsOfALowerPriceAndBooksTheSale) {
  // Both cases hold units bought at $300. Only a price below that warns; an equal one does not.
  const struct {
    int price;
    bool warned;
  } cases[] = {{200, true}, {300, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.price);
    ui.boxes.clear();
    g_world.cash = 1000;
    g_world.tradesWithLoss = 0;
    g_world.inventoryCount = 0;
    Hold(0, "Lamp Oil", 2, 300);
    OfferLampOil(10, c.price);
    window->RefreshInventory();
    Play<CSellItemDialog>([&](CSellItemDialog& d) {
      EXPECT_EQ(ui.boxes.size(), c.warned ? 1u : 0u) << "the warning comes before the dialog";
      EXPECT_EQ(d.Text(IDC_QUANTITY_INFO), QStringLiteral("INFO : You can sell up to 2 items."));
      EXPECT_EQ(d.Text(IDC_QUANTITY), QStringLiteral("2"));
      d.SetText(IDC_QUANTITY, QStringLiteral("1"));
      d.Press(IDC_SELL_OK);
      return d.result();
    });
    window->OnSellItem();
    EXPECT_EQ(Played(), 1);
    if (c.warned) {
      ASSERT_EQ(ui.boxes.size(), 1u);
      EXPECT_EQ(ui.boxes[0].text,
                "Warning:\n\nYou are about the sell the item at a lower price\nthen what you have paid for,initially.");
      EXPECT_EQ(ui.boxes[0].icon, PromptIcon::Warning);
    } else {
      EXPECT_TRUE(ui.boxes.empty());
    }
    // The unit that is left keeps the $300 paid for it, whatever the market gave for the other.
    EXPECT_EQ(Inventory(), QStringList{QStringLiteral("Lamp Oil 1 300")});
    EXPECT_EQ(InventoryRows(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(Lines(*window, IDC_MARKET_QTY).at(kRow), QStringLiteral("11"));
    EXPECT_EQ(window->Text(IDC_CASH), QStringLiteral("Cash : $%1").arg(1000 + c.price));
    EXPECT_EQ(window->Text(IDC_UNITS_TEXT), QStringLiteral("Inventory (1/15):"));
    // The counter is set to 0 on each pass, so this shows that a sale at exactly the price paid is
    // counted as well.
    EXPECT_EQ(g_world.tradesWithLoss, 1);
  }
}

TEST_F(TradeTest, ACancelledBuyOrSellStillRefreshesAndSelectsTheFirstInventoryLine) {
  for (bool buy : {true, false}) {
    SCOPED_TRACE(buy ? "Buy" : "Sell");
    g_world.inventoryCount = 0;
    Hold(0, "Tin Cups", 1, 5);
    Hold(1, "Lamp Oil", 2, 300);
    OfferLampOil(10, 300);
    window->RefreshInventory();
    window->ControlAs<QListWidget>(IDC_INV_QTY)->setCurrentRow(1);
    ASSERT_EQ(InventoryRows(), (std::vector<int>{1, 1, 1}));
    // While the dialog is open the stock moves and the inventory changes
    // behind the window's back; the refresh afterwards shows both.
    auto meanwhile = [this] {
      // The stock goes from 10 to 7, and the Rope brings the units to 1 + 2 + 1 = 4. Both are
      // written to the world alone, so only a refresh can show them.
      Market().quantity = 7;
      Hold(2, "Rope", 1, 9);
    };
    if (buy) {
      Play<CBuyItemDialog>([&](CBuyItemDialog& d) {
        meanwhile();
        d.Press(IDCANCEL);
        return d.result();
      });
      window->OnBuyItem();
    } else {
      Play<CSellItemDialog>([&](CSellItemDialog& d) {
        meanwhile();
        d.Press(IDC_SELL_CANCEL);
        return d.result();
      });
      window->OnSellItem();
    }
    EXPECT_EQ(Played(), 1);
    EXPECT_EQ(Inventory(), (QStringList{QStringLiteral("Tin Cups 1 5"), QStringLiteral("Lamp Oil 2 300"),
                                        QStringLiteral("Rope 1 9")}));
    EXPECT_EQ(InventoryRows(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(Lines(*window, IDC_MARKET_QTY).at(kRow), QStringLiteral("7"));
    EXPECT_EQ(window->Text(IDC_UNITS_TEXT), QStringLiteral("Inventory (4/15):"));
    EXPECT_EQ(window->Text(IDC_CASH), QStringLiteral("Cash : $1000"));
  }
}

// A refusal before the dialog opens is not a trade: the window stays as it
// was, both selections included.
TEST_F(TradeTest, ARefusedBuyOrSellKeepsTheSelections) {
  const struct {
    const char* what;
    bool buy;
    int marketRow, inventoryRow;  // -1: nothing selected
    int cash, stock;
    bool fullInventory;
    const char* box;
  } cases[] = {
      {"buy, no marketplace line", true, -1, 1, 1000, 10, false,
       "No item selected.\nPlease select an item to buy from the MarketPlace"},
      {"buy, none in stock", true, kRow, 1, 1000, 0, false, "There are no more items of this kind\navailable for sale."},
      {"buy, not enough money", true, kRow, 1, 299, 10, false, "You don't have enough money,\nto buy this item."},
      {"buy, inventory full", true, kRow, 1, 1000, 10, true,
       "Your inventory is full!\nYou can't hold more then 15 items.\nSell or use some items\nbefore you can buy new "
       "ones."},
      {"sell, no inventory line", false, kRow, -1, 1000, 10, false,
       "No item selected.\nPlease select an item to sell, from your inventory"},
      {"sell, not traded here", false, kRow, 0, 1000, 10, false,
       "You can't sell this item on this marketplace.\nYou can only sell items which exist on the current "
       "marketplace.\n\nPlease try on a different marketplace, by selecting a new location."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_world.cash = c.cash;
    g_world.inventoryCount = 0;
    Hold(0, "Tin Cups", c.fullInventory ? 13 : 1, 5);
    Hold(1, "Lamp Oil", 2, 300);
    OfferLampOil(c.stock, 300);
    window->RefreshInventory();
    // Brings the debt text up to date before it is noted below; otherwise it could differ for
    // reasons unrelated to the refusal.
    window->RefreshStatus();
    auto* market = window->ControlAs<QListWidget>(IDC_MARKET_NAMES);
    auto* inventory = window->ControlAs<QListWidget>(IDC_INV_NAMES);
    // Set quietly: the selection handlers turn no selection into line 0.
    for (int id : {IDC_MARKET_NAMES, IDC_MARKET_QTY, IDC_MARKET_PRICE, IDC_INV_NAMES, IDC_INV_QTY, IDC_INV_PRICE}) {
      auto* list = window->ControlAs<QListWidget>(id);
      // Blocked signals also keep the columns from following each other, so all six lists are set
      // one by one. The block ends with each turn of the loop.
      const QSignalBlocker quiet(list);
      list->setCurrentRow(id == IDC_MARKET_NAMES || id == IDC_MARKET_QTY || id == IDC_MARKET_PRICE ? c.marketRow
                                                                                                   : c.inventoryRow);
    }
    ASSERT_EQ(market->currentRow(), c.marketRow);
    ASSERT_EQ(inventory->currentRow(), c.inventoryRow);
    // Behind the window's back: a refresh would show it.
    const QString otherStock = Lines(*window, IDC_MARKET_QTY).at(0);
    g_world.locations[0].items[0].quantity += 100;
    const QString debtText = window->Text(IDC_DEBT);
    g_world.debt += 1;
    ui.boxes.clear();
    // This script is a trap: it is written for the general dialog type so that it serves both Buy
    // and Sell, and it fails the test if it ever runs.
    Play<TemplateDialog>([](TemplateDialog& d) {
      ADD_FAILURE() << "a dialog was opened: " << d.windowTitle().toStdString();
      return d.result();
    });

    if (c.buy) window->OnBuyItem();
    else window->OnSellItem();

    EXPECT_EQ(Played(), 0);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, c.box);
    for (int id : {IDC_MARKET_NAMES, IDC_MARKET_QTY, IDC_MARKET_PRICE}) EXPECT_EQ(Row(*window, id), c.marketRow) << id;
    // The round brackets make three copies of the row; braces would make a list of two numbers, 3
    // and the row.
    EXPECT_EQ(InventoryRows(), (std::vector<int>(3, c.inventoryRow)));
    EXPECT_EQ(Lines(*window, IDC_MARKET_QTY).at(0), otherStock) << "no refresh";
    EXPECT_EQ(window->Text(IDC_DEBT), debtText) << "no refresh";
    // The loop never sets the debt itself, so the change is taken back to give each case the same
    // starting debt.
    g_world.debt -= 1;
  }
}

}  // namespace

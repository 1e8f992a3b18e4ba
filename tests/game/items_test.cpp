/*
 * Checks using health items, buying powerups and the powerup explanations against worlds built in
 * memory, with a prompter that records each box. A UseItem call touches several things at once:
 * the player's health, the inventory line, the units carried, the selection and the stock of the
 * marketplace that gets the unit back. The tests therefore flatten inventory and stocks into
 * vectors and compare them whole, which also exposes changes in places that should stay as they
 * were. The powerup tests build one world per case and restore the global ini_Warning afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "buildconfig.h"
#include "gameworld.h"
#include "items.h"
#include "support.h"
#include "textutil.h"

namespace {

using testing_support::RecordingPrompter;

// Kept in the unnamed namespace, so a type of the same name in another test source does not clash
// with it.
struct Box {
  std::string text;
  PromptIcon icon;
  std::string caption;
};

// The label is added to each failure message because the table loops here set no trace of their
// own. A wrong count ends this helper before the loop could read past the recorded boxes.
void ExpectBoxes(const RecordingPrompter& p, const std::vector<Box>& expected, const std::string& where) {
  ASSERT_EQ(p.boxes.size(), expected.size()) << where;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(p.boxes[i].text, expected[i].text) << where << ", box " << i;
    EXPECT_EQ(p.boxes[i].icon, expected[i].icon) << where << ", box " << i;
    EXPECT_EQ(p.boxes[i].caption, expected[i].caption) << where << ", box " << i;
  }
}

// Members other than name, quantity and price are zeroed by the empty braces.
ItemRecord Item(const char* name, int quantity) {
  ItemRecord r{};
  tarnwick::CopyText(r.name, name);
  r.quantity = quantity;
  r.price = 10;
  return r;
}

const std::string kNoRow =
    "No item selected.\nPlease select an item to use, from your inventory.\n\nYou can use the following "
    "items:\nXMax NRG   +2% health\nX400 Steroids   +5% health\nXetonine   +20% health";
const std::string kNotUsable =
    "You can't use this item.\n\nYou can use the following items:\nXMax NRG   +2% health\nX400 Steroids   +5% "
    "health\nXetonine   +20% health";
const std::string kFullHealth = "Your health is at 100%\nThere is no need to use this item now.";
// Takes the address from the same constant as the build, so the expected text follows when that
// constant changes.
const std::string kTk001 = std::string("Error No : TK-001 occured.\nPlease report it to : ") +
                           tarnwick::build::supportAddress;

// The gain is the item's nominal value, even when the cap at 100 lets health rise by less: at
// health 99 the box still says +2.
std::string Used(const std::string& name, int gain) {
  return "You have used one [" + name + "] and gained +" + std::to_string(gain) + "% health";
}

// Three locations. Location 0 trades Rope and Xetonine, location 1 XMax NRG,
// Xetonine and X400 Steroids, location 2 Xetonine. The player holds
// XMax NRG, Rope, Xetonine and X400 Steroids.
class ItemsTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }

  // Also called for each table case, since one fixture object serves the whole loop. The four Hold
  // calls add up to 2 + 3 + 2 + 1 = 8 units, the figure the later unitsCarried checks start from.
  void Reset() {
    prompter.boxes.clear();
    prompter.answers.clear();
    w = std::make_unique<GameWorld>();
    w->locationCount = 3;
    Location& a = w->locations[0];
    a.items[0] = Item("Rope", 50);
    a.items[1] = Item("Xetonine", 6);
    a.itemCount = 2;
    Location& b = w->locations[1];
    b.items[0] = Item("XMax NRG", 7);
    b.items[1] = Item("Xetonine", 5);
    b.items[2] = Item("X400 Steroids", 3);
    b.itemCount = 3;
    Location& c = w->locations[2];
    c.items[0] = Item("Xetonine", 8);
    c.itemCount = 1;
    Hold("XMax NRG", 2);
    Hold("Rope", 3);
    Hold("Xetonine", 2);
    Hold("X400 Steroids", 1);
    w->health = 50;
    // A value that is no valid row and not -1, so a call that failed to store the selection would
    // be noticed.
    w->sellSelection = 77;
  }
  // Appends a line and raises the total with it, keeping unitsCarried equal to the sum of the
  // lines. It relies on inventoryCount being the next free index.
  void Hold(const char* name, int quantity) {
    w->inventory[w->inventoryCount++] = Item(name, quantity);
    w->unitsCarried += quantity;
  }
  // Lists the quantities location by location. After Reset that is 50, 6 for location 0, then 7,
  // 5, 3, then 8, so Xetonine sits at positions 1, 3 and 5 of the vectors in the tables. Entries
  // beyond a location's itemCount are left out.
  std::vector<int> Stocks() const {
    std::vector<int> out;
    for (int l = 0; l < w->locationCount; ++l)
      for (int j = 0; j < w->locations[l].itemCount; ++j) out.push_back(w->locations[l].items[j].quantity);
    return out;
  }
  // Joins name and quantity into one string per line, so order, names and amounts are compared
  // together.
  std::vector<std::string> Held() const {
    std::vector<std::string> out;
    for (int i = 0; i < w->inventoryCount; ++i)
      out.push_back(std::string(w->inventory[i].name) + " x" + std::to_string(w->inventory[i].quantity));
    return out;
  }

  std::unique_ptr<GameWorld> w;
  RecordingPrompter prompter;
};

// --- using health items ---------------------------------------------------

TEST_F(ItemsTest, EachHealthItemRaisesHealthUpTo100AndReturnsTheUnit) {
  // Health rises by 2, 5 or 20 and stops at 100: 99 + 2 and 90 + 20 both end there. Health 0 does
  // not prevent use. Each row also gives the whole stock list, in which exactly one figure goes up
  // by one, such as XMax NRG from 7 to 8.
  const struct {
    int row;
    int health, healthAfter;
    std::string box;
    std::vector<std::string> held;
    std::vector<int> stocks;
  } cases[] = {
      {0, 50, 52, Used("XMax NRG", 2), {"XMax NRG x1", "Rope x3", "Xetonine x2", "X400 Steroids x1"},
       {50, 6, 8, 5, 3, 8}},
      {0, 99, 100, Used("XMax NRG", 2), {"XMax NRG x1", "Rope x3", "Xetonine x2", "X400 Steroids x1"},
       {50, 6, 8, 5, 3, 8}},
      // The last unit of the last line: the line goes.
      {3, 50, 55, Used("X400 Steroids", 5), {"XMax NRG x2", "Rope x3", "Xetonine x2"}, {50, 6, 7, 5, 4, 8}},
      // Xetonine goes back to location 1, which holds the fewest.
      {2, 50, 70, Used("Xetonine", 20), {"XMax NRG x2", "Rope x3", "Xetonine x1", "X400 Steroids x1"},
       {50, 6, 7, 6, 3, 8}},
      {2, 90, 100, Used("Xetonine", 20), {"XMax NRG x2", "Rope x3", "Xetonine x1", "X400 Steroids x1"},
       {50, 6, 7, 6, 3, 8}},
      {2, 0, 20, Used("Xetonine", 20), {"XMax NRG x2", "Rope x3", "Xetonine x1", "X400 Steroids x1"},
       {50, 6, 7, 6, 3, 8}},
  };
  for (const auto& c : cases) {
    Reset();
    w->health = c.health;
    const std::string where = c.box + " at health " + std::to_string(c.health);
    EXPECT_TRUE(UseItem(*w, c.row, prompter)) << where;
    EXPECT_EQ(w->health, c.healthAfter) << where;
    // The row stays selected even if its line has just gone: row 3 is still stored when three
    // lines, 0 to 2, remain.
    EXPECT_EQ(w->sellSelection, c.row) << where;
    EXPECT_EQ(w->unitsCarried, 7) << where;
    EXPECT_EQ(Held(), c.held) << where;
    EXPECT_EQ(Stocks(), c.stocks) << where;
    ExpectBoxes(prompter, {{c.box, PromptIcon::Information, ""}}, where);
  }
}

TEST_F(ItemsTest, UsingAMiddleLineUpMovesTheLaterLines) {
  // With a single unit left, using it empties the line. The total is lowered by hand in the next
  // step to stay in line with the inventory, so 7 becomes 6 after the use.
  w->inventory[0].quantity = 1;
  w->unitsCarried -= 1;
  ASSERT_TRUE(UseItem(*w, 0, prompter));
  EXPECT_EQ(Held(), (std::vector<std::string>{"Rope x3", "Xetonine x2", "X400 Steroids x1"}));
  EXPECT_EQ(w->inventoryCount, 3);
  EXPECT_EQ(w->unitsCarried, 6);
}

TEST_F(ItemsTest, EveryUnitUsedLowersTheUnitsCarried) {
  // Starting at 0 leaves room for two full gains of 20, so the cap does not hide a missing one.
  w->health = 0;
  ASSERT_TRUE(UseItem(*w, 2, prompter));
  ASSERT_TRUE(UseItem(*w, 2, prompter));  // the last Xetonine: the line goes
  EXPECT_EQ(w->unitsCarried, 6);
  EXPECT_EQ(w->health, 40);
  EXPECT_EQ(Held(), (std::vector<std::string>{"XMax NRG x2", "Rope x3", "X400 Steroids x1"}));
  // The first unit went to location 1 (5 units); then locations 0 and 1 held
  // 6 each and the second went to location 0.
  EXPECT_EQ(Stocks(), (std::vector<int>{50, 7, 7, 6, 3, 8}));
}

// A later stock has to be strictly smaller to win, so 4 against 4 keeps the earlier location. The
// last row marks the upper limit: 9998 still qualifies and becomes 9999, whereas 9999 and 10000 do
// not.
TEST_F(ItemsTest, TheUnitGoesToTheFirstOfTheFewest) {
  const struct {
    const char* name;
    int first, second, third;  // Xetonine stocks in locations 0, 1 and 2
    std::vector<int> after;
  } cases[] = {
      {"equal stocks: the lower location", 4, 4, 8, {50, 5, 7, 4, 3, 8}},
      {"fewer in the later location", 4, 2, 8, {50, 4, 7, 3, 3, 8}},
      {"fewest in the last location", 4, 4, 0, {50, 4, 7, 4, 3, 1}},
      {"9998 may still be taken", 9998, 9999, 10000, {50, 9999, 7, 9999, 3, 10000}},
  };
  for (const auto& c : cases) {
    Reset();
    w->locations[0].items[1].quantity = c.first;
    w->locations[1].items[1].quantity = c.second;
    w->locations[2].items[0].quantity = c.third;
    EXPECT_TRUE(UseItem(*w, 2, prompter)) << c.name;
    EXPECT_EQ(Stocks(), c.after) << c.name;
  }
}

TEST_F(ItemsTest, WithinOneLocationTheLowerEntryWinsATie) {
  Location& a = w->locations[0];
  a.items[2] = Item("Xetonine", 6);
  a.itemCount = 3;
  // Leaves just location 0 in the search; otherwise the 5 units in location 1 would win and the
  // tie between the two 6s would never be decided.
  w->locationCount = 1;
  ASSERT_TRUE(UseItem(*w, 2, prompter));
  EXPECT_EQ(a.items[1].quantity, 7);
  EXPECT_EQ(a.items[2].quantity, 6);
}

TEST_F(ItemsTest, NoMarketplaceForTheItemIsTK001AndTheItemIsStillUsed) {
  const struct {
    const char* name;
    // A plain function pointer is enough, since the lambdas capture nothing.
    void (*arrange)(GameWorld&);
  } cases[] = {
      {"traded nowhere", [](GameWorld& g) { g.locationCount = 0; }},
      {"only in stocks of 9999 and more",
       [](GameWorld& g) {
         g.locations[0].items[1].quantity = 9999;
         g.locations[1].items[1].quantity = 20000;
         g.locations[2].items[0].quantity = 9999;
       }},
      {"only a name differing in case",
       [](GameWorld& g) {
         tarnwick::CopyText(g.locations[0].items[1].name, "xetonine");
         tarnwick::CopyText(g.locations[1].items[1].name, "XETONINE");
         // Here the difference is a trailing space and not the case, so names must match in length
         // too.
         tarnwick::CopyText(g.locations[2].items[0].name, "Xetonine ");
       }},
  };
  for (const auto& c : cases) {
    Reset();
    c.arrange(*w);
    // Taken after the arrangement, so the comparison is with the changed stocks and not with those
    // Reset made.
    const std::vector<int> stocks = Stocks();
    // Made anew in each pass, so one case's error line cannot appear in the log of the next.
    testing_support::CapturedLog captured;
    EXPECT_TRUE(UseItem(*w, 2, prompter)) << c.name;
    EXPECT_EQ(captured.Text(), "Starting Tarnwick ...\r\n[ERROR : TK-001] minqty == 9999\r\nTarnwick game ended.")
        << c.name;
    // The error is shown first, then the usual success box; the unit leaves the player although no
    // marketplace receives it.
    ExpectBoxes(prompter, {{kTk001, PromptIcon::None, ""}, {Used("Xetonine", 20), PromptIcon::Information, ""}},
                c.name);
    EXPECT_EQ(Stocks(), stocks) << c.name;
    EXPECT_EQ(w->health, 70) << c.name;
    EXPECT_EQ(w->inventory[2].quantity, 1) << c.name;
    EXPECT_EQ(w->unitsCarried, 7) << c.name;
  }
}

TEST_F(ItemsTest, AnOrdinaryUseLogsNothing) {
  testing_support::CapturedLog captured;
  // A completed use adds no log line between the start and end lines.
  ASSERT_TRUE(UseItem(*w, 0, prompter));
  EXPECT_EQ(captured.Text(), "Starting Tarnwick ...\r\nTarnwick game ended.");
}

// An invalid row stores -1, while a valid row is stored even though the use is refused. Row 4
// equals the number of lines and is thus the first invalid index. The last row meets two reasons
// at once and fixes their order: usability is checked before full health.
TEST_F(ItemsTest, RefusalsShowTheirBoxAndChangeNothing) {
  const struct {
    const char* name;
    int row;
    const char* renameRow2;  // nullptr: keep "Xetonine"
    int health;
    int selection;
    std::string box;
  } cases[] = {
      {"no row selected", -1, nullptr, 50, -1, kNoRow},
      {"row beyond the inventory", 4, nullptr, 50, -1, kNoRow},
      {"not a health item", 1, nullptr, 50, 1, kNotUsable},
      {"health item in other letter case", 2, "xetonine", 50, 2, kNotUsable},
      {"health item name in capitals", 2, "XETONINE", 50, 2, kNotUsable},
      {"full health", 2, nullptr, 100, 2, kFullHealth},
      {"not a health item is told before full health", 1, nullptr, 100, 1, kNotUsable},
  };
  for (const auto& c : cases) {
    Reset();
    if (c.renameRow2) tarnwick::CopyText(w->inventory[2].name, c.renameRow2);
    w->health = c.health;
    // Read after the renaming, so the changed name is part of what must stay the same.
    const std::vector<std::string> held = Held();
    const std::vector<int> stocks = Stocks();
    EXPECT_FALSE(UseItem(*w, c.row, prompter)) << c.name;
    EXPECT_EQ(w->sellSelection, c.selection) << c.name;
    EXPECT_EQ(w->health, c.health) << c.name;
    EXPECT_EQ(w->unitsCarried, 8) << c.name;
    EXPECT_EQ(Held(), held) << c.name;
    EXPECT_EQ(Stocks(), stocks) << c.name;
    // Refusals carry no icon, whereas a successful use shows the information icon.
    ExpectBoxes(prompter, {{c.box, PromptIcon::None, ""}}, c.name);
  }
}

TEST_F(ItemsTest, UseWithAnEmptyInventoryIsNoSelection) {
  // The old entries are still in the array, so row 0 looks usable by its contents; the count alone
  // has to rule it out.
  w->inventoryCount = 0;
  EXPECT_FALSE(UseItem(*w, 0, prompter));
  EXPECT_EQ(w->sellSelection, -1);
  ExpectBoxes(prompter, {{kNoRow, PromptIcon::None, ""}}, "empty inventory");
}

// --- powerups ----------------------------------------------------------------

const std::string kNoMoney = "You don't have enough money to purchase this powerup.";
const std::string kBankrupt = "You can't purchase this item, since you will become bankrupt,\nand loose the game.";

// Holds nothing but the saved setting, because each case below makes its own world and prompter.
class PowerupTest : public ::testing::Test {
 protected:
  void SetUp() override { savedWarning = ini_Warning; }
  void TearDown() override { ini_Warning = savedWarning; }
  int savedWarning = 0;
};

TEST_F(PowerupTest, PurchaseRefusalsQuestionAndBooking) {
  // Names the four possible endings, from which the expected boxes, cash and flag are worked out
  // below.
  enum Outcome { kRefusedMoney, kRefusedBankrupt, kDeclined, kBought };
  const struct {
    const char* name;
    Powerup which;
    int cash, balance, debt, warning;
    int alreadyOwned;
    Outcome outcome;
  } cases[] = {
      {"Kevlar with exactly its price", Powerup::KevlarSuit, 1500, 0, 0, 0, 0, kRefusedMoney},
      {"Kevlar with one dollar more", Powerup::KevlarSuit, 1501, 0, 0, 0, 0, kBought},
      {"Athletic with exactly its price", Powerup::AthleticWear, 500, 99999, 0, 1, 0, kRefusedMoney},
      {"Athletic with one dollar more", Powerup::AthleticWear, 501, 0, 0, 1, 0, kBought},
      {"Military with exactly its price", Powerup::MilitaryWear, 4000, 0, 0, 0, 0, kRefusedMoney},
      {"Military with one dollar more", Powerup::MilitaryWear, 4001, 0, 0, 0, 0, kBought},
      {"Kevlar would bankrupt", Powerup::KevlarSuit, 2000, 0, 1000, 1, 0, kRefusedBankrupt},
      {"Athletic leaves exactly the debt", Powerup::AthleticWear, 1500, 0, 1000, 1, 0, kBought},
      {"Athletic would bankrupt", Powerup::AthleticWear, 1499, 0, 1000, 1, 0, kRefusedBankrupt},
      {"the balance counts", Powerup::AthleticWear, 600, 900, 1000, 1, 0, kBought},
      {"Military would bankrupt", Powerup::MilitaryWear, 5000, 0, 1001, 1, 0, kRefusedBankrupt},
      {"no warning, no bankruptcy test", Powerup::KevlarSuit, 2000, 0, 1000, 0, 0, kBought},
      {"money is told before bankruptcy", Powerup::MilitaryWear, 100, 0, 99999, 1, 0, kRefusedMoney},
      {"answering No", Powerup::KevlarSuit, 1501, 0, 0, 1, 0, kDeclined},
      {"the owned flag is not looked at", Powerup::AthleticWear, 1000, 0, 0, 1, 1, kBought},
  };
  // This array, the prices and the owned list below are indexed by the numeric value of Powerup,
  // so their order has to follow that enum: Athletic, Kevlar, Military.
  const std::string questions[] = {"Purchase : X2005 Athletic Wear for $500?", "Purchase : Kevlar Suit for $1500?",
                                   "Purchase : Y34 Military Wear for $4000?"};
  const int prices[] = {500, 1500, 4000};
  for (const auto& c : cases) {
    GameWorld w;
    w.cash = c.cash;
    w.bankBalance = c.balance;
    w.debt = c.debt;
    // Set before the purchase: a powerup already owned is sold again and its price is charged once
    // more.
    OwnedFlag(w, c.which) = c.alreadyOwned;
    ini_Warning = c.warning;
    RecordingPrompter p;
    // Only a refusal needs scripting; without an answer the purchase question counts as accepted.
    if (c.outcome == kDeclined) p.answers.push_back(PromptAnswer::No);
    const int k = static_cast<int>(c.which);

    EXPECT_EQ(BuyPowerup(w, c.which, p), c.outcome == kBought) << c.name;
    std::vector<Box> boxes;
    if (c.outcome == kRefusedMoney) boxes.push_back({kNoMoney, PromptIcon::Information, ""});
    if (c.outcome == kRefusedBankrupt) boxes.push_back({kBankrupt, PromptIcon::Information, ""});
    // The question appears only once both refusals have been passed, so a refused purchase shows a
    // single box and never asks.
    if (c.outcome == kDeclined || c.outcome == kBought)
      boxes.push_back({questions[k], PromptIcon::Question, "Tarnwick"});
    ExpectBoxes(p, boxes, c.name);

    const bool bought = c.outcome == kBought;
    EXPECT_EQ(w.cash, bought ? c.cash - prices[k] : c.cash) << c.name;
    EXPECT_EQ(w.bankBalance, c.balance) << c.name;
    EXPECT_EQ(w.debt, c.debt) << c.name;
    const int owned[] = {w.hasAthleticWear, w.hasKevlarSuit, w.hasMilitaryWear};
    // Exactly the chosen flag may change. The other two must stay 0, which would reveal a purchase
    // booked to the wrong powerup.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(owned[i], i == k ? (bought ? 1 : c.alreadyOwned) : 0) << c.name;
  }
}

// Needs no fixture, because the call gets neither a world nor a setting. The expected text also
// serves as the label in failure messages.
TEST(PowerupInfo, EachQuestionMarkExplainsItsPowerup) {
  const struct {
    Powerup which;
    std::string text;
  } cases[] = {
      {Powerup::AthleticWear,
       "Buy the X2005 Athletic Wear to obtain a higher body performance.\nIt can help you run faster, thanks to the "
       "material it's made from."},
      {Powerup::KevlarSuit,
       "The Kevlar suit, protects your body against damage from all kinds of weapons.\nIt can reduce damage in a "
       "fight, by 50%."},
      {Powerup::MilitaryWear,
       "The Y34 Military Wear, protects your body against damage, and\nhelps you inflict higher damage in fights."},
  };
  for (const auto& c : cases) {
    RecordingPrompter p;
    ShowPowerupInfo(c.which, p);
    ExpectBoxes(p, {{c.text, PromptIcon::Information, ""}}, c.text);
  }
}

}  // namespace

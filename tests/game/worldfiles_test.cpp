/*
 * Runs game-world data through the loader and compares what comes out with what went in. A test
 * puts files under the relative folder data, either the shipped set or a few handwritten lines,
 * and then calls NewGame or ReadWorldFolder on the fixture's world. Results are read from that
 * world, from the message boxes the prompter collected and from the captured log. NewGame also
 * compares a checksum, so handwritten data asks to quit even when it is well formed. Loops that
 * call NewGame repeatedly reset the quit flag and the boxes before each run. The last test works
 * on the checksum directly, without files.
 */
#include <gtest/gtest.h>

#include <memory>
#include <regex>

#include "log.h"
#include "support.h"
#include "textutil.h"
#include "worldfiles.h"

namespace {

using testing_support::GameFolderTest;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

// Googletest builds a new fixture object for each test, so every test starts with its own
// GameWorld and no values leak from one to the next.
class NewGameTest : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    w = std::make_unique<GameWorld>();
  }
  std::unique_ptr<GameWorld> w;
};

TEST_F(NewGameTest, ShippedDataPassesAndGivesTheStartValues) {
  CopyShippedData();
  // The start clock must come out as exactly this number, which shows that NewGame takes it from
  // the clock service.
  clock.now = 4321;
  w->currentLocation = 3;
  w->unitsCarried = 9;
  w->quitRequested = 1;  // left from an earlier request: a game that passes clears it
  w->NewGame();
  EXPECT_EQ(w->quitRequested, 0);
  EXPECT_TRUE(prompter.boxes.empty());
  // A lower bound, so adding locations to the shipped data does not break this test.
  EXPECT_GE(w->locationCount, 6);
  EXPECT_EQ(w->cash, 1000);
  EXPECT_EQ(w->bankBalance, 1000);
  EXPECT_EQ(w->debt, 800);
  EXPECT_EQ(w->depositRate, 2);
  EXPECT_EQ(w->loanRate, 5);
  EXPECT_EQ(w->health, 100);
  EXPECT_EQ(w->unitsCarried, 0);
  EXPECT_EQ(w->startClock, 4321);
  EXPECT_EQ(w->gameTimeBase, 0);
  EXPECT_EQ(w->currentLocation, 3);  // not NewGame's to change
}

// Limits that edits to the shipped data have to respect. They are stricter than the loader's own:
// an empty marketplace loads, but fails here.
TEST_F(NewGameTest, ShippedWorldKeepsItsPromises) {
  CopyShippedData();
  w->NewGame();
  // Both start outside the expected range of 0 to 13, so the first location replaces them. With no
  // locations they would stay 99 and -1, and the final checks would fail.
  int minCrime = 99, maxCrime = -1;
  for (const char* health : {"XMax NRG", "X400 Steroids", "Xetonine"}) {
    int places = 0;
    // The comparison adds 1 for each location that sells the item: found at locations 0 and 4
    // only, places ends at 2.
    for (int i = 0; i < w->locationCount; ++i) places += w->FindMarketItem(health, i) != nullptr;
    EXPECT_GE(places, 2) << health;
  }
  for (int i = 0; i < w->locationCount; ++i) {
    const Location& loc = w->locations[i];
    EXPECT_GE(loc.itemCount, 8) << loc.name;
    EXPECT_LE(loc.itemCount, 20) << loc.name;
    minCrime = std::min(minCrime, loc.crimeRating);
    maxCrime = std::max(maxCrime, loc.crimeRating);
    for (int j = 0; j < loc.itemCount; ++j) {
      const ItemRecord& it = loc.items[j];
      // Strict, so equal bounds fail, while the price itself may sit on either bound.
      EXPECT_LT(it.minPrice, it.maxPrice) << it.name;
      EXPECT_GE(it.minPrice, 1) << it.name;
      EXPECT_GE(it.price, it.minPrice) << it.name;
      EXPECT_LE(it.price, it.maxPrice) << it.name;
    }
  }
  // Exact values: some location must have rating 0 and some other 13, with none outside.
  EXPECT_EQ(minCrime, 0);
  EXPECT_EQ(maxCrime, 13);
}

// Changing any one number of the data files is caught by the checksum.
TEST_F(NewGameTest, ChangedNumberShowsTheModificationMessage) {
  CopyShippedData();
  const std::string market = "data/Saltmarsh Docks/marketplace.txt";
  const std::string original = ReadBytes(market);
  std::smatch m;
  // Finds the first line made of four numbers; the item count above it has one number and cannot
  // match. The match keeps iterators into original, so that string must stay alive and unchanged
  // while m is used.
  ASSERT_TRUE(std::regex_search(original, m, std::regex("\r\n(\\d+) (\\d+) (\\d+) (\\d+)\r\n")));
  for (int field = 1; field <= 4; ++field) {
    // Starting from the original each time leaves exactly one number changed and keeps the match
    // positions valid, even after a replacement that grew from 9 to 10.
    std::string changed = original;
    const auto pos = static_cast<std::size_t>(m.position(field));
    const int value = std::stoi(m.str(field));
    // One more, kept within the price bounds where it matters.
    const int replacement = field == 3 ? value - 1 : value + 1;
    changed.replace(pos, m.length(field), std::to_string(replacement));
    WriteBytes(market, changed);
    prompter.boxes.clear();
    // A flag left at 1 by the previous round would otherwise hide a change that went unnoticed.
    w->quitRequested = 0;
    w->NewGame();
    EXPECT_EQ(w->quitRequested, 1) << "field " << field;
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, kModifiedMessage);
    EXPECT_EQ(prompter.boxes[0].icon, PromptIcon::None);
  }
  WriteBytes("data/Lighthouse Point/details.txt", "1\r\n");  // crime rating
  // The marketplace goes back to its shipped bytes so that the crime rating is the sole difference
  // when NewGame runs again.
  WriteBytes(market, original);
  w->quitRequested = 0;
  w->NewGame();
  EXPECT_EQ(w->quitRequested, 1);
}

// A world folder written from what was read is byte for byte the data folder.
TEST_F(NewGameTest, WritersReproduceTheShippedFilesExactly) {
  CopyShippedData();
  w->NewGame();
  // Stops here if loading failed, since comparing a partly filled world would only bury the cause.
  ASSERT_EQ(w->quitRequested, 0);
  EXPECT_EQ(FormatLocationList(*w), ReadBytes("data/locations.txt"));
  for (int i = 0; i < w->locationCount; ++i) {
    const std::string base = std::string("data/") + w->locations[i].name;
    EXPECT_EQ(FormatMarketplace(w->locations[i]), ReadBytes(base + "/marketplace.txt")) << base;
    EXPECT_EQ(FormatDetails(w->locations[i]), ReadBytes(base + "/details.txt")) << base;
  }
}

TEST_F(NewGameTest, LogLinesOfANewGame) {
  WriteBytes("data/locations.txt", "1\r\nPier");
  // The percent sign would be taken for a conversion if the description were used as a format
  // string, and the bar is also the separator in the item's log line.
  WriteBytes("data/Pier/marketplace.txt", "1\r\nRope\r\n3 10 5 20\r\n100% hemp | tarred\r\n");
  WriteBytes("data/Pier/details.txt", "4\r\n");
  testing_support::CapturedLog captured;
  w->NewGame();
  // Comparing the whole text pins the order too: location names, then the market, then the crime
  // rating. Item fields appear in file order, with quantity 3, price 10, lowest 5 and highest 20.
  EXPECT_EQ(captured.Text(),
            "Starting Tarnwick ...\r\n[NEW GAME]\r\nLoading locations : 1\r\n Location : Pier\r\ndone.\r\n Loading "
            "market info for [Pier] : 1 items\r\n Item : [Rope|3|10|5|20|100% hemp | tarred]\r\n--------\r\n Crime "
            "rating : 4\r\n Done.\r\nTarnwick game ended.");
  EXPECT_STREQ(w->locations[0].items[0].description, "100% hemp | tarred");
  EXPECT_EQ(w->quitRequested, 1);  // not the shipped data
}

TEST_F(NewGameTest, SmallestFilesAndBothLineBreaks) {
  // One location without a line break after its name, an empty marketplace, LF only.
  WriteBytes("data/locations.txt", "1\n\n   Quay");
  WriteBytes("data/Quay/marketplace.txt", "0\n");
  WriteBytes("data/Quay/details.txt", "7 and anything after it");
  std::string error;
  // Calls the reader directly because NewGame would go on to reject this world by its checksum.
  ASSERT_TRUE(ReadWorldFolder("data", *w, error, nullptr)) << error;
  EXPECT_EQ(w->locationCount, 1);
  // The blank line and the three spaces before the location name are skipped. Item names differ:
  // there a leading blank is refused.
  EXPECT_STREQ(w->locations[0].name, "Quay");
  EXPECT_EQ(w->locations[0].itemCount, 0);
  EXPECT_EQ(w->locations[0].crimeRating, 7);
}

// Damaged data: each case names the file and what is wrong, and asks to quit.
TEST_F(NewGameTest, DamagedDataIsRefusedWithAMessage) {
  // Two valid items with a blank line between them, which the reader must accept. Cases for other
  // files rely on this one loading.
  const std::string goodMarket = "2\r\nRope\r\n3 10 5 20\r\nA coil\r\n\r\nTar\r\n1 30 20 40\r\nA pot\r\n";
  // Several cases sit one step past a limit: 11 locations, 31 items, a 128-character location
  // name, a 255-character description. A number too large for an int, such as 99999999999, counts
  // as not being there.
  struct Case {
    const char* file;  // relative to data/, "" to leave out
    std::string bytes;
    const char* expected;  // part of the message
  } cases[] = {
      {"locations.txt", "", "the number of locations is missing"},
      {"locations.txt", "11\r\nA", "the number of locations (11) is not between 0 and 10"},
      {"locations.txt", "-1\r\n", "the number of locations (-1)"},
      {"locations.txt", "2\r\nPier", "the file ends before the location name"},
      {"locations.txt", "1\r\n../../etc", "is not a plain folder name"},
      {"locations.txt", "1\r\n..", "is not a plain folder name"},
      {"locations.txt", "1\r\nC:", "is not a plain folder name"},
      {"locations.txt", "2\r\nPier\r\nPier", "listed twice"},
      {"locations.txt", "1\r\n" + std::string(128, 'P'), "longer than 127 characters"},
      {"Pier/marketplace.txt", "31\r\n", "the number of items (31) is not between 0 and 30"},
      {"Pier/marketplace.txt", "2\r\nRope\r\n3 10 5 20\r\nA coil\r\n", "the file ends before the item name"},
      {"Pier/marketplace.txt", "1\r\nRope\r\n3 10 5\r\nA coil\r\n", "fewer than four numbers"},
      {"Pier/marketplace.txt", "1\r\nRope\r\n3 10 5 x\r\nA coil\r\n", "fewer than four numbers"},
      {"Pier/marketplace.txt", "1\r\nRope\r\n3 10 5 99999999999\r\nA coil\r\n", "fewer than four numbers"},
      {"Pier/marketplace.txt", "1\r\nRope\r\n3 0 0 20\r\nA coil\r\n", "a price below 1"},
      {"Pier/marketplace.txt", "1\r\nRope\r\n3 10 25 20\r\nA coil\r\n", "lowest price is above the highest"},
      {"Pier/marketplace.txt", "1\r\nRope\r\n3 10 5 20\r\n" + std::string(255, 'd') + "\r\n",
       "description is longer than 254 characters"},
      {"Pier/marketplace.txt", "1\r\n" + std::string(200, 'n') + "\r\n3 10 5 20\r\nd\r\n",
       "item name is longer than 127 characters"},
      {"Pier/marketplace.txt", "1\r\nRope\r\n3 10 5 20\r\n", "the file ends before the description"},
      {"Pier/marketplace.txt", "1\r\n\r\n3 10 5 20\r\nd\r\n", "the item name is empty or starts with a blank"},
      {"Pier/marketplace.txt", "1\r\n  Rope\r\n3 10 5 20\r\nd\r\n", "the item name is empty or starts with a blank"},
      {"Pier/details.txt", "high\r\n", "the crime rating is missing"},
      {"Pier/details.txt", "", "the crime rating is missing"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all("data");
    WriteBytes("data/locations.txt", "1\r\nPier");
    WriteBytes("data/Pier/marketplace.txt", goodMarket);
    WriteBytes("data/Pier/details.txt", "4\r\n");
    // Must follow the three good files, because it overwrites one of them and leaves a single
    // fault to report.
    WriteBytes(std::string("data/") + c.file, c.bytes);
    prompter.boxes.clear();
    w->quitRequested = 0;
    w->NewGame();
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(w->quitRequested, 1);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    const std::string& text = prompter.boxes[0].text;
    EXPECT_NE(text.find(std::string("\"data/") + c.file + "\""), std::string::npos) << text;
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    EXPECT_NE(text.find("The game will now quit"), std::string::npos) << text;
    // Even after a refusal the counts must stay within the arrays, so a count of 11 or 31 must not
    // be left in the world.
    EXPECT_LE(w->locationCount, kMaxLocations);
    for (int i = 0; i < w->locationCount; ++i) EXPECT_LE(w->locations[i].itemCount, kMaxMarketItems);
  }
  // The location name ../../etc below data/ would resolve to ../etc from the current folder.
  EXPECT_FALSE(std::filesystem::exists("../etc"));
}

TEST_F(NewGameTest, MissingFilesAreNamed) {
  struct Case {
    const char* remove;
    // With the whole folder gone, the location list is the file reported.
    const char* named;
  } cases[] = {{"data", "data/locations.txt"},
               {"data/Pier/marketplace.txt", "data/Pier/marketplace.txt"},
               {"data/Pier/details.txt", "data/Pier/details.txt"}};
  for (const Case& c : cases) {
    // Rewritten each round, since the round before deleted something.
    WriteBytes("data/locations.txt", "1\r\nPier");
    WriteBytes("data/Pier/marketplace.txt", "0\r\n");
    WriteBytes("data/Pier/details.txt", "4\r\n");
    std::filesystem::remove_all(c.remove);
    prompter.boxes.clear();
    w->quitRequested = 0;
    w->NewGame();
    EXPECT_EQ(w->quitRequested, 1);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_NE(prompter.boxes[0].text.find(std::string("\"") + c.named + "\": the file is missing"), std::string::npos)
        << prompter.boxes[0].text;
  }
}

TEST(Checksum, EveryWeightedNumberAndOnlyThoseCount) {
  auto w = std::make_unique<GameWorld>();
  // One location, one item and one inventory entry put the array fields tested below inside the
  // counted ranges.
  w->locationCount = 1;
  w->locations[0].itemCount = 1;
  w->locations[0].crimeRating = 3;
  w->inventoryCount = 1;
  const int base = ProfileChecksum(*w);
  int* const fields[] = {&w->locations[0].items[0].quantity, &w->locations[0].items[0].price,
                         &w->locations[0].items[0].minPrice, &w->locations[0].items[0].maxPrice,
                         &w->locations[0].crimeRating,        &w->inventory[0].quantity,
                         &w->inventory[0].price,              &w->inventory[0].minPrice,
                         &w->inventory[0].maxPrice,           &w->cash,
                         &w->bankBalance,                     &w->debt,
                         &w->depositRate,                     &w->loanRate,
                         &w->tradesWithLoss,                  &w->tradesWithProfit,
                         &w->health,                          &w->itemsSold,
                         &w->incidentCount,                   &w->incidentsSolved,
                         &w->hasAthleticWear,                 &w->hasKevlarSuit,
                         &w->hasMilitaryWear,                 &w->loadCount};
  // Each field is raised by one and put back, so a changed sum can only come from that field.
  for (int* f : fields) {
    *f += 1;
    EXPECT_NE(ProfileChecksum(*w), base) << (f - &w->cash);
    *f -= 1;
  }
  // Cutting off the decimals directly would give 0 here but 1 for 1.0, so the value has to be
  // rounded to six decimals first for the two sums to agree.
  w->depositInterestCarry = 0.9999997f;  // written as 1.000000: counts as 1
  const int withCarry = ProfileChecksum(*w);
  w->depositInterestCarry = 1.0f;
  EXPECT_EQ(ProfileChecksum(*w), withCarry);
  // Back to zero, so that the comparison with base below depends on the time base and the name
  // alone.
  w->depositInterestCarry = 0.0f;
  w->gameTimeBase = 123456;  // not saved as a number of the sum
  tarnwick::CopyText(w->inventory[0].name, "renamed");
  EXPECT_EQ(ProfileChecksum(*w), base);
  // These two alone add up to 4294967294, beyond a 32-bit int. Signed overflow is undefined in
  // C++, so the call matters here and its result is not checked.
  w->cash = 2147483647;  // sums wrap, never overflow
  w->bankBalance = 2147483647;
  (void)ProfileChecksum(*w);
}

}  // namespace

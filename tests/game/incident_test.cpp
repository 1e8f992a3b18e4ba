/*
 * Runs the encounter actions of namespace incident against a small GameWorld, with random draws
 * queued and prompt answers scripted beforehand. A table-driven test calls Reset for each case,
 * adjusts the world, queues the draws in the order the action takes them and then calls one
 * action. The outcome is compared in the returned result, the Encounter, the world and the boxes
 * the prompter recorded. ExpectAllDrawn catches unused draws, so a change in the number of random
 * calls shows up as well as a change in the arithmetic. ini_Warning lives outside the fixture and
 * is put back after each test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "buildconfig.h"
#include "gameworld.h"
#include "incident.h"
#include "support.h"
#include "textutil.h"

namespace {

using testing_support::RecordingPrompter;
using testing_support::ScriptedRandom;
using Lines = std::vector<std::string>;

// One expected message box, in the member order that the brace lists in the tables rely on.
struct Box {
  std::string text;
  PromptIcon icon;
  std::string caption;
};

// Compares the boxes in the order they were shown. ASSERT_EQ leaves this helper when the counts
// differ, so the loop cannot index past the recorded boxes; the calling test itself carries on.
void ExpectBoxes(const RecordingPrompter& p, const std::vector<Box>& expected) {
  ASSERT_EQ(p.boxes.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(p.boxes[i].text, expected[i].text) << "box " << i;
    EXPECT_EQ(p.boxes[i].icon, expected[i].icon) << "box " << i;
    EXPECT_EQ(p.boxes[i].caption, expected[i].caption) << "box " << i;
  }
}

// Builds the hit line from the computed damage, which can be more than the health actually lost
// when health stops at 0. The comparison is letter for letter, so the wording has to match the
// game's exactly.
std::string Hit(int h) { return "You are hit and loose " + std::to_string(h) + "% health"; }

const Box kDeathBox{"You were seriously injured and lost your life.", PromptIcon::Information, ""};
const Box kLeaveBox{"Your opponent decided to leave...", PromptIcon::Information, ""};
const Box kDefeatBox{"You have defeated your opponent!", PromptIcon::Information, ""};
const Box kEndedBox{"The incident has ended.", PromptIcon::None, ""};
const Box kDropQuestion{"Drop all your items and run?", PromptIcon::Question, "Tarnwick"};

// The empty braces zero the members that are not set here. The price is a filler, as no
// expectation in these tests depends on it.
ItemRecord Goods(const char* name, int quantity) {
  ItemRecord r{};
  tarnwick::CopyText(r.name, name);
  r.quantity = quantity;
  r.price = 10;
  return r;
}

// Three locations; the player stands in location 1, whose crime rating each
// test sets (location 0 has another one, so reading the wrong one shows).
class IncidentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The setting is a global shared with other tests in the same program, so it is saved before
    // Reset overwrites it.
    savedWarning = ini_Warning;
    Reset();
  }
  void TearDown() override { ini_Warning = savedWarning; }

  // SetUp calls this once per test, but a table loop runs many cases on one fixture object, so the
  // loops call it again to keep boxes, draws and counters of one case out of the next.
  void Reset() {
    prompter.boxes.clear();
    prompter.answers.clear();
    random.draws.clear();
    ini_Warning = 1;
    // Replacing the world frees the previous one, so pointers into its locations do not survive a
    // Reset. Tests count on the new world starting with no inventory, no powerups and
    // incidentsSolved at 0.
    w = std::make_unique<GameWorld>();
    w->locationCount = 3;
    w->locations[0].crimeRating = 11;
    w->currentLocation = 1;
    w->health = 100;
    w->cash = 1000;
    w->bankBalance = 1000;
    w->debt = 800;
    e = incident::Encounter{};
    // A marker text that no refresh would produce. If it is still there after an action, the
    // display was not rewritten.
    e.display.healthCaption = "untouched";
  }
  void Crime(int c) { w->locations[1].crimeRating = c; }
  // The flags are ints holding 0 or 1, which lets a test add them up to count the powerups owned.
  void Powerups(int athletic, int kevlar, int military) {
    w->hasAthleticWear = athletic;
    w->hasKevlarSuit = kevlar;
    w->hasMilitaryWear = military;
  }
  // Replaces the whole queue instead of adding to it. The values are raw draws that the code under
  // test reduces to its own range, so a value may be larger than that range.
  void Draws(std::initializer_list<std::uint32_t> d) { random.draws.assign(d); }
  // Every scripted draw was used (an extra draw fails in ScriptedRandom itself).
  void ExpectAllDrawn() { EXPECT_TRUE(random.draws.empty()) << random.draws.size() << " draws left"; }
  // Checks the numbers and the captions separately, since both are stored in the display and could
  // drift apart.
  void ExpectDisplayShows(int health, int opponent) {
    EXPECT_EQ(e.display.health, health);
    EXPECT_EQ(e.display.opponentHealth, opponent);
    EXPECT_EQ(e.display.healthCaption, "Your health (" + std::to_string(health) + "/100):");
    EXPECT_EQ(e.display.opponentCaption, "Opponent health (" + std::to_string(opponent) + "/100):");
  }

  std::unique_ptr<GameWorld> w;
  incident::Encounter e;
  ScriptedRandom random;
  RecordingPrompter prompter;
  int savedWarning = 0;
};

// --- opening and refusing to close ---------------------------------------

TEST_F(IncidentTest, OpeningDrawsTheIntroAndShowsBothHealths) {
  // The intro is picked by the remainder of the draw by 5: 4000000007 leaves 2, the junkie. That
  // draw is also above the largest signed 32-bit value, so treating it as signed would give a
  // negative remainder and a wrong index.
  const struct {
    std::uint32_t draw;
    const char* intro;
  } cases[] = {
      {0, "A thug approaches you..."},         {1, "A police agent has stopped you..."},
      {2, "A junkie stops you..."},            {3, "A dealer is approaching you..."},
      {4, "A mob guy stopped you..."},         {4000000007u, "A junkie stops you..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.draw);
    Reset();
    // A health other than 100 proves that the display takes the player's value from the world,
    // while the opponent starts at a fixed 100.
    w->health = 37;
    Draws({c.draw});
    e = incident::Open(*w, random);
    ExpectAllDrawn();
    EXPECT_EQ(e.intro, c.intro);
    EXPECT_EQ(e.opponentHealth, 100);
    ExpectDisplayShows(37, 100);
    EXPECT_TRUE(e.lines.empty());
    // With an empty list there is no line to select, hence -1. After an action that adds lines,
    // the tests expect the index of the last one.
    EXPECT_EQ(e.selectedLine, -1);
    EXPECT_FALSE(e.ended);
  }
}

TEST_F(IncidentTest, CloseBoxEnterAndEscapeAreNotAnOption) {
  incident::RefuseToClose(prompter);
  ExpectBoxes(prompter, {{"This is not an option!", PromptIcon::None, ""}});
}

// --- the damage rules ----------------------------------------------------

// A standard hit through Run (caught): R(5) x crime, Kevlar halves, then the
// Military Wear takes one point, then at least 1.
TEST_F(IncidentTest, StandardHitWithAndWithoutPowerups) {
  // Worked through for crime 3 and R(5) = 4: 12 plain, 6 with Kevlar, 11 with Military Wear, 5
  // with both. Crime 5 with 3 gives 15, and halving drops the fraction to 7. Crime 1 with both
  // powerups gives 1 / 2 - 1 = -1, which the minimum lifts to 1.
  const struct {
    int crime;
    std::uint32_t r5;
    int kevlar, military;
    int hit;
  } cases[] = {
      {3, 4, 0, 0, 12}, {3, 4, 1, 0, 6},  {3, 4, 0, 1, 11}, {3, 4, 1, 1, 5},
      {5, 3, 1, 0, 7},  {1, 1, 1, 1, 1},  {1, 1, 0, 1, 1},  {0, 4, 0, 0, 1},
      {13, 9, 0, 0, 52},  // R(5) of 9 is 4
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "crime " << c.crime << " r5 " << c.r5 << " kevlar " << c.kevlar
                                    << " military " << c.military);
    Reset();
    Crime(c.crime);
    Powerups(0, c.kevlar, c.military);
    // High enough that even the largest hit of 52 leaves the player alive; death would end the
    // encounter and leave the third draw unused.
    w->health = 90;
    Draws({0, c.r5, 0});  // run: caught; the hit; opponent stays
    const auto result = incident::Run(*w, e, random, prompter);
    ExpectAllDrawn();
    EXPECT_EQ(result.newLines, (Lines{"You choose to run. You didn't get away", Hit(c.hit)}));
    EXPECT_EQ(w->health, 90 - c.hit);
    EXPECT_TRUE(result.displayRefreshed);
    ExpectDisplayShows(90 - c.hit, 100);
    EXPECT_EQ(e.selectedLine, 1);
    EXPECT_FALSE(result.close);
    EXPECT_TRUE(prompter.boxes.empty());
  }
}

// Damage dealt R(10) x crime / 5 (at least 1, no powerup changes it), then a
// fight hit R(10) x crime / 5 with the powerups and the minimum of 1.
TEST_F(IncidentTest, FightDamageBothWays) {
  // First row: 9 x 7 / 5 = 12 dealt and 8 x 7 / 5 = 11 taken, both rounded down. With both
  // powerups the 11 becomes 5 and then 4; subtracting before halving would give 5, so that row
  // pins the order. In the last row 19 and 15 count as 9 and 5, giving 117 / 5 = 23 and 65 / 5 =
  // 13.
  const struct {
    int crime;
    std::uint32_t dealtDraw, hitDraw;
    int kevlar, military;
    int dealt, hit;
  } cases[] = {
      {7, 9, 8, 0, 0, 12, 11}, {7, 9, 8, 1, 0, 12, 5}, {7, 9, 8, 0, 1, 12, 10}, {7, 9, 8, 1, 1, 12, 4},
      {0, 9, 9, 0, 0, 1, 1},   {2, 2, 2, 1, 1, 1, 1},  {2, 2, 3, 1, 0, 1, 1},   {13, 19, 15, 0, 0, 23, 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "crime " << c.crime << " draws " << c.dealtDraw << "," << c.hitDraw
                                    << " kevlar " << c.kevlar << " military " << c.military);
    Reset();
    Crime(c.crime);
    // Athletic Wear is owned in each of these cases and must not change either number.
    Powerups(1, c.kevlar, c.military);
    // The order is damage dealt, damage taken, then the roll on whether the opponent leaves, where
    // 0 means staying.
    Draws({c.dealtDraw, c.hitDraw, 0});
    const auto result = incident::Fight(*w, e, random, prompter);
    ExpectAllDrawn();
    EXPECT_EQ(result.newLines,
              (Lines{"You hit your opponent and he looses " + std::to_string(c.dealt) + "% health", Hit(c.hit)}));
    EXPECT_EQ(e.opponentHealth, 100 - c.dealt);
    EXPECT_EQ(w->health, 100 - c.hit);
    ExpectDisplayShows(100 - c.hit, 100 - c.dealt);
    EXPECT_EQ(e.selectedLine, 1);
    EXPECT_FALSE(result.close);
    EXPECT_EQ(w->incidentsSolved, 0);
  }
}

// --- Run -----------------------------------------------------------------

TEST_F(IncidentTest, RunGetsAwayOnOneOfThreeWithAthleticWearElseOneOfSix) {
  // The player escapes when the draw leaves a remainder of 1, by 3 with Athletic Wear and by 6
  // without. Draw 4 tells the two apart: 4 mod 3 is 1, an escape, while 4 mod 6 is 4, caught. Draw
  // 7 without the wear escapes because 7 mod 6 is 1.
  const struct {
    int athletic;
    std::uint32_t draw;
    bool away;
  } cases[] = {
      {1, 1, true}, {1, 4, true}, {1, 3, false}, {0, 1, true}, {0, 7, true}, {0, 4, false}, {0, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "athletic " << c.athletic << " draw " << c.draw);
    Reset();
    Crime(2);
    Powerups(c.athletic, 0, 0);
    // Starting values other than 0 show that an escape adds one to incidentsSolved instead of
    // setting it, and that incidentCount is left alone.
    w->incidentsSolved = 4;
    w->incidentCount = 9;
    if (c.away) {
      Draws({c.draw});  // an escape draws nothing more
    } else {
      // Being caught takes two more draws, the hit and the leave roll.
      Draws({c.draw, 0, 0});
    }
    const auto result = incident::Run(*w, e, random, prompter);
    ExpectAllDrawn();
    EXPECT_EQ(result.close, c.away);
    EXPECT_EQ(e.ended, c.away);
    EXPECT_EQ(w->incidentsSolved, c.away ? 5 : 4);
    EXPECT_EQ(w->incidentCount, 9);
    if (c.away) {
      EXPECT_EQ(result.newLines, Lines{"You choose to run. You get away"});
      ExpectBoxes(prompter, {{"You ran away succesfully!", PromptIcon::Information, ""}});
      EXPECT_EQ(w->health, 100);
      // An escape costs no health, so there is nothing to redraw.
      EXPECT_FALSE(result.displayRefreshed);
    } else {
      EXPECT_EQ(w->health, 99);  // R(5) of 0 gives a hit of 0, raised to 1
      EXPECT_TRUE(prompter.boxes.empty());
    }
  }
}

TEST_F(IncidentTest, RunCaughtEndsInDeathOrTheOpponentLeaving) {
  // Holds vectors because the number of draws and boxes differs with the way the encounter ends.
  struct Case {
    const char* what;
    int health;
    std::vector<std::uint32_t> draws;  // escape roll, hit, leave roll if any
    bool close;
    int solved;
    Lines lines;
    std::vector<Box> boxes;
  };
  const Lines caught{"You choose to run. You didn't get away", Hit(8)};
  // The hit is 4 x 2 = 8, so health 8 is the exact boundary and already means death. Death shows a
  // box but adds no line and does not count as solved; an opponent who leaves adds a line and a
  // box and does count.
  const Case cases[] = {
      {"stays", 50, {0, 4, 0}, false, 0, caught, {}},
      {"leaves", 50, {0, 4, 21}, true, 1, {caught[0], caught[1], "Your opponent decided to leave..."}, {kLeaveBox}},
      {"dies, no leave roll", 8, {0, 4}, true, 0, caught, {kDeathBox}},
      {"dies below 0", 5, {0, 4}, true, 0, caught, {kDeathBox}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    Crime(2);
    w->health = c.health;
    // Draws accepts a braced list only, so a vector has to be assigned directly.
    random.draws.assign(c.draws.begin(), c.draws.end());
    const auto result = incident::Run(*w, e, random, prompter);
    ExpectAllDrawn();
    EXPECT_EQ(result.newLines, c.lines);
    // The encounter began without lines, so its full list equals the new lines of this one action.
    EXPECT_EQ(e.lines, c.lines);
    ExpectBoxes(prompter, c.boxes);
    EXPECT_EQ(result.close, c.close);
    EXPECT_EQ(w->incidentsSolved, c.solved);
    // Health stops at 0: 5 - 8 is stored as 0, not -3.
    EXPECT_EQ(w->health, c.health > 8 ? c.health - 8 : 0);
    ExpectDisplayShows(w->health, 100);
    EXPECT_EQ(e.selectedLine, static_cast<int>(c.lines.size()) - 1);
  }
}

// --- Fight ---------------------------------------------------------------

TEST_F(IncidentTest, VictoryAndDeathInOneFightAreBothReportedAndCountedOnce) {
  // The damage is 9 x 10 / 5 = 18 each way. The opponent strikes back even though the first blow
  // already brought him to 0, and the lines report the full 18 while both health values stop at 0.
  Crime(10);
  e.opponentHealth = 5;
  w->health = 3;
  Draws({9, 9});  // 18 dealt, 18 taken; no leave roll
  const auto result = incident::Fight(*w, e, random, prompter);
  ExpectAllDrawn();
  EXPECT_EQ(result.newLines, (Lines{"You hit your opponent and he looses 18% health", Hit(18),
                                    "You have defeated your opponent!"}));
  // Victory is announced before death, and it still counts as one solved incident although the
  // player dies in the same fight.
  ExpectBoxes(prompter, {kDefeatBox, kDeathBox});
  EXPECT_EQ(e.opponentHealth, 0);
  EXPECT_EQ(w->health, 0);
  ExpectDisplayShows(0, 0);
  EXPECT_EQ(e.selectedLine, 2);
  EXPECT_TRUE(result.close);
  EXPECT_EQ(w->incidentsSolved, 1);
}

TEST_F(IncidentTest, FightOutcomes) {
  struct Case {
    const char* what;
    int opponent, health;
    std::vector<std::uint32_t> draws;
    bool close;
    int solved;
    std::vector<Box> boxes;
    std::size_t lines;
  };
  // Crime 5: draw 9 deals 9 and takes 9.
  const Case cases[] = {
      {"victory", 9, 50, {9, 9}, true, 1, {kDefeatBox}, 3},
      {"death", 50, 9, {9, 9}, true, 0, {kDeathBox}, 2},
      {"both stand, opponent leaves", 50, 50, {9, 9, 1}, true, 1, {kLeaveBox}, 3},
      {"both stand, opponent stays", 50, 50, {9, 9, 19}, false, 0, {}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    Crime(5);
    e.opponentHealth = c.opponent;
    w->health = c.health;
    random.draws.assign(c.draws.begin(), c.draws.end());
    const auto result = incident::Fight(*w, e, random, prompter);
    ExpectAllDrawn();
    ExpectBoxes(prompter, c.boxes);
    EXPECT_EQ(result.close, c.close);
    EXPECT_EQ(w->incidentsSolved, c.solved);
    EXPECT_EQ(result.newLines.size(), c.lines);
    EXPECT_EQ(e.opponentHealth, c.opponent - 9);
    EXPECT_EQ(w->health, c.health - 9);
  }
}

TEST_F(IncidentTest, AnEndedEncounterTakesNoFurtherAction) {
  Crime(4);
  Draws({1});
  // Draw 1 is an escape without Athletic Wear. It has to succeed before the Fight below can show
  // what an ended encounter does, hence the ASSERT.
  ASSERT_TRUE(incident::Run(*w, e, random, prompter).close);
  // Removes the escape box, so the check below sees just what Fight adds.
  prompter.boxes.clear();
  const auto result = incident::Fight(*w, e, random, prompter);  // no draw scripted
  EXPECT_TRUE(result.close);
  EXPECT_TRUE(result.newLines.empty());
  EXPECT_TRUE(prompter.boxes.empty());
  // The one solved incident comes from Run; the refused Fight must not count it again.
  EXPECT_EQ(w->incidentsSolved, 1);
}

// --- Bribe ---------------------------------------------------------------

TEST_F(IncidentTest, Bribe) {
  // One row per way a bribe can end: refused, paid, or agreed to without enough cash.
  struct Case {
    const char* what;
    int crime, cash, health, kevlar;
    std::uint32_t demandDraw, hitDraw;
    PromptAnswer answer;
    int demand;
    Lines lines;
    bool close;
    int solved, cashAfter, healthAfter;
  };
  // The demand is crime times the first draw, 7 x 3 = 21, with 50 standing in for a draw of 0: 50
  // x 3 = 150. The hit is 9 x 3 / 5 = 5 and, unlike in a fight, has neither powerup reduction nor
  // a minimum, so crime 0 reports a hit of 0. Falling to 0 health here leaves the encounter open
  // and shows no death box.
  const Case cases[] = {
      {"refused", 3, 1000, 60, 0, 7, 9, PromptAnswer::No, 21, {"This was not the right answer.", Hit(5)}, false, 0,
       1000, 55},
      {"refused, the hit ignores the powerups", 3, 1000, 60, 1, 7, 9, PromptAnswer::No, 21,
       {"This was not the right answer.", Hit(5)}, false, 0, 1000, 55},
      {"refused down to 0, still open", 3, 1000, 4, 0, 7, 9, PromptAnswer::No, 21,
       {"This was not the right answer.", Hit(5)}, false, 0, 1000, 0},
      {"refused at crime 0: a hit of 0", 0, 1000, 60, 0, 7, 9, PromptAnswer::No, 0,
       {"This was not the right answer.", Hit(0)}, false, 0, 1000, 60},
      {"a draw of 0 demands 50 x crime", 3, 1000, 60, 0, 100, 2, PromptAnswer::Yes, 150,
       {"Your bribe has been accepted."}, true, 1, 850, 60},
      {"paid to the last dollar", 3, 150, 60, 0, 0, 2, PromptAnswer::Yes, 150, {"Your bribe has been accepted."}, true,
       1, 0, 60},
      {"crime 0 demands $0", 0, 0, 60, 0, 13, 9, PromptAnswer::Yes, 0, {"Your bribe has been accepted."}, true, 1, 0,
       60},
      {"one dollar short", 3, 149, 60, 1, 0, 9, PromptAnswer::Yes, 150,
       {"You don't have enough money.", "Your opponent has taken whatever you got.", Hit(5)}, true, 0, 0, 55},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    Crime(c.crime);
    // The kevlar column switches Military Wear on too, so a single row covers both protections
    // being ignored.
    Powerups(0, c.kevlar, c.kevlar);
    w->cash = c.cash;
    // Far more than any demand, so the row that is one dollar short proves that the bank balance
    // neither pays the bribe nor is taken by the opponent.
    w->bankBalance = 5000;
    w->health = c.health;
    Draws({c.demandDraw, c.hitDraw});  // both before the question
    prompter.answers = {c.answer};
    const auto result = incident::Bribe(*w, e, random, prompter);
    ExpectAllDrawn();
    const Box question{"Your are required $" + std::to_string(c.demand) +
                           " bribe.\nDo you want to offer this bribe amount?",
                       PromptIcon::Question, "Bribe"};
    // A refusal leaves the encounter open after the question alone; payment and lack of money both
    // close it with a final box.
    if (c.close) {
      ExpectBoxes(prompter, {question, kEndedBox});
    } else {
      ExpectBoxes(prompter, {question});
    }
    EXPECT_EQ(result.newLines, c.lines);
    EXPECT_EQ(result.close, c.close);
    EXPECT_EQ(w->incidentsSolved, c.solved);
    EXPECT_EQ(w->cash, c.cashAfter);
    EXPECT_EQ(w->bankBalance, 5000);
    EXPECT_EQ(w->health, c.healthAfter);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test. A
    // hit of 0 still counts as a hit and still refreshes the display.
    const bool hit = c.lines.back().rfind("You are hit", 0) == 0;
    EXPECT_EQ(result.displayRefreshed, hit);
    if (hit) ExpectDisplayShows(c.healthAfter, 100);
  }
}

// --- Surrender -----------------------------------------------------------

TEST_F(IncidentTest, Surrender) {
  // The number of draws doubles as the expectation of a hit: an empty list means that none may
  // happen.
  struct Case {
    const char* what;
    int warning, cash, bank, debt;
    std::vector<std::uint32_t> draws;
    bool refused;
    int cashAfter, healthAfter;
  };
  // Crime 4, Kevlar owned: a hit of R(5) = 3 costs 12 / 2 = 6.
  const Case cases[] = {
      {"refused: half of 200 is below the debt of 101", 1, 100, 100, 101, {}, true, 100, 100},
      {"half equal to the debt proceeds", 1, 100, 100, 100, {3}, false, 50, 94},
      {"no warning, no refusal", 0, 100, 100, 101, {3}, false, 50, 94},
      {"399 leaves 199: a hit", 1, 399, 0, 0, {3}, false, 199, 94},
      {"400 leaves 200: no hit", 1, 400, 0, 0, {}, false, 200, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    Crime(4);
    Powerups(1, 1, 0);
    ini_Warning = c.warning;
    w->cash = c.cash;
    w->bankBalance = c.bank;
    w->debt = c.debt;
    random.draws.assign(c.draws.begin(), c.draws.end());
    const auto result = incident::Surrender(*w, e, random, prompter);
    ExpectAllDrawn();
    EXPECT_EQ(w->cash, c.cashAfter);
    EXPECT_EQ(w->health, c.healthAfter);
    EXPECT_EQ(w->bankBalance, c.bank);
    EXPECT_EQ(w->incidentsSolved, 0);
    // Surrender leaves the display alone even when the hit lowers the player's health to 94.
    EXPECT_FALSE(result.displayRefreshed);
    EXPECT_EQ(e.display.healthCaption, "untouched");
    if (c.refused) {
      ExpectBoxes(prompter, {{"If you surrender, you will become bankrupt\nand loose the game.",
                              PromptIcon::Information, ""}});
      EXPECT_FALSE(result.close);
      EXPECT_TRUE(e.lines.empty());
      // A refusal must leave both owned powerups in place.
      EXPECT_EQ(w->hasAthleticWear + w->hasKevlarSuit, 2);
      continue;
    }
    ExpectBoxes(prompter, {{"You have choosen to surender.\nThe incident has ended.", PromptIcon::None, ""}});
    EXPECT_TRUE(result.close);
    Lines lines{"You have decided to surrender.", "Your opponent takes half your cash.",
                "Your opponent takes your powerups."};
    if (!c.draws.empty()) {
      lines.push_back("Your opponent : I would have expected at least $200.");
      // The hit is 6 and not 12, so the Kevlar suit still protects although the same surrender
      // takes it away.
      lines.push_back(Hit(6));
    }
    EXPECT_EQ(result.newLines, lines);
    EXPECT_EQ(w->hasAthleticWear + w->hasKevlarSuit + w->hasMilitaryWear, 0);
  }
}

// --- Drop and Run --------------------------------------------------------

TEST_F(IncidentTest, DropAndRunDeclinedChangesNothing) {
  // The entry and the unit total are set together, so either one changing after a No would be
  // noticed.
  w->inventory[0] = Goods("Rope", 2);
  w->inventoryCount = 1;
  w->unitsCarried = 2;
  prompter.answers = {PromptAnswer::No};
  const auto result = incident::DropAndRun(*w, e, random, prompter);
  ExpectBoxes(prompter, {kDropQuestion});
  EXPECT_FALSE(result.close);
  EXPECT_TRUE(e.lines.empty());
  EXPECT_EQ(w->inventoryCount, 1);
  EXPECT_EQ(w->unitsCarried, 2);
}

// Each entry goes to the market of the whole world with the fewest units of
// exactly its name: the first of equal minima, never one holding 99999 or
// more; one no market trades is reported as TK-002 and lost.
TEST_F(IncidentTest, DropAndRunHandsEachEntryToTheSmallestMarket) {
  // Created before the action so that its log lines are captured along with the start and end
  // lines.
  testing_support::CapturedLog captured;
  Location* loc = w->locations;
  // Rope sits at 6 here and at 5 in location 1. The first 3 units raise the 5 to 8, so the later 2
  // units find 6 as the smallest and raise that to 8. The choice is therefore made afresh for each
  // entry, using stocks already changed by the earlier ones.
  loc[0].items[0] = Goods("Rope", 6);
  loc[0].items[1] = Goods("Tar", 7);
  loc[0].itemCount = 2;
  loc[1].items[0] = Goods("Tar", 7);
  // Decoys with 0 units: a comparison ignoring case, or one matching only the beginning of the
  // name, would pick them before the 5.
  loc[1].items[1] = Goods("rope", 0);
  loc[1].items[2] = Goods("Ropes", 0);
  loc[1].items[3] = Goods("Rope", 5);
  loc[1].itemCount = 4;
  loc[2].items[0] = Goods("Silk", 99999);
  loc[2].items[1] = Goods("Rope", 99999);
  loc[2].itemCount = 2;
  loc[2].items[2] = Goods("Rope", 0);  // beyond the marketplace
  w->inventory[0] = Goods("Rope", 3);
  w->inventory[1] = Goods("Tar", 2);
  w->inventory[2] = Goods("Silk", 4);
  w->inventory[3] = Goods("Rope", 2);
  w->inventoryCount = 4;
  // The sum of the four entries, 3 + 2 + 4 + 2.
  w->unitsCarried = 11;
  // No answer is scripted, and the question then counts as accepted.
  const auto result = incident::DropAndRun(*w, e, random, prompter);  // carrying goods: no hit, no draw
  EXPECT_EQ(result.newLines, Lines{"You drop all you items and get away."});
  // The error for Silk appears after the box that ends the incident.
  ExpectBoxes(prompter,
              {kDropQuestion, kEndedBox,
               {std::string("Error No : TK-002 occured.\nPlease report it to : ") + tarnwick::build::supportAddress,
                PromptIcon::None, ""}});
  EXPECT_EQ(loc[1].items[3].quantity, 8);   // the first Rope went to the 5
  EXPECT_EQ(loc[0].items[0].quantity, 8);   // the second to the 6, smallest by then
  EXPECT_EQ(loc[0].items[1].quantity, 9);   // Tar: the first of two 7s
  EXPECT_EQ(loc[1].items[0].quantity, 7);
  EXPECT_EQ(loc[1].items[1].quantity, 0);
  EXPECT_EQ(loc[1].items[2].quantity, 0);
  EXPECT_EQ(loc[2].items[0].quantity, 99999);
  EXPECT_EQ(loc[2].items[1].quantity, 99999);
  EXPECT_EQ(loc[2].items[2].quantity, 0);
  // The quantities are cleared in the old entries as well, not just hidden by the count falling to
  // 0.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(w->inventory[i].quantity, 0) << i;
  EXPECT_EQ(w->inventoryCount, 0);
  EXPECT_EQ(w->unitsCarried, 0);
  EXPECT_EQ(w->health, 100);
  EXPECT_TRUE(result.close);
  EXPECT_FALSE(result.displayRefreshed);
  EXPECT_EQ(w->incidentsSolved, 0);
  // The log counts entries, 4, and not the 11 units. It must match in full, line breaks included.
  EXPECT_EQ(captured.Text(),
            "Starting Tarnwick ...\r\nDropping 4 items\r\n[ERROR : TK-002] mi == 99999"
            "\r\n[DROPANDRUN-TK-002] : Silk, dropped to market 99999, item 99999\r\nTarnwick game ended.");
}

TEST_F(IncidentTest, DropAndRunWithNothingCarriedCostsAHit) {
  testing_support::CapturedLog captured;
  Crime(3);
  Powerups(0, 0, 1);
  w->locations[0].items[0] = Goods("Rope", 6);
  w->locations[0].itemCount = 1;
  // R(5) = 2 times crime 3 is 6, and Military Wear takes one point off.
  Draws({2});  // 6 - 1
  const auto result = incident::DropAndRun(*w, e, random, prompter);
  ExpectAllDrawn();
  // The hit line comes first, before the line about getting away.
  EXPECT_EQ(result.newLines, (Lines{Hit(5), "You drop all you items and get away."}));
  ExpectBoxes(prompter, {kDropQuestion, kEndedBox});
  EXPECT_EQ(w->health, 95);
  EXPECT_EQ(w->locations[0].items[0].quantity, 6);
  EXPECT_TRUE(result.close);
  // Health has dropped to 95, yet this action does not ask for the display to be redrawn.
  EXPECT_FALSE(result.displayRefreshed);
  EXPECT_EQ(captured.Text(), "Starting Tarnwick ...\r\nDropping 0 items\r\nTarnwick game ended.");
}

}  // namespace

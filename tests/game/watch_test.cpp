/*
 * Checks one run of the periodic game watch: lost games, the low health warning, incidents and the
 * protection fee. Each test prepares the world and the markers, sets a hand-driven clock to a
 * chosen beat and runs the watch once or several times. A fake window logs the calls it receives,
 * and a recording prompter keeps the boxes, so the tests can compare the order of both. The
 * markers carry over from one run to the next, which is why many tests set them before each run to
 * keep the other events from coming due.
 */
#include "watch.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support.h"
#include "textutil.h"

namespace {

using testing_support::CapturedLog;
using testing_support::ManualClock;
using testing_support::RecordingPrompter;

// Compared whole with the boxes of the watch, so each line break and blank counts, including the
// blank at the end of the health warning.
const char* const kHealthLost = "Your health has dropped to 0, and you have lost the game.";
const char* const kBankrupt =
    "Your debt is bigger then your total money amount.\nYou are bankrupt and you have lost the game.";
const char* const kBroke = "You are completely BROKE, and you have lost the game.";
const char* const kLowHealth =
    "Warning :\nYour health is low.\n\nYou can [USE] X400 Steroids, XMAX NRG drinks or Xetonine\nto boost "
    "your health. ";

// Records what the watch asks of the window, in order. The new game dialog
// notes how many boxes were shown before it and the two flags it found.
class FakeHost final : public WatchHost {
 public:
  // Keeps references and no copies, so each call sees the world and the boxes as they are at that
  // moment. Both must outlive the host.
  FakeHost(const GameWorld& w, const RecordingPrompter& p) : w_(w), p_(p) {}
  void SetPowerupControls() override { calls.push_back("powerups"); }
  void UpdatePlaylist() override { calls.push_back("playlist"); }
  void ShowNewGameDialog() override {
    // Written before the callback runs, because the callback may change the flags that are being
    // noted.
    calls.push_back(tarnwick::Format("newgame(boxes %zu, shown %d, quit %d)", p_.boxes.size(),
                                     w_.profileDialogShown, w_.quitRequested));
    // With no callback set the dialog changes nothing, which leaves the same losing state for the
    // next check.
    if (newGameDialog) newGameDialog();
  }
  void RecordLostGame() override {
    // The health and the number of boxes prove that the lost game is recorded before its box is
    // shown and before a new game resets the values.
    calls.push_back(tarnwick::Format("halloffame(boxes %zu, health %d)", p_.boxes.size(), w_.health));
  }
  void CloseWindow() override { calls.push_back("close"); }
  void RefreshAll() override { calls.push_back("refreshall"); }
  void UpdateEconomy() override { calls.push_back("economy"); }
  void ShowIncidentDialog() override {
    calls.push_back("incident");
    if (incidentDialog) incidentDialog();
  }
  void RefreshStatus() override { calls.push_back("status"); }
  void RefreshInventory() override { calls.push_back("inventory"); }

  std::vector<std::string> calls;
  std::function<void()> newGameDialog, incidentDialog;

 private:
  const GameWorld& w_;
  const RecordingPrompter& p_;
};

using Calls = std::vector<std::string>;

class GameWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    savedWarning_ = ini_Warning;
    ini_Warning = 1;
    w->locationCount = 2;
    tarnwick::CopyText(w->locations[0].name, "Docks");
    tarnwick::CopyText(w->locations[1].name, "Harbour");
    w->locations[1].crimeRating = 10;
    w->cash = 1000;
    w->bankBalance = 1000;
    w->debt = 800;
    w->health = 100;
    // The same number as in the markers below, so the first run takes the game as already known
    // and keeps the markers a test has set.
    w->originSerial = 1;
    // Not 0, so a beat counted from the clock alone instead of from the start of the game would
    // come out wrong.
    w->startClock = 5000;
    m.origin = 1;
  }
  void TearDown() override { ini_Warning = savedWarning_; }

  // One watch in the middle of play beat `beat`.
  void RunAtBeat(int beat) {
    // A beat lasts 1000 units of the clock. Beat 10 gives 5000 + 10000 + 500 = 15500, and the
    // extra 500 keeps the time away from the edge between two beats.
    clock.now = w->startClock + beat * 1000 + 500;
    RunGameWatch(*w, m, host, prompter, clock);
  }
  // What the new game dialog does when the player creates a game.
  void StartNewGame() {
    // Moving the start to the present sets the beat back to 0, and raising the serial tells the
    // watch that its markers belong to another game.
    w->cash = 1000;
    w->bankBalance = 1000;
    w->debt = 800;
    w->health = 100;
    w->inventoryCount = 0;
    w->startClock = clock.now;
    ++w->originSerial;
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& b : prompter.boxes) texts.push_back(b.text);
    return texts;
  }
  Calls& calls() { return host.calls; }

  std::unique_ptr<GameWorld> w = std::make_unique<GameWorld>();
  WatchMarkers m;
  ManualClock clock;
  RecordingPrompter prompter;
  // Must stay below the world and the prompter: members are initialised in the order of
  // declaration, and the host binds references to both.
  FakeHost host{*w, prompter};

 private:
  int savedWarning_ = 0;
};

// Ten beats after the start neither an incident nor a fee is due and the money covers the debt, so
// what remains is the plain sequence of calls.
TEST_F(GameWatch, QuietRunAsksTheWindowInOrder) {
  RunAtBeat(10);
  EXPECT_EQ(calls(), (Calls{"powerups", "playlist", "economy", "status", "inventory"}));
  EXPECT_TRUE(prompter.boxes.empty());
  EXPECT_EQ(w->incidentCount, 0);
}

// A debt of 5000 exceeds the 2000 in cash and bank, but the dialog starts a new game with a debt
// of 800 before that is checked, so a single box appears. Both flags are 0 when the dialog opens,
// so the old quit request cannot be mistaken for the player's answer.
TEST_F(GameWatch, HealthIsCheckedFirstAndLaterChecksSeeTheNewGame) {
  w->health = 0;
  w->debt = 5000;  // bankrupt as well
  w->profileDialogShown = 1;
  w->quitRequested = 1;  // left over: must not close the window
  host.newGameDialog = [this] { StartNewGame(); };
  RunAtBeat(10);
  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].text, kHealthLost);
  EXPECT_EQ(prompter.boxes[0].icon, PromptIcon::Information);
  EXPECT_EQ(prompter.boxes[0].caption, "");
  EXPECT_EQ(calls(), (Calls{"powerups", "playlist", "halloffame(boxes 0, health 0)",
                            "newgame(boxes 1, shown 0, quit 0)", "refreshall", "economy", "status", "inventory"}));
}

TEST_F(GameWatch, EachCheckLooksAtTheWorldOfThatMoment) {
  // Some rows have a health of 0 or 1, which would otherwise add the low health box to the
  // expected ones.
  ini_Warning = 0;
  // Bankrupt means a debt above cash + bank: 1001 against 1000 loses, 1000 does not. Being broke
  // also needs an empty inventory, so one entry keeps the game going.
  struct Case {
    const char* what;
    int health, cash, bank, debt, inventoryCount;
    std::vector<std::string> lost;
  } cases[] = {
      {"debt equal to all money", 100, 500, 500, 1000, 0, {}},
      {"debt one above all money", 100, 500, 500, 1001, 0, {kBankrupt}},
      {"no money, no goods", 100, 0, 0, 0, 0, {kBroke}},
      {"no money, one inventory entry", 100, 0, 0, 0, 1, {}},
      {"cash and bank summed without overflow", 100, INT_MAX, INT_MAX, INT_MAX, 0, {}},
      {"health 1 still plays", 1, 1000, 1000, 800, 0, {}},
      // The dialog here leaves the world as it was: every check fires in turn.
      {"all three at once", 0, 0, 0, 10, 0, {kHealthLost, kBankrupt, kBroke}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prompter.boxes.clear();
    calls().clear();
    w->health = c.health;
    w->cash = c.cash;
    w->bankBalance = c.bank;
    w->debt = c.debt;
    w->inventoryCount = c.inventoryCount;
    RunAtBeat(10);
    EXPECT_EQ(BoxTexts(), c.lost);
    Calls expected = {"powerups", "playlist"};
    // Each lost game adds the same group of calls. With i boxes shown so far, the record sees i
    // and the dialog i + 1, because the box comes between them.
    for (std::size_t i = 0; i < c.lost.size(); ++i) {
      expected.push_back(tarnwick::Format("halloffame(boxes %zu, health %d)", i, c.health));
      expected.push_back(tarnwick::Format("newgame(boxes %zu, shown 0, quit 0)", i + 1));
      expected.push_back("refreshall");
    }
    for (const char* call : {"economy", "status", "inventory"}) expected.push_back(call);
    EXPECT_EQ(calls(), expected);
  }
}

// After the quit the close call is the last one: the remaining checks, the economy and the final
// refreshes are skipped. The markers must stay as they were although beat 2000 is late enough for
// both events.
TEST_F(GameWatch, QuitAfterALostGameEndsTheWatchAtOnce) {
  w->health = 0;
  w->cash = w->bankBalance = 0;  // broke too, but never looked at
  w->debt = 5000;
  host.newGameDialog = [this] { w->quitRequested = 1; };
  const WatchMarkers before = m;
  RunAtBeat(2000);  // an incident and a fee would be due
  EXPECT_EQ(calls(), (Calls{"powerups", "playlist", "halloffame(boxes 0, health 0)",
                            "newgame(boxes 1, shown 0, quit 0)", "close"}));
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kHealthLost}));
  EXPECT_EQ(w->incidentCount, 0);
  EXPECT_EQ(m.lastIncidentBeat, before.lastIncidentBeat);
  EXPECT_EQ(m.lastFeeBeat, before.lastFeeBeat);
  EXPECT_EQ(m.healthWarningArmed, 1);
}

// The steps depend on their order, since the flag passes from one run to the next. Below 30 it is
// cleared, above 30 it is set, and 30 itself changes nothing: after 29 a health of 30 leaves it at
// 0, and 31 sets it again. A box needs the flag set, a health below 30 and warnings switched on.
TEST_F(GameWatch, LowHealthWarnsOncePerFallBelowThirty) {
  struct Step {
    int health, warning;
    bool box;
    int armed;
  } steps[] = {
      {35, 1, false, 1}, {29, 1, true, 0},  {29, 1, false, 0}, {30, 1, false, 0}, {31, 1, false, 1},
      {25, 1, true, 0},  {31, 1, false, 1},
      // Switched off: no box, but the flag is cleared and set the same way.
      {35, 0, false, 1}, {29, 0, false, 0}, {29, 0, false, 0}, {30, 0, false, 0}, {31, 0, false, 1},
      {25, 0, false, 0},
      // Switched on while already low: nothing until health rose above 30.
      {25, 1, false, 0}, {30, 1, false, 0}, {31, 1, false, 1}, {28, 1, true, 0},
  };
  int i = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "step " << i++ << ", health " << s.health);
    prompter.boxes.clear();
    ini_Warning = s.warning;
    w->health = s.health;
    RunAtBeat(10);
    if (s.box) {
      ASSERT_EQ(prompter.boxes.size(), 1u);
      EXPECT_EQ(prompter.boxes[0].text, kLowHealth);
      EXPECT_EQ(prompter.boxes[0].icon, PromptIcon::None);
    } else {
      EXPECT_TRUE(prompter.boxes.empty());
    }
    EXPECT_EQ(m.healthWarningArmed, s.armed);
  }
}

// The interval is 150 - 10 * rating beats, and an incident needs more than that. A rating of 2
// gives 130, so beat 131 is the first one due. Beats wrap at 3600: from 3590 to 25 is 10 + 25 =
// 35, which exceeds the 30 of rating 12 but not the 40 of rating 11.
TEST_F(GameWatch, IncidentIntervalFollowsTheCrimeRatingOfTheCurrentLocation) {
  struct Case {
    int location, crimeRating, last, beat;
    bool incident;
  } cases[] = {
      {0, 2, 0, 130, false},  {0, 2, 0, 131, true},                // more than 130 beats
      {1, 10, 0, 50, false},  {1, 10, 0, 51, true},                // moved: more than 50 from the same marker
      {0, 0, 0, 150, false},  {0, 0, 0, 151, true},                // the quietest place
      {0, 13, 100, 120, false}, {0, 13, 100, 121, true},           // the roughest: 20 beats
      {0, 12, 3590, 25, true}, {0, 11, 3590, 25, false},           // across the hour: 35 beats
      {-1, 0, 0, 3000, false}, {2, 0, 0, 3000, false}, {9, 0, 0, 3000, false},  // outside the world
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "location " << c.location << ", rating " << c.crimeRating << ", "
                                    << c.last << " -> " << c.beat);
    w->currentLocation = c.location;
    // An index outside the array gets no rating written. It is still handed to the watch, which
    // must not start an incident there.
    if (c.location >= 0 && c.location < kMaxLocations) w->locations[c.location].crimeRating = c.crimeRating;
    m.lastIncidentBeat = c.last;
    m.lastFeeBeat = c.beat;  // no fee in the way
    // The count grows from row to row, so each row looks at the difference.
    const int before = w->incidentCount;
    calls().clear();
    RunAtBeat(c.beat);
    EXPECT_EQ(w->incidentCount - before, c.incident ? 1 : 0);
    EXPECT_EQ(m.lastIncidentBeat, c.incident ? c.beat : c.last);
    if (c.incident) {
      // Status and inventory appear twice because they are refreshed once after the incident
      // dialog and once more at the end of the run.
      EXPECT_EQ(calls(), (Calls{"powerups", "playlist", "economy", "incident", "status", "inventory", "status",
                                "inventory"}));
    }
  }
}

// The dialog moves the clock on by ten beats, from 1795 to 1805. The fee needs more than 1800, so
// it falls due only because the beat is read again. The log shows 1805 as both last and current,
// so the marker is moved before the line is written.
TEST_F(GameWatch, AfterAnIncidentTheBeatIsReadAfreshAndTheFeeUsesIt) {
  CapturedLog captured;
  w->locations[0].crimeRating = 3;
  w->incidentCount = 4;
  host.incidentDialog = [this] { clock.now += 10000; };  // the encounter lasts ten seconds
  RunAtBeat(1795);                                            // fee not yet due at 1795
  EXPECT_EQ(w->incidentCount, 5);
  EXPECT_EQ(m.lastIncidentBeat, 1805);
  EXPECT_EQ(m.lastFeeBeat, 1805);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"$500 protection fee has been deducted from your account."}));
  EXPECT_EQ(captured.Text(),
            "Starting Tarnwick ...\r\n[INCIDENT] : last/current/crimeRating : (1805/1805/3)"
            "\r\nProtection fee paid.\r\nTarnwick game ended.");
}

// The rank follows from cash + bank - debt, and a higher one lowers the fee until the player is
// paid instead. The fee comes out of the cash alone: 150 less 300 stops at 0 and the bank stays
// untouched. A payment on top of INT_MAX leaves it at INT_MAX.
TEST_F(GameWatch, ProtectionFeeFollowsTheRank) {
  struct Case {
    int bank, cash;  // score = cash + bank, debt 0
    const char* message;
    int cashAfter;
    bool logged;
  } cases[] = {
      {0, 1000, "$500 protection fee has been deducted from your account.", 500, true},
      {10000, 1000, "$400 protection fee has been deducted from your account.", 600, true},
      {20000, 1000, "$300 protection fee has been deducted from your account.", 700, true},
      {20000, 150, "$300 protection fee has been deducted from your account.", 0, true},  // cash only, not below 0
      {30000, 1000, "$200 protection fee has been deducted from your account.", 800, true},
      {40000, 1000, "You have collected $500, protection fee.", 1500, false},
      {0, INT_MAX, "You have collected $500, protection fee.", INT_MAX, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::string log;
    {
      // A new capture for each row, so the search below cannot find the line of an earlier fee.
      CapturedLog captured;
      prompter.boxes.clear();
      w->bankBalance = c.bank;
      w->cash = c.cash;
      w->debt = 0;
      m.lastFeeBeat = 0;
      // Equal to the beat of the run, so no time has passed since the last incident and none gets
      // in the way.
      m.lastIncidentBeat = 1801;
      RunAtBeat(1801);
      log = captured.Text();
    }
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, c.message);
    EXPECT_EQ(prompter.boxes[0].icon, PromptIcon::Information);
    EXPECT_EQ(w->cash, c.cashAfter);
    EXPECT_EQ(w->bankBalance, c.bank);
    EXPECT_EQ(m.lastFeeBeat, 1801);
    EXPECT_EQ(log.find("Protection fee paid.") != std::string::npos, c.logged) << log;
  }
}

TEST_F(GameWatch, FeeIsDueOnlyAfterMoreThanHalfAnHour) {
  m.lastFeeBeat = 3000;
  m.lastIncidentBeat = 1200;
  RunAtBeat(1200);  // 1800 beats across the hour: not yet
  EXPECT_TRUE(prompter.boxes.empty());
  EXPECT_EQ(w->cash, 1000);
  m.lastIncidentBeat = 1201;
  RunAtBeat(1201);
  EXPECT_EQ(w->cash, 500);
  EXPECT_EQ(m.lastFeeBeat, 1201);
  // The fee has moved its marker to 1201, so no beats have passed and the cash stays at 500.
  RunAtBeat(1201);  // settled: not again in the same beat
  EXPECT_EQ(w->cash, 500);
  EXPECT_EQ(prompter.boxes.size(), 1u);
}

TEST_F(GameWatch, MarkersStartAfreshWithEveryNewOrigin) {
  // Same game: the markers count on (700 beats since the incident marker).
  m = {3000, 1000, 1, w->originSerial};
  // The fee marker at 1000 lies 2700 beats back, so a fee is taken in this run as well. Its box is
  // why the list is cleared before the next part.
  RunAtBeat(100);
  EXPECT_EQ(w->incidentCount, 1);
  EXPECT_EQ(m.lastIncidentBeat, 100);

  // A loaded game: both markers restart at 0 with it, so nothing is due.
  prompter.boxes.clear();
  m = {3000, 1000, 1, w->originSerial};
  // Raised after the markers took the old value. This mismatch is what makes the watch restart
  // them.
  ++w->originSerial;
  RunAtBeat(100);
  EXPECT_EQ(w->incidentCount, 1);
  EXPECT_TRUE(prompter.boxes.empty());
  EXPECT_EQ(m.lastIncidentBeat, 0);
  EXPECT_EQ(m.lastFeeBeat, 0);
  EXPECT_EQ(m.origin, w->originSerial);

  // A game started by a game-over check of the same run.
  m = {3000, 1000, 1, w->originSerial};
  // The new game begins in the middle of the run and the beat drops from 500 to 0. With the old
  // markers 600 beats would seem to have passed since the incident and 2600 since the fee, and
  // both would fire. The origin must therefore be compared after the checks for a lost game too.
  w->health = 0;
  host.newGameDialog = [this] { StartNewGame(); };
  RunAtBeat(500);
  EXPECT_EQ(w->incidentCount, 1);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kHealthLost}));
  EXPECT_EQ(m.lastIncidentBeat, 0);
  EXPECT_EQ(m.lastFeeBeat, 0);
  EXPECT_EQ(m.origin, w->originSerial);
}

}  // namespace

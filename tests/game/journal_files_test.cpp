// The journal's files in a profile (saved inside the profile's swap, read on
// load, removed by Delete) and the hall of fame's file beside the settings.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "economy.h"
#include "fileio.h"
#include "gameworld.h"
#include "halloffame.h"
#include "journal.h"
#include "journalfiles.h"
#include "standing.h"
#include "textutil.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::GameFolderTest;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

// Every entry below a folder: relative path -> bytes (or what it is).
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).generic_string();
    // The link test has to come first: is_directory and is_regular_file follow links, so a link
    // would otherwise be recorded as the file or folder it points to. A named pipe falls through
    // to "<other>" and is not opened, as reading one without a writer would block.
    if (e.is_symlink())
      tree[rel] = "<link " + fs::read_symlink(e.path()).string() + ">";
    else if (e.is_directory())
      tree[rel] = "<folder>";
    else if (e.is_regular_file())
      tree[rel] = ReadBytes(e.path());
    else
      tree[rel] = "<other>";
  }
  return tree;
}

// Works with two pairs: `w` with `journal` is the game that is played and saved, `loaded` with
// `loadedJournal` is what a load makes of the files. Comparing the two journals shows what
// survived the trip through the profile.
class JournalProfileTest : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    // This setting does not belong to the fixture and would outlast the test, so TearDown turns it
    // back on.
    tarnwick::fileio::SetDurable(false);
    CopyShippedData();
    w = std::make_unique<GameWorld>();
    w->journal = &journal;
    w->NewGame();
    ASSERT_EQ(w->quitRequested, 0);
  }
  void TearDown() override {
    tarnwick::fileio::SetDurable(true);
    GameFolderTest::TearDown();
  }
  // Some minutes of play: arrivals, a purchase, a sale, a price beat.
  void Play() {
    // Clock values are milliseconds: the purchase falls at 5 seconds, the arrival in location 1 at
    // 70 seconds.
    clock.now = 5'000;
    journal.Arrive(*w, w->GameTime());
    w->AddPurchase(3, w->locations[0].items[1]);
    clock.now = 70'000;
    w->currentLocation = 1;
    journal.Arrive(*w, w->GameTime());
    // The price memory stores a sample only when a price differs from the last one seen, so the
    // price has to move for the beat to add one.
    w->locations[1].items[0].price += 3;
    journal.PriceBeat(*w, w->GameTime());
    ASSERT_GT(journal.ledger.Events().size(), 0u);
    ASSERT_GT(journal.prices.SampleCount(), 3u);
  }
  // Loads `name` into a fresh world with a journal of its own.
  LoadResult Load(const char* name) {
    loaded = std::make_unique<GameWorld>();
    // The world is new for each load but this journal is a member, so what an earlier load in the
    // same test left behind has to go.
    loadedJournal.Clear();
    // With a sample already in place, a load that merely left the journal alone would fail the
    // tests that expect it empty afterwards.
    loadedJournal.prices.Observe(*w, 2, 1);  // something to be replaced
    loaded->journal = &loadedJournal;
    return loaded->LoadProfile(name);
  }

  // The worlds keep plain pointers to these journals. Members are destroyed in reverse order, so
  // declaring the journals first lets them outlive the worlds.
  Journal journal, loadedJournal;
  std::unique_ptr<GameWorld> w, loaded;
};

TEST_F(JournalProfileTest, TheJournalTravelsWithTheProfileAndASecondSaveIsTheSame) {
  Play();
  // player.txt is what it was before the journal existed.
  w->journal = nullptr;
  // Saved with no journal attached, this profile is the reference: its player.txt must match Ann's
  // byte for byte, and it must hold no ledger.csv.
  ASSERT_TRUE(w->SaveProfile("Bare").ok);
  w->journal = &journal;
  ASSERT_TRUE(w->SaveProfile("Ann").ok);
  EXPECT_EQ(ReadBytes("profiles/Ann/player.txt"), ReadBytes("profiles/Bare/player.txt"));
  EXPECT_FALSE(fs::exists("profiles/Bare/ledger.csv"));
  EXPECT_EQ(ReadBytes("profiles/Ann/ledger.csv"), journal.ledger.FormatCsv());
  EXPECT_EQ(ReadBytes("profiles/Ann/prices.csv"), journal.prices.FormatCsv());

  const auto saved = Tree("profiles/Ann");
  ASSERT_TRUE(w->SaveProfile("Ann").ok);
  // Comparing inside EXPECT_TRUE makes a mismatch print the message instead of the contents of
  // both trees.
  EXPECT_TRUE(Tree("profiles/Ann") == saved) << "a second save of the same game writes the same bytes";

  EXPECT_EQ(Load("Ann").journalProblem, "");
  EXPECT_EQ(loaded->quitRequested, 0);
  EXPECT_TRUE(prompter.boxes.empty());
  EXPECT_EQ(loadedJournal.ledger.FormatCsv(), journal.ledger.FormatCsv());
  EXPECT_EQ(loadedJournal.prices.FormatCsv(), journal.prices.FormatCsv());
  // Saved again after the load (which counts in player.txt), the journal
  // files come out the same.
  ASSERT_TRUE(loaded->SaveProfile("Ann").ok);
  EXPECT_TRUE(ReadBytes("profiles/Ann/ledger.csv") == saved.at("ledger.csv"));
  EXPECT_TRUE(ReadBytes("profiles/Ann/prices.csv") == saved.at("prices.csv"));

  // A new game starts with an empty journal.
  loaded->NewGame();
  // NewGame reaches this journal through loaded->journal, so the entries just read from Ann must
  // be gone.
  EXPECT_TRUE(loadedJournal.ledger.Events().empty());
  EXPECT_EQ(loadedJournal.prices.SampleCount(), 0u);
}

// Missing journal files are a normal state and give no problem text, unlike a prices.csv that
// exists but is empty, which the damage cases below expect to be reported.
TEST_F(JournalProfileTest, AProfileWithoutJournalFilesLoadsWithAnEmptyJournal) {
  w->journal = nullptr;
  ASSERT_TRUE(w->SaveProfile("Old").ok);
  const LoadResult result = Load("Old");
  EXPECT_EQ(result.journalProblem, "");
  EXPECT_EQ(loaded->quitRequested, 0);
  EXPECT_TRUE(prompter.boxes.empty());
  EXPECT_TRUE(loadedJournal.ledger.Events().empty());
  EXPECT_EQ(loadedJournal.prices.SampleCount(), 0u);
}

TEST_F(JournalProfileTest, ASaveWithoutAJournalKeepsTheJournalFiles) {
  Play();
  ASSERT_TRUE(w->SaveProfile("Ann").ok);
  const std::string ledger = ReadBytes("profiles/Ann/ledger.csv"), prices = ReadBytes("profiles/Ann/prices.csv");
  w->journal = nullptr;
  // The game differs from the one saved first, so the second save has something new to write while
  // the journal files must stay as they were.
  w->cash += 5;
  ASSERT_TRUE(w->SaveProfile("Ann").ok);
  EXPECT_EQ(ReadBytes("profiles/Ann/ledger.csv"), ledger);
  EXPECT_EQ(ReadBytes("profiles/Ann/prices.csv"), prices);
}

// A damaged journal costs only itself: the profile loads, the problem comes
// back once (for the one box the load dialog shows) and is logged, and not a
// byte of the profile changes.
TEST_F(JournalProfileTest, ADamagedJournalLoadsWhatItCanAndTouchesNothing) {
  Play();
  ASSERT_TRUE(w->SaveProfile("Ann").ok);
  const std::string ledger = journal.ledger.FormatCsv(), prices = journal.prices.FormatCsv();
  const std::size_t events = journal.ledger.Events().size();
  const std::string pristine = "pristine";
  fs::copy("profiles/Ann", pristine, fs::copy_options::recursive);

  struct Case {
    const char* what;
    std::function<void()> damage;
    const char* problem;  // in the report
    // Zero stands for a ledger turned down as a whole; a ledger with one bad line still gives the
    // events on its good lines.
    std::size_t events;   // read back
    bool prices;          // prices.csv read back whole
  } cases[] = {
      {"a damaged ledger line", [&] { WriteBytes("profiles/Ann/ledger.csv", ledger + "12,nonsense\n"); },
       "ledger.csv\": line", events, true},
      {"a ledger cut inside the line after the purchase",
       [&] { WriteBytes("profiles/Ann/ledger.csv", ledger.substr(0, ledger.find('\n', ledger.find('\n') + 1) + 6)); },
       "ledger.csv\": line 3", events, true},
      {"an empty prices file", [&] { WriteBytes("profiles/Ann/prices.csv", ""); }, "prices.csv\": the file is empty",
       events, false},
      {"a huge ledger",
       [&] {
         // One byte over the limit is enough for the file to be refused unread.
         fs::resize_file("profiles/Ann/ledger.csv", kMaxJournalFileBytes + 1);  // sparse: nothing is written
       },
       "is larger than 16 MB and was not read", 0, true},
      {"prices.csv a link",
       [&] {
         // The name must be free before a link can take it. The target is an intact prices.csv, so
         // only the kind of file can be the reason for the refusal. The target path is absolute
         // because a relative one would be resolved from the link's own folder.
         fs::remove("profiles/Ann/prices.csv");
         fs::create_symlink(fs::absolute(pristine) / "prices.csv", "profiles/Ann/prices.csv");
       },
       "is a symbolic link", events, false},
      {"ledger.csv a folder",
       [&] {
         fs::remove("profiles/Ann/ledger.csv");
         fs::create_directory("profiles/Ann/ledger.csv");
       },
       "is a folder where a file belongs", 0, true},
      {"ledger.csv a named pipe",
       [&] {
         // Opening a pipe for reading waits for a writer, so the load must look at the kind of
         // file before opening it, or this case would hang.
         fs::remove("profiles/Ann/ledger.csv");
         ASSERT_EQ(::mkfifo("profiles/Ann/ledger.csv", 0644), 0);
       },
       "not a regular file", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from the intact copy. The old folder goes first because fs::copy, with
    // these options, fails on files that already exist.
    fs::remove_all("profiles/Ann");
    fs::copy(pristine, "profiles/Ann", fs::copy_options::recursive);
    c.damage();
    // Taken after the damage and before the load, so any difference later is the load's doing.
    const auto damaged = Tree("profiles/Ann");
    testing_support::CapturedLog log;
    const LoadResult result = Load("Ann");
    const std::string logged = log.Text();

    EXPECT_EQ(loaded->quitRequested, 0);
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(loaded->cash, w->cash);
    EXPECT_NE(result.journalProblem.find(c.problem), std::string::npos) << result.journalProblem;
    EXPECT_EQ(result.journalProblem.find('\n'), std::string::npos) << "one file, one line";
    EXPECT_EQ(loadedJournal.ledger.Events().size(), c.events);
    EXPECT_EQ(loadedJournal.prices.FormatCsv() == prices, c.prices);
    // Differing from the saved prices is not enough: a refused prices.csv must leave no samples,
    // not even the one Load planted.
    if (!c.prices) {
      EXPECT_EQ(loadedJournal.prices.SampleCount(), 0u);
    }
    std::size_t lines = 0;
    // Counts the log entries; stepping `at` one past the start of each match keeps find from
    // returning the same one again.
    for (std::size_t at = 0; (at = logged.find("Trade journal not read", at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, 1u) << logged;
    EXPECT_TRUE(Tree("profiles/Ann") == damaged) << "the load changed the profile";
    prompter.boxes.clear();
  }
  // Both files damaged: one report naming both.
  fs::remove_all("profiles/Ann");
  // The last case left a named pipe as ledger.csv, so both files are put back before junk is
  // written to them.
  fs::copy(pristine, "profiles/Ann", fs::copy_options::recursive);
  WriteBytes("profiles/Ann/ledger.csv", "junk");
  WriteBytes("profiles/Ann/prices.csv", "junk");
  const std::string both = Load("Ann").journalProblem;
  EXPECT_NE(both.find("ledger.csv"), std::string::npos) << both;
  EXPECT_NE(both.find("prices.csv"), std::string::npos) << both;
}

// Loading past a bad journal file is allowed, saving over one is not: the whole save is refused,
// before the profile or the link's target is touched.
TEST_F(JournalProfileTest, ASaveRefusesAJournalSlotThatIsNotAFile) {
  Play();
  ASSERT_TRUE(w->SaveProfile("Ann").ok);
  WriteBytes("outside.csv", "outside\n");
  fs::remove("profiles/Ann/ledger.csv");
  fs::create_symlink(fs::absolute("outside.csv"), "profiles/Ann/ledger.csv");
  const auto before = Tree("profiles/Ann");
  const SaveResult saved = w->SaveProfile("Ann");
  EXPECT_FALSE(saved.ok);
  EXPECT_NE(saved.error.find("ledger.csv\" is a symbolic link"), std::string::npos) << saved.error;
  EXPECT_TRUE(Tree("profiles/Ann") == before) << "the refused save changed the profile";
  EXPECT_EQ(ReadBytes("outside.csv"), "outside\n");
}

TEST_F(JournalProfileTest, DeleteRemovesTheJournalAsAFileOfTheGame) {
  Play();
  ASSERT_TRUE(w->SaveProfile("Ann").ok);
  ASSERT_TRUE(w->SaveProfile("Bea").ok);
  ASSERT_TRUE(fs::exists("profiles/Bea/prices.csv"));
  const DeleteResult clean = w->DeleteProfile("Bea");
  EXPECT_TRUE(clean.removed) << clean.message;
  EXPECT_FALSE(fs::exists("profiles/Bea"));

  // A file the game did not write keeps the folder alive. Delete then reports removed as false,
  // although ledger.csv and prices.csv are gone, and its message names only what stayed.
  WriteBytes("profiles/Ann/notes.txt", "mine");
  const DeleteResult kept = w->DeleteProfile("Ann");
  EXPECT_FALSE(kept.removed);
  EXPECT_NE(kept.message.find("notes.txt"), std::string::npos) << kept.message;
  EXPECT_EQ(kept.message.find(".csv"), std::string::npos) << kept.message;
  EXPECT_FALSE(fs::exists("profiles/Ann/ledger.csv"));
  EXPECT_FALSE(fs::exists("profiles/Ann/prices.csv"));
  EXPECT_EQ(ReadBytes("profiles/Ann/notes.txt"), "mine");
}

// --- The hall of fame's file ------------------------------------------------

HallOfFameEntry Entry(const char* nickname, int score, const char* date = "2026-03-01") {
  // The fixed 2 and 3 are rank and days, which is why the expected file lines below read "2,3"
  // after the score.
  return {nickname, score, 2, 3, date};
}

class HallOfFameFileTest : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    tarnwick::fileio::SetDurable(false);
  }
  void TearDown() override {
    tarnwick::fileio::SetDurable(true);
    GameFolderTest::TearDown();
  }
};

TEST_F(HallOfFameFileTest, FinishedGamesEnterTheFileBesideTheSettings) {
  HallOfFameFile file;
  file.Load();
  EXPECT_TRUE(file.List().Entries().empty());
  EXPECT_EQ(file.TakeProblem(), "");
  EXPECT_EQ(file.Record(Entry("ann", 500)), 0);
  EXPECT_EQ(file.Record(Entry("bea", 900)), 0);
  // Record returns the place counted from 0: 700 falls between 900 and 500, so 1.
  EXPECT_EQ(file.Record(Entry("cy", 700)), 1);
  EXPECT_EQ(ReadBytes(kHallOfFameFile),
            "nickname,score,rank,days,date\nbea,900,2,3,2026-03-01\ncy,700,2,3,2026-03-01\nann,500,2,3,2026-03-01\n");
  EXPECT_FALSE(fs::exists(std::string(kHallOfFameFile) + ".tmp"));

  // Another game in the same folder entered one meanwhile: it is kept.
  HallOfFameFile other;
  // `other` never called Load, yet 800 lands behind 900, so Record reads the file itself before
  // inserting.
  EXPECT_EQ(other.Record(Entry("dee", 800)), 1);
  // The order is now 900, 800, 700, 600, 500, which puts eve at 3. Going by the list `file` held
  // before, without dee, the answer would have been 2.
  EXPECT_EQ(file.Record(Entry("eve", 600)), 3);
  EXPECT_EQ(file.List().Entries().size(), 5u);
  EXPECT_EQ(file.TakeProblem(), "");
}

TEST_F(HallOfFameFileTest, ADamagedFileIsReportedOnceAndRewrittenOnlyWhenAGameEnters) {
  const std::string damaged =
      "nickname,score,rank,days,date\n"
      "ann,900,2,3,2026-03-01\n"
      "bob,eight hundred,2,3,2026-03-01\n";
  HallOfFame ten;
  for (int i = 0; i < HallOfFame::kSize; ++i) ten.Insert(Entry("top", 1000 + i));
  std::string full = ten.FormatCsv() + "junk line\n";

  WriteBytes(kHallOfFameFile, full);
  HallOfFameFile file;
  file.Load();
  EXPECT_EQ(file.List().Entries().size(), 10u);
  const std::string problem = file.TakeProblem();
  EXPECT_NE(problem.find("\"halloffame.csv\": line 12"), std::string::npos) << problem;
  EXPECT_EQ(file.TakeProblem(), "") << "reported once";
  // Not good enough for the ten: the file stays as it was.
  EXPECT_EQ(file.Record(Entry("low", 5)), std::nullopt);
  EXPECT_EQ(ReadBytes(kHallOfFameFile), full);
  EXPECT_EQ(file.TakeProblem(), "");

  WriteBytes(kHallOfFameFile, damaged);
  // A score of 100 could not enter the ten held in memory; it gets place 1 because the list is
  // read afresh from the file, where only ann is readable. The rewrite then drops bob's line.
  EXPECT_EQ(file.Record(Entry("cy", 100)), 1);
  EXPECT_NE(file.TakeProblem().find("line 3"), std::string::npos);
  EXPECT_EQ(ReadBytes(kHallOfFameFile),
            "nickname,score,rank,days,date\nann,900,2,3,2026-03-01\ncy,100,2,3,2026-03-01\n");
}

TEST_F(HallOfFameFileTest, WhatIsNotARegularFileIsRefusedAndLeftAlone) {
  WriteBytes("outside.csv", "nickname,score,rank,days,date\nann,900,2,3,2026-03-01\n");
  struct Case {
    const char* what;
    std::function<void()> plant;
    const char* problem;
  } cases[] = {
      {"a link", [] { fs::create_symlink(fs::absolute("outside.csv"), kHallOfFameFile); }, "is a symbolic link"},
      {"a folder", [] { fs::create_directory(kHallOfFameFile); }, "is a folder where a file belongs"},
      {"a named pipe", [] { ASSERT_EQ(::mkfifo(kHallOfFameFile, 0644), 0); }, "not a regular file"},
      {"a huge file", [] { WriteBytes(kHallOfFameFile, std::string(kMaxHallOfFameBytes + 1, 'x')); },
       "is larger than 64 KB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes a planted link itself and not its target, so outside.csv survives for the
    // comparison, and does nothing when the name is absent.
    fs::remove_all(kHallOfFameFile);
    c.plant();
    // Covers the whole game folder, so a write through the link into outside.csv or a leftover
    // temporary file would show as well.
    const auto before = Tree(".");
    HallOfFameFile file;
    EXPECT_EQ(file.Record(Entry("ann", 500)), std::nullopt);
    EXPECT_TRUE(file.List().Entries().empty());
    const std::string problem = file.TakeProblem();
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    EXPECT_EQ(file.TakeProblem(), "");
    EXPECT_TRUE(Tree(".") == before) << "the game folder changed";
  }
}

// What a lost game enters: the world's nickname, score, rank and game days.
TEST_F(HallOfFameFileTest, ALostGameEntersWithItsScoreRankAndDays) {
  auto w = std::make_unique<GameWorld>();
  tarnwick::CopyText(w->nickname, "ace");
  w->cash = 60'000;
  w->bankBalance = 5'000;
  w->debt = 1'000;
  // A game day is one hour of play, 3,600,000 ms. Three hours and 59 seconds give 3, as only whole
  // days count.
  const HallOfFameEntry e = HallOfFameEntryFor(*w, 3 * 3'600'000 + 59'000, "2026-12-16");
  HallOfFameFile file;
  ASSERT_EQ(file.Record(e), 0);
  ASSERT_EQ(file.List().Entries().size(), 1u);
  const HallOfFameEntry& got = file.List().Entries()[0];
  EXPECT_EQ(got.nickname, "ace");
  EXPECT_EQ(got.score, GetScore(*w));
  // GetRank counts from 0 while the entry's rank starts at 1.
  EXPECT_EQ(got.rank, GetRank(*w) + 1);
  EXPECT_EQ(got.days, 3);
  EXPECT_EQ(got.date, "2026-12-16");
}

}  // namespace

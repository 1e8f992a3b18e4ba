// Saving under faults: a crash, a kill or a full disk at any moment of a
// profile save or a settings save leaves the old files or the new ones, never
// a mix; a failed save says so and leaves the old profile as it was; a save
// that was cut short never shows up in the load list or the count.
//
// The profile tests build an old and a new state of the world, count the
// disk-changing operations N of a clean save of the new state, and then make
// operation k fail or end the process for every k in 0..N.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fileio.h"
#include "gameworld.h"
#include "journal.h"
#include "settings.h"
#include "support.h"
#include "worldfiles.h"

namespace {

namespace fs = std::filesystem;
namespace fileio = tarnwick::fileio;
using fileio::Fault;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

// Every entry below a folder: relative path -> file bytes (or a folder mark).
using Tree = std::map<std::string, std::string>;

Tree ReadTree(const fs::path& root) {
  Tree tree;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string rel = fs::relative(it->path(), root).generic_string();
    tree[rel] = it->is_directory() ? std::string("<folder>") : ReadBytes(it->path());
  }
  return tree;
}

// The entries in which two trees differ, for failure messages.
std::string Differences(const Tree& got, const Tree& want) {
  std::string out;
  for (const auto& [path, bytes] : got) {
    auto it = want.find(path);
    if (it == want.end())
      out += " +" + path;
    else if (it->second != bytes)
      out += " ~" + path;
  }
  for (const auto& [path, bytes] : want)
    if (!got.count(path)) out += " -" + path;
  return out.empty() ? " (none)" : out;
}

// Runs `body` in a child process (which must end with _exit) and returns
// its wait status.
template <typename Body>
int RunInChild(Body&& body) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    body();
    ::_exit(0);
  }
  int status = -1;
  if (pid > 0) ::waitpid(pid, &status, 0);
  return status;
}

std::string FaultName(Fault f) {
  switch (f) {
    case Fault::None: return "None";
    case Fault::FailOnce: return "FailOnce";
    case Fault::FailFrom: return "FailFrom";
    case Fault::Crash: return "Crash";
  }
  return "?";
}

class SaveFaultTest : public testing_support::GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    fileio::SetDurable(false);
    fileio::InjectFault(Fault::None, -1);
  }
  void TearDown() override {
    fileio::InjectFault(Fault::None, -1);
    fileio::SetDurable(true);
    GameFolderTest::TearDown();
  }
};

// The old state is saved as profile "Ann" (with a stray file, a stray file in
// a location folder and a folder of a location no longer in the list, all of
// which every save must keep); the world then holds the new state. The
// trade journal is attached: its files differ between the two states and
// belong to the profile like the others.
class SaveFaultProfileTest : public SaveFaultTest {
 protected:
  enum class Outcome { Missing, Old, New, Neither };
  friend std::ostream& operator<<(std::ostream& out, Outcome o) {
    const char* names[] = {"no profile", "the old profile", "the new profile", "a mix"};
    return out << names[static_cast<int>(o)];
  }

  // The numbers the loaded world is compared on.
  struct Marks {
    int cash = 0, price = 0, inventoryCount = 0;
    std::size_t events = 0, samples = 0;  // of the journal
  };

  void BuildOldAndNew() {
    CopyShippedData();
    world = std::make_unique<GameWorld>();
    world->journal = &journal;
    world->NewGame();
    ASSERT_EQ(world->quitRequested, 0);
    ASSERT_TRUE(prompter.boxes.empty());
    // Three locations keep every kind of step of a save (the first and a
    // later location, the player file, the swap) while each loop below stays
    // quick on a slow disk.
    ASSERT_GE(world->locationCount, 3);
    world->locationCount = 3;

    clock.now = 1000;
    journal.Arrive(*world, world->GameTime());
    ASSERT_TRUE(world->SaveProfile("Ann").ok);
    WriteBytes("profiles/Ann/notes.txt", "kept by the player\r\n");
    WriteBytes(fs::path("profiles/Ann") / world->locations[0].name / "extra.txt", "stray\r\n");
    WriteBytes("profiles/Ann/Old Pier/marketplace.txt", "0");
    fs::copy("profiles", "pristine", fs::copy_options::recursive);
    oldTree = ReadTree("profiles/Ann");
    oldMarks = MarksOf(*world);

    clock.now = 61000;
    world->AddPurchase(3, world->locations[0].items[0]);
    world->cash += 777;
    ItemRecord& item = world->locations[2].items[1];
    item.price = item.price == item.maxPrice ? item.minPrice : item.maxPrice;
    world->locations[1].crimeRating += 1;
    world->currentLocation = 2;
    journal.Arrive(*world, world->GameTime());
    newMarks = MarksOf(*world);

    fileio::InjectFault(Fault::None, -1);
    ASSERT_TRUE(world->SaveProfile("Ann").ok);
    operations = fileio::OperationCount();
    newTree = ReadTree("profiles/Ann");
    fs::create_directories("saved-new");
    fs::copy("profiles/Ann", "saved-new/Ann", fs::copy_options::recursive);

    ASSERT_FALSE(fs::exists("profiles/.staging"));
    ASSERT_GT(operations, 0);
    ASSERT_NE(oldTree, newTree);
    ASSERT_NE(oldMarks.cash, newMarks.cash);
    ASSERT_NE(oldMarks.price, newMarks.price);
    ASSERT_NE(oldMarks.events, newMarks.events);
    ASSERT_NE(oldMarks.samples, newMarks.samples);
    for (const char* file : {"ledger.csv", "prices.csv"}) {
      ASSERT_EQ(oldTree.count(file), 1u) << file;
      ASSERT_NE(oldTree.at(file), newTree.at(file)) << file;
    }
    for (const char* stray : {"notes.txt", "Old Pier/marketplace.txt"}) ASSERT_EQ(newTree.count(stray), 1u) << stray;
    ASSERT_EQ(newTree.count(std::string(world->locations[0].name) + "/extra.txt"), 1u);
    RestoreOld();
  }

  void RestoreOld() {
    fs::remove_all("profiles");
    fs::copy("pristine", "profiles", fs::copy_options::recursive);
  }

  static Marks MarksOf(const GameWorld& w) {
    Marks m{w.cash, w.locations[2].items[1].price, w.inventoryCount};
    if (w.journal) {
      m.events = w.journal->ledger.Events().size();
      m.samples = w.journal->prices.SampleCount();
    }
    return m;
  }

  // Loads "Ann" into a fresh world; the caller checks it with ExpectLoaded.
  std::unique_ptr<GameWorld> Load() {
    auto loaded = std::make_unique<GameWorld>();
    loaded->journal = &loadedJournals.emplace_back();
    EXPECT_EQ(loaded->LoadProfile("Ann").journalProblem, "");
    return loaded;
  }

  // What "profiles/Ann" holds now; `why` tells how it differs when it is neither.
  Outcome Classify(std::string& why) const {
    if (!fs::exists("profiles/Ann")) return Outcome::Missing;
    const Tree tree = ReadTree("profiles/Ann");
    if (tree == oldTree) return Outcome::Old;
    if (tree == newTree) return Outcome::New;
    why = "against the old profile:" + Differences(tree, oldTree) + "; against the new one:" +
          Differences(tree, newTree);
    return Outcome::Neither;
  }

  void ExpectLoaded(const GameWorld& loaded, Outcome outcome) {
    EXPECT_EQ(loaded.quitRequested, 0);
    EXPECT_TRUE(prompter.boxes.empty()) << prompter.boxes.front().text;
    prompter.boxes.clear();
    const Marks want = outcome == Outcome::New ? newMarks : oldMarks;
    const Marks got = MarksOf(loaded);
    EXPECT_EQ(got.cash, want.cash);
    EXPECT_EQ(got.price, want.price);
    EXPECT_EQ(got.inventoryCount, want.inventoryCount);
    EXPECT_EQ(got.events, want.events);
    EXPECT_EQ(got.samples, want.samples);
  }

  // After a fault: the load list and the count see "Ann" only, and it is one
  // whole profile (the old one or the new one) that loads.
  Outcome ExpectOneWholeProfile() {
    EXPECT_EQ(world->CountProfiles(), 1);
    EXPECT_EQ(ListProfiles(), std::vector<std::string>{"Ann"});
    EXPECT_FALSE(fs::exists("profiles/.staging"));
    std::string why;
    const Outcome outcome = Classify(why);
    EXPECT_TRUE(outcome == Outcome::Old || outcome == Outcome::New) << why;
    if (outcome == Outcome::Old || outcome == Outcome::New) ExpectLoaded(*Load(), outcome);
    return outcome;
  }

  // Crashes the save of the new state over the old one at every operation
  // k in turn; whatever comes first after it finds one whole profile.
  void RunCrashAtEveryOperation(bool background);

  Journal journal;
  std::deque<Journal> loadedJournals;  // one for every world loaded
  std::unique_ptr<GameWorld> world;
  Tree oldTree, newTree;
  Marks oldMarks, newMarks;
  int operations = 0;  // of a clean save of the new state over the old one
};

TEST_F(SaveFaultProfileTest, CrashAtEveryOperationLeavesTheOldOrTheNewProfile) {
  RunCrashAtEveryOperation(false);
}

// As the game saves: the last step on a second thread, so the crash comes
// from either thread.
TEST_F(SaveFaultProfileTest, CrashAtEveryOperationWithTheCleanupInBackgroundLeavesTheOldOrTheNewProfile) {
  RunCrashAtEveryOperation(true);
}

// The work a save leaves to the second thread is done before any profile
// operation looks: each sees the new profile whole, the old one's leftovers
// in it and no staging folder.
TEST_F(SaveFaultProfileTest, EveryProfileOperationWaitsForTheCleanupInBackground) {
  BuildOldAndNew();
  if (HasFatalFailure()) return;
  const std::vector<std::pair<const char*, std::function<void()>>> profileOperations = {
      {"load", [&] { ExpectLoaded(*Load(), Outcome::New); }},
      {"count", [&] { EXPECT_EQ(world->CountProfiles(), 1); }},
      {"exists", [&] { EXPECT_EQ(world->ProfileExists("Ann"), 1); }},
      {"save again",
       [&] {
         EXPECT_TRUE(world->SaveProfile("Ann").ok);
         WaitForSaveCleanup();  // this save's own
       }},
  };
  SetSaveCleanupInBackground(true);
  for (const auto& [name, operation] : profileOperations) {
    SCOPED_TRACE(name);
    RestoreOld();
    ASSERT_TRUE(world->SaveProfile("Ann").ok);
    operation();
    EXPECT_FALSE(fs::exists("profiles/.staging"));
    const Tree tree = ReadTree("profiles/Ann");
    EXPECT_EQ(tree, newTree) << Differences(tree, newTree);
  }
  SetSaveCleanupInBackground(false);
}

void SaveFaultProfileTest::RunCrashAtEveryOperation(bool background) {
  BuildOldAndNew();
  if (HasFatalFailure()) return;
  for (int k = 0; k <= operations; ++k) {
    SCOPED_TRACE("crash at operation " + std::to_string(k) + " of " + std::to_string(operations));
    RestoreOld();
    const int status = RunInChild([&] {
      SetSaveCleanupInBackground(background);
      fileio::InjectFault(Fault::Crash, k);
      const bool ok = world->SaveProfile("Ann").ok;
      WaitForSaveCleanup();
      ::_exit(ok ? 0 : 1);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), k < operations ? 77 : 0);

    // Whichever call comes first after the crash finishes or undoes the swap.
    std::unique_ptr<GameWorld> loadedFirst;
    switch (k % 3) {
      case 0: loadedFirst = Load(); break;
      case 1: EXPECT_EQ(world->CountProfiles(), 1); break;
      case 2: EXPECT_EQ(world->ProfileExists("Ann"), 1); break;
    }
    EXPECT_FALSE(fs::exists("profiles/.staging/Ann"));

    const Outcome outcome = ExpectOneWholeProfile();
    EXPECT_EQ(world->ProfileExists("Ann"), 1);
    if (loadedFirst && (outcome == Outcome::Old || outcome == Outcome::New)) ExpectLoaded(*loadedFirst, outcome);
    if (k == 0) { EXPECT_EQ(outcome, Outcome::Old); }
    if (k == operations) { EXPECT_EQ(outcome, Outcome::New); }
  }
}

TEST_F(SaveFaultProfileTest, CrashAtEveryOperationOfTheFirstSaveLeavesNoProfileOrTheNewOne) {
  BuildOldAndNew();
  if (HasFatalFailure()) return;
  fs::remove_all("profiles");
  fileio::InjectFault(Fault::None, -1);
  ASSERT_TRUE(world->SaveProfile("Ann").ok);
  const int firstOperations = fileio::OperationCount();
  const Tree firstTree = ReadTree("profiles/Ann");

  for (int k = 0; k <= firstOperations; ++k) {
    SCOPED_TRACE("crash at operation " + std::to_string(k) + " of " + std::to_string(firstOperations));
    fs::remove_all("profiles");
    const int status = RunInChild([&] {
      fileio::InjectFault(Fault::Crash, k);
      ::_exit(world->SaveProfile("Ann").ok ? 0 : 1);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), k < firstOperations ? 77 : 0);

    int exists = 0, count = 0;
    if (k % 2 == 0) {
      exists = world->ProfileExists("Ann");
      count = world->CountProfiles();
    } else {
      count = world->CountProfiles();
      exists = world->ProfileExists("Ann");
    }
    EXPECT_EQ(count, exists);
    EXPECT_EQ(ListProfiles(), exists ? std::vector<std::string>{"Ann"} : std::vector<std::string>{});
    EXPECT_FALSE(fs::exists("profiles/.staging"));
    if (exists) {
      const Tree tree = ReadTree("profiles/Ann");
      EXPECT_EQ(tree, firstTree) << Differences(tree, firstTree);
      ExpectLoaded(*Load(), Outcome::New);
    } else {
      EXPECT_FALSE(fs::exists("profiles/Ann"));
    }
    if (k == 0) { EXPECT_EQ(exists, 0); }
    if (k == firstOperations) { EXPECT_EQ(exists, 1); }
  }
}

// A real kill at a random moment of a save loop, while nothing is flushed.
// Each save of the loop stores a serial number s in the cash, a market price
// and a crime rating, so a profile mixed from two saves shows.
TEST_F(SaveFaultProfileTest, KillDuringRepeatedSavesLeavesOneWholeSave) {
  BuildOldAndNew();
  if (HasFatalFailure()) return;
  constexpr int kBase = 100000, kRoundSpan = 1000000;
  auto stamp = [](GameWorld& w, int s) {
    w.cash = kBase + s;
    ItemRecord& item = w.locations[2].items[2];
    item.price = item.minPrice + s % (item.maxPrice - item.minPrice + 1);
    w.locations[1].crimeRating = 1 + s % 9;
  };
  std::mt19937 pick(20240611u);
  int interrupted = 0;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(ready[0]);
      for (int i = 0;; ++i) {
        stamp(*world, round * kRoundSpan + i);
        if (!world->SaveProfile("Ann").ok) ::_exit(3);
        if (i == 0) {
          const char one = 1;
          if (::write(ready[1], &one, 1) != 1) ::_exit(4);
        }
      }
    }
    ::close(ready[1]);
    char got = 0;
    const bool firstSaveDone = ::read(ready[0], &got, 1) == 1;
    ::close(ready[0]);
    ::usleep(static_cast<useconds_t>(pick() % 3000));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(firstSaveDone);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    if (fs::exists("profiles/.staging")) ++interrupted;

    EXPECT_EQ(world->CountProfiles(), 1);
    EXPECT_EQ(ListProfiles(), std::vector<std::string>{"Ann"});
    EXPECT_FALSE(fs::exists("profiles/.staging"));
    const auto loaded = Load();
    EXPECT_EQ(loaded->quitRequested, 0);
    EXPECT_TRUE(prompter.boxes.empty());
    prompter.boxes.clear();
    // The newest save is at least the first one of this round.
    const int s = loaded->cash - kBase;
    EXPECT_GE(s, round * kRoundSpan);
    EXPECT_LT(s, (round + 1) * kRoundSpan);
    const auto expected = std::make_unique<GameWorld>(*world);
    stamp(*expected, s);
    EXPECT_EQ(loaded->locations[2].items[2].price, expected->locations[2].items[2].price);
    EXPECT_EQ(loaded->locations[1].crimeRating, expected->locations[1].crimeRating);
    EXPECT_EQ(loaded->inventoryCount, newMarks.inventoryCount);
    EXPECT_EQ(ReadBytes("profiles/Ann/notes.txt"), "kept by the player\r\n");
    EXPECT_TRUE(fs::exists("profiles/Ann/Old Pier/marketplace.txt"));
    EXPECT_TRUE(fs::exists(fs::path("profiles/Ann") / world->locations[0].name / "extra.txt"));
  }
  // The loop does nothing but save, so nearly every kill lands inside a save.
  EXPECT_GE(interrupted, 1);
}

// Two programs on one game folder (a logout ends two copies of the game at
// once): every profile operation holds the profiles' lock, so each save is
// whole, and one program's repair of an interrupted save never takes the
// other's save in progress for one. Each child stamps its saves (cash =
// base + child * span + serial) and loads the profile after each of its
// saves; a save that reported success must be found whole.
class TwoSaversTest : public SaveFaultProfileTest {
 protected:
  static constexpr int kBase = 100000, kSpan = 10000;

  // Exit codes of a saver: 0 every save and load held; 3 a save failed; 5 a
  // load found the profile refused; 6 a load found a cash no save wrote.
  [[noreturn]] void Saver(int child, int saves, bool background) {
    SetSaveCleanupInBackground(background);
    for (int i = 0; i < saves; ++i) {
      world->cash = kBase + child * kSpan + i;
      if (!world->SaveProfile("Ann").ok) ::_exit(3);
      auto loaded = std::make_unique<GameWorld>();
      loaded->LoadProfile("Ann");
      if (loaded->quitRequested != 0) ::_exit(5);
      if (loaded->cash < kBase || loaded->cash >= kBase + 2 * kSpan) ::_exit(6);
    }
    WaitForSaveCleanup();
    ::_exit(0);
  }

  pid_t Start(const std::function<void()>& body) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      body();
      ::_exit(0);
    }
    return pid;
  }

  static int ExitCode(pid_t pid) {
    int status = -1;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // After both: the load list sees "Ann" only, whole, holding `cash` one of
  // the saves wrote (checked by the caller), with the player's own files.
  int LoadWhole() {
    EXPECT_EQ(world->CountProfiles(), 1);
    EXPECT_FALSE(fs::exists("profiles/.staging"));
    auto loaded = std::make_unique<GameWorld>();
    loaded->LoadProfile("Ann");
    EXPECT_EQ(loaded->quitRequested, 0);
    EXPECT_TRUE(prompter.boxes.empty());
    prompter.boxes.clear();
    EXPECT_EQ(ReadBytes("profiles/Ann/notes.txt"), "kept by the player\r\n");
    return loaded->cash;
  }
};

TEST_F(TwoSaversTest, TwoProcessesSavingOneProfileLeaveItWhole) {
  BuildOldAndNew();
  if (HasFatalFailure()) return;
  constexpr int kRounds = 12, kSaves = 12;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    RestoreOld();
    const bool background = round % 2 == 1;  // as the game saves, and as a tool does
    const pid_t first = Start([&] { Saver(0, kSaves, background); });
    const pid_t second = Start([&] { Saver(1, kSaves, background); });
    EXPECT_EQ(ExitCode(first), 0);
    EXPECT_EQ(ExitCode(second), 0);
    const int cash = LoadWhole();
    EXPECT_TRUE(cash == kBase + kSaves - 1 || cash == kBase + kSpan + kSaves - 1) << cash;
  }
}

// One program crashes at every operation k of its save while another keeps
// saving: the other repairs what the crash left only once the crashed one's
// lock is gone (the kernel lets go of it), and every save it reports is
// whole.
TEST_F(TwoSaversTest, CrashAtEveryOperationBesideASecondSaverLeavesItWhole) {
  BuildOldAndNew();
  if (HasFatalFailure()) return;
  constexpr int kSaves = 3;
  for (int k = 0; k <= operations; ++k) {
    SCOPED_TRACE("crash at operation " + std::to_string(k) + " of " + std::to_string(operations));
    RestoreOld();
    const pid_t saver = Start([&] { Saver(1, kSaves, k % 2 == 1); });
    const pid_t crasher = Start([&] {
      world->cash = kBase + 5;
      fileio::InjectFault(Fault::Crash, k);
      ::_exit(world->SaveProfile("Ann").ok ? 0 : 1);
    });
    const int crashed = ExitCode(crasher);
    EXPECT_TRUE(crashed == 77 || crashed == 0) << crashed;
    EXPECT_EQ(ExitCode(saver), 0);
    const int cash = LoadWhole();
    EXPECT_TRUE(cash == kBase + 5 || cash == kBase + kSpan + kSaves - 1) << cash;
  }
}

// A fault that returns an error instead of ending the process: with
// FailFrom (a full disk) every operation from k on fails, with FailOnce only
// operation k. A save that reports failure leaves the old profile byte for
// byte; one that reports success has the new one in place.
TEST_F(SaveFaultProfileTest, WriteFailureAtEveryOperationReportsItAndKeepsTheOldProfile) {
  BuildOldAndNew();
  if (HasFatalFailure()) return;
  for (Fault fault : {Fault::FailFrom, Fault::FailOnce}) {
    bool succeededBefore = false;
    for (int k = 0; k <= operations; ++k) {
      SCOPED_TRACE(FaultName(fault) + " at operation " + std::to_string(k) + " of " +
                   std::to_string(operations));
      RestoreOld();
      fileio::InjectFault(fault, k);
      const SaveResult result = world->SaveProfile("Ann");
      fileio::InjectFault(Fault::None, -1);
      if (!result.ok) { EXPECT_FALSE(result.error.empty()); }
      if (k == 0) { EXPECT_FALSE(result.ok); }
      if (k == operations || (fault == Fault::FailFrom && succeededBefore)) { EXPECT_TRUE(result.ok); }
      succeededBefore = succeededBefore || result.ok;

      // A failed flush of the profiles folder after the swap undoes it;
      // only when the undo fails too (a full disk) is the new profile left
      // in place, and the failure says so.
      if (result.committed) {
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(fault, Fault::FailFrom);
      }
      const Outcome outcome = ExpectOneWholeProfile();
      EXPECT_EQ(outcome, result.ok || result.committed ? Outcome::New : Outcome::Old)
          << "the save reported " << (result.ok ? "success" : "failure: " + result.error);
    }
  }
}

// A folder that cannot be flushed to the disk (EIO from its fsync) fails
// the save like a file that cannot: the location folders, the new profile,
// the staging folder and the profiles folder after the swap, which is then
// undone.
TEST_F(SaveFaultProfileTest, FailedFlushOfAFolderFailsTheSave) {
  BuildOldAndNew();
  if (HasFatalFailure()) return;
  int flushFailures = 0;
  for (int k = 0; k <= operations; ++k) {
    SCOPED_TRACE("FailOnce at operation " + std::to_string(k) + " of " + std::to_string(operations));
    RestoreOld();
    fileio::InjectFault(Fault::FailOnce, k);
    const SaveResult result = world->SaveProfile("Ann");
    fileio::InjectFault(Fault::None, -1);
    if (result.ok || result.error.find("could not be flushed to the disk") == std::string::npos) continue;
    ++flushFailures;
    EXPECT_FALSE(result.committed);
    EXPECT_EQ(ExpectOneWholeProfile(), Outcome::Old) << result.error;
  }
  // Three location folders, the new profile, the staging folder and the
  // profiles folder.
  EXPECT_EQ(flushFailures, world->locationCount + 3);
}

// Leftovers of saves that were cut short, found by the count or the list.
TEST_F(SaveFaultProfileTest, LeftOverStagingFolderIsResolvedAndNeverListed) {
  BuildOldAndNew();
  if (HasFatalFailure()) return;
  const fs::path stage = "profiles/.staging/Ann";
  auto copyNew = [](const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy("saved-new/Ann", to, fs::copy_options::recursive);
  };
  struct Case {
    const char* name;
    std::function<void()> leave;
    bool oldAllowed, newAllowed;
  };
  const std::vector<Case> cases = {
      {"unfinished tmp beside the old profile",
       [&] {
         WriteBytes(stage / "tmp/locations.txt", "8\r\nCannery");
         WriteBytes(stage / "tmp/junk.txt", "junk");
       },
       true, false},
      {"complete new beside the old profile", [&] { copyNew(stage / "new"); }, true, true},
      {"old moved aside, new complete, none in place",
       [&] {
         fs::create_directories(stage);
         fs::rename("profiles/Ann", stage / "old");
         copyNew(stage / "new");
       },
       true, true},
      {"new in place, old with the stray entries still aside",
       [&] {
         fs::create_directories(stage);
         fs::rename("profiles/Ann", stage / "old");
         copyNew("profiles/Ann");
         fs::remove("profiles/Ann/notes.txt");
         fs::remove_all("profiles/Ann/Old Pier");
         fs::remove(fs::path("profiles/Ann") / world->locations[0].name / "extra.txt");
       },
       false, true},
      {"unfinished tmp of a nickname without a profile",
       [&] { WriteBytes("profiles/.staging/Bob/tmp/player.txt", "1\r\n"); }, true, false},
      {"empty staging folder of another nickname", [&] { fs::create_directories("profiles/.staging/Cat"); },
       true, false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    RestoreOld();
    c.leave();
    if (i % 2 == 0) {
      EXPECT_EQ(world->CountProfiles(), 1);
      EXPECT_EQ(ListProfiles(), std::vector<std::string>{"Ann"});
    } else {
      EXPECT_EQ(ListProfiles(), std::vector<std::string>{"Ann"});
      EXPECT_EQ(world->CountProfiles(), 1);
    }
    EXPECT_FALSE(fs::exists("profiles/.staging"));
    std::string why;
    const Outcome outcome = Classify(why);
    EXPECT_TRUE((outcome == Outcome::Old && c.oldAllowed) || (outcome == Outcome::New && c.newAllowed))
        << "found " << outcome << "; " << why;
    if (outcome == Outcome::Old || outcome == Outcome::New) ExpectLoaded(*Load(), outcome);
  }
}

// The settings file is replaced through a temporary file and a rename; here
// with the writes flushed to the disk as in the game.
class SaveFaultSettingsTest : public SaveFaultTest {
 protected:
  void SetUp() override {
    SaveFaultTest::SetUp();
    saved_ = {ini_SIDP, ini_Warning, ini_AutoSaveProfile, ini_Volume, ini_UpdateCheck};
    fileio::SetDurable(true);
  }
  void TearDown() override {
    Use(saved_);
    SaveFaultTest::TearDown();
  }
  static void Use(const Settings& s) {
    ini_SIDP = s.sidp;
    ini_Warning = s.warning;
    ini_AutoSaveProfile = s.autoSaveProfile;
    ini_Volume = s.volume;
    ini_UpdateCheck = s.updateCheck;
  }

 private:
  Settings saved_;
};

TEST_F(SaveFaultSettingsTest, FaultAtEveryOperationLeavesTheOldOrTheNewFile) {
  const Settings oldSettings{0, 1, 0, 100, 0}, newSettings{1, 0, 1, 35, 1};
  Use(oldSettings);
  ASSERT_TRUE(SaveSettings());
  const std::string oldBytes = ReadBytes(kSettingsFile);
  Use(newSettings);
  fileio::InjectFault(Fault::None, -1);
  ASSERT_TRUE(SaveSettings());
  const int operations = fileio::OperationCount();
  const std::string newBytes = ReadBytes(kSettingsFile);
  ASSERT_GT(operations, 0);
  ASSERT_NE(oldBytes, newBytes);

  for (Fault fault : {Fault::FailOnce, Fault::FailFrom, Fault::Crash}) {
    for (int k = 0; k <= operations; ++k) {
      SCOPED_TRACE(FaultName(fault) + " at operation " + std::to_string(k) + " of " +
                   std::to_string(operations));
      WriteBytes(kSettingsFile, oldBytes);
      bool ok = false, inPlace = false;
      if (fault == Fault::Crash) {
        const int status = RunInChild([&] {
          fileio::InjectFault(Fault::Crash, k);
          ::_exit(SaveSettings() ? 0 : 1);
        });
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), k < operations ? 77 : 0);
        ok = WEXITSTATUS(status) == 0;
        inPlace = k == operations - 1;  // a crash during the flush of the folder, after the rename
      } else {
        fileio::InjectFault(fault, k);
        ok = SaveSettings(nullptr, &inPlace);
        fileio::InjectFault(Fault::None, -1);
        EXPECT_EQ(ok, k >= operations);
        // Only the flush of the folder comes after the rename: a failure
        // there is reported with the new file in place.
        EXPECT_EQ(inPlace, !ok && k == operations - 1);
      }
      EXPECT_EQ(ReadBytes(kSettingsFile), ok || inPlace ? newBytes : oldBytes);

      // What is left over does not stand in the way of the next save.
      ASSERT_TRUE(SaveSettings());
      EXPECT_EQ(ReadBytes(kSettingsFile), newBytes);
    }
  }
}

}  // namespace

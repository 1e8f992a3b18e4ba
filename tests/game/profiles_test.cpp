#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <functional>
#include <memory>
#include <regex>

#include "fileio.h"
#include "standing.h"
#include "support.h"
#include "textutil.h"
#include "worldfiles.h"

namespace {

using testing_support::GameFolderTest;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

class ProfileTest : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    tarnwick::fileio::SetDurable(false);
    CopyShippedData();
    w = std::make_unique<GameWorld>();
    w->NewGame();
    ASSERT_EQ(w->quitRequested, 0);
  }
  void TearDown() override {
    tarnwick::fileio::SetDurable(true);
    GameFolderTest::TearDown();
  }
  // A game in progress: goods bought, money moved, records kept.
  void Play() {
    ItemRecord& m = w->locations[1].items[2];
    w->AddPurchase(3, m);
    w->AddPurchase(2, w->locations[1].items[0]);
    w->cash = 777;
    w->bankBalance = 12345;
    w->debt = 50;
    w->depositRate = 4;
    w->loanRate = 7;
    w->depositInterestCarry = 0.25f;
    w->loanInterestCarry = 0.5f;
    w->tradesWithLoss = 2;
    w->tradesWithProfit = 9;
    w->health = 64;
    w->itemsSold = 31;
    w->incidentCount = 6;
    w->incidentsSolved = 4;
    w->hasKevlarSuit = 1;
    w->loadCount = 3;
    w->locations[4].items[1].price = w->locations[4].items[1].minPrice;
    w->locations[2].items[0].quantity = 0;
  }
  std::unique_ptr<GameWorld> w;
};

TEST_F(ProfileTest, SaveThenLoadGivesBackEverySavedField) {
  Play();
  clock.now += 90500;  // 90.5 s of play
  ASSERT_TRUE(w->SaveProfile("Ann").ok);
  auto loaded = std::make_unique<GameWorld>();
  loaded->unitsCarried = 99;
  clock.now = 500000;
  loaded->LoadProfile("Ann");
  ASSERT_EQ(loaded->quitRequested, 0);
  EXPECT_TRUE(prompter.boxes.empty());
  EXPECT_STREQ(loaded->nickname, "Ann");
  EXPECT_EQ(loaded->unitsCarried, 5);
  EXPECT_EQ(loaded->GameTime(), 90500);
  EXPECT_EQ(loaded->startClock, 500000);
  EXPECT_EQ(loaded->loadCount, 4);
  // Everything else, compared through the files the load would write again.
  loaded->loadCount = w->loadCount;
  EXPECT_EQ(FormatPlayer(*loaded, 0, ProfileChecksum(*loaded)), FormatPlayer(*w, 0, ProfileChecksum(*w)));
  ASSERT_EQ(loaded->locationCount, w->locationCount);
  for (int i = 0; i < w->locationCount; ++i) {
    EXPECT_EQ(FormatMarketplace(loaded->locations[i]), FormatMarketplace(w->locations[i]));
    EXPECT_EQ(loaded->locations[i].crimeRating, w->locations[i].crimeRating);
  }
}

TEST_F(ProfileTest, FilesAreWrittenInTheirExactFormat) {
  ASSERT_TRUE(w->SaveProfile("Bo").ok);
  // The world files of a fresh game are the data files.
  EXPECT_EQ(ReadBytes("profiles/Bo/locations.txt"), ReadBytes("data/locations.txt"));
  EXPECT_EQ(ReadBytes("profiles/Bo/The Sluice/marketplace.txt"), ReadBytes("data/The Sluice/marketplace.txt"));
  EXPECT_EQ(ReadBytes("profiles/Bo/The Sluice/details.txt"), ReadBytes("data/The Sluice/details.txt"));
  // An empty inventory: the money line follows the count.
  const std::string expectedStart = "0\r\n1000 1000 800\r\n2 5 0.000000 0.000000\r\n0\r\n0 0 100\r\n0 0 0\r\n0 0 0\r\n0\r\n";
  EXPECT_EQ(ReadBytes("profiles/Bo/player.txt"), expectedStart + std::to_string(ProfileChecksum(*w)) + "\r\n");

  ItemRecord& m = w->locations[0].items[0];
  w->AddPurchase(2, m);
  w->depositInterestCarry = 0.5f;
  clock.now += 1234;
  ASSERT_TRUE(w->SaveProfile("Bo").ok);
  const std::string expected = tarnwick::Format(
      "1\r\n%s\r\n%s\r\n2 %d 0 0\r\n%d 1000 800\r\n2 5 0.500000 0.000000\r\n1234\r\n0 0 100\r\n0 0 0\r\n0 0 0\r\n0\r\n%d\r\n",
      m.name, m.description, m.price, w->cash, ProfileChecksum(*w));
  EXPECT_EQ(ReadBytes("profiles/Bo/player.txt"), expected);
}

// Every saved number of player.txt but the game time, and every number of a
// saved marketplace, is covered: changing one refuses the profile.
TEST_F(ProfileTest, ChangedNumberRefusesTheProfile) {
  Play();
  ASSERT_TRUE(w->SaveProfile("Cy").ok);
  const std::string player = ReadBytes("profiles/Cy/player.txt");
  std::vector<std::pair<std::size_t, std::size_t>> numbers;  // position, length
  const std::regex number("-?\\d+(\\.\\d+)?");
  for (auto it = std::sregex_iterator(player.begin(), player.end(), number); it != std::sregex_iterator(); ++it)
    numbers.emplace_back(static_cast<std::size_t>(it->position()), static_cast<std::size_t>(it->length()));
  // Inventory names and descriptions of the shipped data hold no digits.
  const std::size_t gameTimeIndex = 1 + 2 * 4 + 3 + 4;
  ASSERT_EQ(numbers.size(), gameTimeIndex + 12);
  for (std::size_t n = 0; n < numbers.size(); ++n) {
    std::string changed = player;
    const std::string text = player.substr(numbers[n].first, numbers[n].second);
    if (text.find('.') != std::string::npos) continue;  // the carries: only their whole dollars count
    changed.replace(numbers[n].first, numbers[n].second, std::to_string(std::stoll(text) + 1));
    WriteBytes("profiles/Cy/player.txt", changed);
    prompter.boxes.clear();
    auto loaded = std::make_unique<GameWorld>();
    loaded->LoadProfile("Cy");
    if (n == gameTimeIndex) {
      EXPECT_EQ(loaded->quitRequested, 0) << "the game time is not in the checksum";
      continue;
    }
    EXPECT_EQ(loaded->quitRequested, 1) << "number " << n << " (" << text << ")";
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, kModifiedMessage);
    EXPECT_EQ(loaded->loadCount, tarnwick::SatAdd(loaded->loadCount - 1, 1));  // incremented in every case
  }
  WriteBytes("profiles/Cy/player.txt", player);

  const std::string market = "profiles/Cy/Crown Heights/marketplace.txt";
  const std::string original = ReadBytes(market);
  std::string changed = std::regex_replace(original, std::regex("\r\n(\\d+) "), "\r\n1$1 ",
                                           std::regex_constants::format_first_only);
  ASSERT_NE(changed, original);
  WriteBytes(market, changed);
  auto loaded = std::make_unique<GameWorld>();
  loaded->LoadProfile("Cy");
  EXPECT_EQ(loaded->quitRequested, 1);
}

TEST_F(ProfileTest, CarryJustBelowAWholeDollarLoads) {
  w->depositInterestCarry = 0.9999997f;
  ASSERT_TRUE(w->SaveProfile("Di").ok);
  EXPECT_NE(ReadBytes("profiles/Di/player.txt").find("2 5 1.000000 0.000000"), std::string::npos);
  auto loaded = std::make_unique<GameWorld>();
  loaded->LoadProfile("Di");
  EXPECT_EQ(loaded->quitRequested, 0);
}

TEST_F(ProfileTest, NumbersMayBeSpreadOverLines) {
  Play();
  ASSERT_TRUE(w->SaveProfile("Ed").ok);
  std::string player = ReadBytes("profiles/Ed/player.txt");
  // Money and rates on one line, LF only.
  player = std::regex_replace(player, std::regex("\r\n"), "\n");
  const auto money = player.find("777 12345 50\n");
  ASSERT_NE(money, std::string::npos);
  player[money + 12] = ' ';
  WriteBytes("profiles/Ed/player.txt", player);
  auto loaded = std::make_unique<GameWorld>();
  loaded->LoadProfile("Ed");
  EXPECT_EQ(loaded->quitRequested, 0);
  EXPECT_EQ(loaded->debt, 50);
}

// Damaged profiles are refused like modified ones; a profile with a file
// missing is refused as one that cannot be read (not proved modified), with
// a message that names the file.
TEST_F(ProfileTest, DamagedProfilesAreRefused) {
  Play();
  ASSERT_TRUE(w->SaveProfile("Fa").ok);
  const std::string player = ReadBytes("profiles/Fa/player.txt");
  struct Case {
    const char* file;
    std::string bytes;  // empty: remove the file
  } cases[] = {
      {"player.txt", ""},
      {"player.txt", player.substr(0, player.size() / 2)},
      {"player.txt", "201\r\n"},
      {"player.txt", "1\r\nRope\r\nd\r\n16 10 0 0\r\n"},                                  // 16 units
      {"player.txt", std::regex_replace(player, std::regex("0.250000"), "nan")},          // not a number
      {"player.txt", std::regex_replace(player, std::regex("0.250000"), "1e30")},         // no real carry
      {"locations.txt", ""},
      {"locations.txt", "1\r\n../Fa"},
      {"The Sluice/marketplace.txt", "1\r\nRope\r\n"},
      {"The Sluice/details.txt", ""},
  };
  for (const Case& c : cases) {
    const std::string path = std::string("profiles/Fa/") + c.file;
    const std::string saved = ReadBytes(path);
    if (c.bytes.empty())
      std::filesystem::remove(path);
    else
      WriteBytes(path, c.bytes);
    prompter.boxes.clear();
    auto loaded = std::make_unique<GameWorld>();
    const LoadResult result = loaded->LoadProfile("Fa");
    EXPECT_EQ(loaded->quitRequested, 1) << c.file << ": " << c.bytes.substr(0, 40);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    if (c.bytes.empty()) {
      EXPECT_FALSE(result.modified) << c.file;
      EXPECT_EQ(prompter.boxes[0].text, "The profile \"Fa\" cannot be loaded:\n\"" + path +
                                            (std::string(c.file) == "player.txt" ? "\": No such file or directory"
                                                                                 : "\": the file is missing or cannot be opened") +
                                            ".\n\nThe game will now quit");
    } else {
      EXPECT_TRUE(result.modified) << c.file;
      EXPECT_EQ(prompter.boxes[0].text, kModifiedMessage);
    }
    EXPECT_LE(loaded->inventoryCount, kMaxInventory);
    EXPECT_LE(loaded->unitsCarried, kMaxUnitsCarried);
    WriteBytes(path, saved);
  }
  auto loaded = std::make_unique<GameWorld>();
  loaded->LoadProfile("Fa");
  EXPECT_EQ(loaded->quitRequested, 0);
}

TEST_F(ProfileTest, ExistsCountAndListSeeOnlyWholeProfiles) {
  EXPECT_EQ(w->CountProfiles(), 0);  // no profiles folder yet
  ASSERT_TRUE(w->SaveProfile("Gus").ok);
  ASSERT_TRUE(w->SaveProfile("Hal").ok);
  WriteBytes("profiles/stray.txt", "not a profile");
  std::filesystem::create_directories("profiles/.hidden");
  EXPECT_EQ(w->CountProfiles(), 2);
  auto names = ListProfiles();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Gus", "Hal"}));
  EXPECT_EQ(w->ProfileExists("Gus"), 1);
  EXPECT_EQ(w->ProfileExists("Nobody"), 0);
  EXPECT_EQ(w->ProfileExists("stray.txt"), 0);
  // A profile whose files cannot be read still exists: a new game of that
  // name must ask before saving over it.
  std::filesystem::remove("profiles/Hal/player.txt");
  EXPECT_EQ(w->ProfileExists("Hal"), 1);
  EXPECT_EQ(w->CountProfiles(), 2);
}

TEST_F(ProfileTest, DeleteRemovesTheKnownFilesOnly) {
  ASSERT_TRUE(w->SaveProfile("Ida").ok);
  ASSERT_TRUE(w->SaveProfile("Jo").ok);
  w->DeleteProfile("Jo");
  EXPECT_FALSE(std::filesystem::exists("profiles/Jo"));
  EXPECT_TRUE(std::filesystem::exists("profiles/Ida/player.txt"));

  WriteBytes("profiles/Ida/Crown Heights/notes.txt", "mine");
  w->DeleteProfile("Ida");
  EXPECT_TRUE(std::filesystem::exists("profiles/Ida/Crown Heights/notes.txt"));
  EXPECT_FALSE(std::filesystem::exists("profiles/Ida/player.txt"));
  EXPECT_FALSE(std::filesystem::exists("profiles/Ida/locations.txt"));
  EXPECT_FALSE(std::filesystem::exists("profiles/Ida/The Sluice"));
}

TEST_F(ProfileTest, HostileNamesNeverReachOutsideTheProfilesFolder) {
  ASSERT_TRUE(w->SaveProfile("Kim").ok);
  WriteBytes("victim/details.txt", "keep");
  WriteBytes("victim/marketplace.txt", "keep");
  WriteBytes("victim.txt", "keep");
  // A profile whose location list points outside its folder.
  WriteBytes("profiles/Kim/locations.txt", "2\r\n../../victim\r\nCrown Heights");
  w->DeleteProfile("Kim");
  EXPECT_EQ(ReadBytes("victim/details.txt"), "keep");
  const std::string longName(300, 'n');
  for (const std::string& name : {std::string(".."), std::string("."), std::string("../victim"), std::string("a/b"),
                                 std::string("a\\b"), std::string("/etc"), std::string("C:"), std::string("CON"),
                                 std::string("lpt1.txt"), std::string(""), std::string("x\ny"), std::string("tab\there"),
                                 std::string("bell\x07"), std::string("dot."), std::string(".hidden"), longName}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(w->SaveProfile(name.c_str()).ok);
    w->DeleteProfile(name.c_str());
    EXPECT_EQ(w->ProfileExists(name.c_str()), 0);
    prompter.boxes.clear();
    auto loaded = std::make_unique<GameWorld>();
    loaded->LoadProfile(name.c_str());
    EXPECT_EQ(loaded->quitRequested, 1);
  }
  EXPECT_EQ(ReadBytes("victim/details.txt"), "keep");
  EXPECT_EQ(ReadBytes("victim.txt"), "keep");
  EXPECT_TRUE(std::filesystem::exists("data/locations.txt"));
  // Nothing was created beside the known folders.
  std::vector<std::string> top;
  for (const auto& e : std::filesystem::directory_iterator(".")) top.push_back(e.path().filename().string());
  std::sort(top.begin(), top.end());
  EXPECT_EQ(top, (std::vector<std::string>{"data", "profiles", "victim", "victim.txt"}));
}

TEST_F(ProfileTest, SaveKeepsLeftoversOfTheOldProfile) {
  ASSERT_TRUE(w->SaveProfile("Lu").ok);
  WriteBytes("profiles/Lu/Old Harbour/marketplace.txt", "0\r\n");  // a location no longer listed
  WriteBytes("profiles/Lu/The Sluice/notes.txt", "mine");
  ASSERT_TRUE(w->SaveProfile("Lu").ok);
  EXPECT_TRUE(std::filesystem::exists("profiles/Lu/Old Harbour/marketplace.txt"));
  EXPECT_EQ(ReadBytes("profiles/Lu/The Sluice/notes.txt"), "mine");
  EXPECT_FALSE(std::filesystem::exists("profiles/.staging"));
}

}  // namespace

namespace {

using testing_support::GameFolderTest;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

class ProfileEdgeTest : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    tarnwick::fileio::SetDurable(false);
    CopyShippedData();
    w = std::make_unique<GameWorld>();
    w->NewGame();
    ASSERT_EQ(w->quitRequested, 0);
  }
  void TearDown() override {
    tarnwick::fileio::SetDurable(true);
    GameFolderTest::TearDown();
  }
  std::unique_ptr<GameWorld> w;
};

// Counters read from a profile may stand at the top of the int range; a
// trade keeps them there instead of wrapping into a huge score.
TEST_F(ProfileEdgeTest, CountersAtTheLargestIntLoadAndStayThere) {
  w->AddPurchase(2, w->locations[1].items[0]);
  w->tradesWithLoss = INT_MAX;
  w->tradesWithProfit = INT_MAX - 1;
  w->itemsSold = INT_MAX;
  w->loadCount = INT_MAX;
  ASSERT_TRUE(w->SaveProfile("Max").ok);
  auto loaded = std::make_unique<GameWorld>();
  loaded->LoadProfile("Max");
  ASSERT_EQ(loaded->quitRequested, 0);
  EXPECT_EQ(loaded->loadCount, INT_MAX);
  EXPECT_EQ(loaded->tradesWithLoss, INT_MAX);

  loaded->currentLocation = 1;
  loaded->sellSelection = 0;
  loaded->sellMarketIndex = 0;
  ItemRecord& market = loaded->locations[1].items[0];
  market.price = loaded->inventory[0].price;  // no profit: a trade with loss
  loaded->RemoveSale(1);
  EXPECT_EQ(loaded->tradesWithLoss, INT_MAX);
  EXPECT_EQ(loaded->itemsSold, INT_MAX);
  market.price = loaded->inventory[0].price + 1;  // a profit, twice
  loaded->RemoveSale(1);
  EXPECT_EQ(loaded->tradesWithProfit, INT_MAX);
  EXPECT_EQ(GetScore(*loaded), 0);  // ten points lost per trade with loss outweigh the rest
  ASSERT_TRUE(loaded->SaveProfile("Max").ok);
  auto again = std::make_unique<GameWorld>();
  again->LoadProfile("Max");
  EXPECT_EQ(again->quitRequested, 0);
  EXPECT_EQ(again->tradesWithLoss, INT_MAX);
}

// While the refusal's box is open (where the end on a signal may run), the
// half-read world already counts as refused, so nothing saves it.
TEST_F(ProfileEdgeTest, ARefusedProfileIsMarkedBeforeItsBoxOpens) {
  ASSERT_TRUE(w->SaveProfile("Ann").ok);
  WriteBytes("profiles/Ann/player.txt", "damaged");
  class Watching final : public Prompter {
   public:
    explicit Watching(const GameWorld& world) : world_(world) {}
    void Inform(const std::string&, PromptIcon, const std::string&) override { flags.push_back(world_.quitRequested); }
    PromptAnswer Ask(const std::string&, const std::string&, PromptIcon, PromptButtons) override {
      return PromptAnswer::Ok;
    }
    std::vector<int> flags;

   private:
    const GameWorld& world_;
  };
  auto loaded = std::make_unique<GameWorld>();
  Watching watching(*loaded);
  ScopedServices scoped(&clock, &random, &watching);
  loaded->LoadProfile("Ann");
  EXPECT_EQ(watching.flags, std::vector<int>{1});
  std::filesystem::remove("data/locations.txt");
  watching.flags.clear();
  auto fresh = std::make_unique<GameWorld>();
  Watching watchingNew(*fresh);
  ScopedServices scopedNew(&clock, &random, &watchingNew);
  fresh->NewGame();
  EXPECT_EQ(watchingNew.flags, std::vector<int>{1});
}

// Delete removes the game's files in their order; a folder that stays
// (because of files the game does not know) is reported, never called deleted.
TEST_F(ProfileEdgeTest, DeleteSaysWhichUnknownFilesKeptTheFolder) {
  ASSERT_TRUE(w->SaveProfile("Ann").ok);
  ASSERT_TRUE(w->SaveProfile("Bea").ok);
  const DeleteResult clean = w->DeleteProfile("Bea");
  EXPECT_TRUE(clean.removed);
  EXPECT_TRUE(clean.message.empty());
  EXPECT_FALSE(std::filesystem::exists("profiles/Bea"));

  const std::string location = w->locations[2].name;
  WriteBytes("profiles/Ann/.DS_Store", "finder");
  WriteBytes("profiles/Ann/" + location + "/notes.txt", "mine");
  const DeleteResult kept = w->DeleteProfile("Ann");
  EXPECT_FALSE(kept.removed);
  EXPECT_NE(kept.message.find("\"profiles/Ann\" is still there"), std::string::npos) << kept.message;
  EXPECT_NE(kept.message.find("did not know these files"), std::string::npos) << kept.message;
  EXPECT_NE(kept.message.find(".DS_Store"), std::string::npos) << kept.message;
  EXPECT_NE(kept.message.find(location + "/notes.txt"), std::string::npos) << kept.message;
  EXPECT_EQ(kept.message.find("player.txt"), std::string::npos) << kept.message;
  // The game's own files went; the unknown ones stayed.
  EXPECT_FALSE(std::filesystem::exists("profiles/Ann/player.txt"));
  EXPECT_FALSE(std::filesystem::exists("profiles/Ann/locations.txt"));
  EXPECT_FALSE(std::filesystem::exists("profiles/Ann/" + location + "/details.txt"));
  EXPECT_EQ(ReadBytes("profiles/Ann/.DS_Store"), "finder");
  EXPECT_EQ(ReadBytes("profiles/Ann/" + location + "/notes.txt"), "mine");
}

// Runs `body` in a child process as an ordinary user (when the tests run as
// root, which permissions do not stop, the working folder is handed to the
// user "nobody" first). What the body returns is its report: empty when
// every check held.
std::string RunAsOrdinaryUser(const std::function<std::string()>& body) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return "no pipe";
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFds[0]);
    std::string report;
    if (::geteuid() == 0) {
      constexpr uid_t kNobody = 65534;
      for (const auto& e : std::filesystem::recursive_directory_iterator("."))
        if (::lchown(e.path().c_str(), kNobody, kNobody) != 0) report += "cannot hand over " + e.path().string() + "\n";
      if (::lchown(".", kNobody, kNobody) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
        report += "cannot become nobody\n";
    }
    if (report.empty()) report = body();
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string report;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) report.append(buffer, static_cast<std::size_t>(got));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) report += "the child broke off\n";
  return report;
}

TEST_F(ProfileEdgeTest, DeleteInAReadOnlyFolderSaysWhatStayed) {
  ASSERT_TRUE(w->SaveProfile("Ann").ok);
  const std::string report = RunAsOrdinaryUser([&] {
    std::string out;
    if (::chmod("profiles/Ann", 0555) != 0) return std::string("chmod failed\n");
    const DeleteResult r = w->DeleteProfile("Ann");
    if (r.removed) out += "reported as deleted\n";
    if (r.message.find("is still there") == std::string::npos) out += "no word of the folder: " + r.message + "\n";
    if (r.message.find("could not be removed") == std::string::npos ||
        r.message.find("player.txt") == std::string::npos || r.message.find("Permission denied") == std::string::npos)
      out += "the stuck files are not named: " + r.message + "\n";
    if (!std::filesystem::exists("profiles/Ann/player.txt")) out += "player.txt went\n";
    ::chmod("profiles/Ann", 0755);
    return out;
  });
  EXPECT_EQ(report, "");
}

// A save whose old profile cannot be cleared away (a location folder made
// read-only, with a file of the player's in it) still succeeds, and so does
// every later one: what cannot be moved is set aside and logged, never left
// where it blocks the next save.
TEST_F(ProfileEdgeTest, SaveAfterALeftoverThatCannotBeClearedStillWorks) {
  ASSERT_TRUE(w->SaveProfile("Ann").ok);
  const std::string location = w->locations[0].name;
  WriteBytes("profiles/Ann/" + location + "/notes.txt", "mine");
  const std::string report = RunAsOrdinaryUser([&] {
    std::string out;
    if (::chmod(("profiles/Ann/" + location).c_str(), 0555) != 0) return std::string("chmod failed\n");
    for (int round = 1; round <= 3; ++round) {
      w->cash = 1000 + round;
      const SaveResult r = w->SaveProfile("Ann");
      if (!r.ok) out += "save " + std::to_string(round) + " failed: " + r.error + "\n";
      auto loaded = std::make_unique<GameWorld>();
      loaded->LoadProfile("Ann");
      if (loaded->quitRequested != 0 || loaded->cash != 1000 + round)
        out += "save " + std::to_string(round) + " did not load back\n";
    }
    if (ListProfiles() != std::vector<std::string>{"Ann"}) out += "the list changed\n";
    // The player's file is kept, set aside beside the staging area.
    bool found = false;
    for (const auto& e : std::filesystem::recursive_directory_iterator("profiles/.staging"))
      if (e.path().filename() == "notes.txt" && ReadBytes(e.path()) == "mine") found = true;
    if (!found) out += "the player's file is gone\n";
    for (const auto& e : std::filesystem::recursive_directory_iterator("profiles"))
      if (e.is_directory()) ::chmod(e.path().c_str(), 0755);
    return out;
  });
  EXPECT_EQ(report, "");
}

}  // namespace

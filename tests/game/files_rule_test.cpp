// The rule of the game's folders under attack. A symbolic link (to a file,
// to a folder, dangling, or a loop) or a named pipe is planted at every
// fixed name and folder the game uses, and each of the game's file
// operations runs against it: start-up's settings and profile count, the
// profile list, Load, the "profile exists" check, Save, Delete, the
// settings save, the log and the update check. Each run must end within a
// bounded time (a pipe must not hang it; it runs in a child process that is
// killed when it does not), must leave an outside folder the links point at
// byte for byte as it was, and must leave the planted entry itself in
// place (or, inside a save's staging folder, moved aside unchanged).
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fileio.h"
#include "gameworld.h"
#include "halloffame.h"
#include "journal.h"
#include "record.h"
#include "local_server.h"
#include "log.h"
#include "settings.h"
#include "support.h"
#include "updatecheck.h"
#include "worldfiles.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

// Every entry below `root`, links and pipes as what they are (never followed).
using Snapshot = std::map<std::string, std::string>;

// What stands at `path` itself, as in a snapshot ("" when nothing does).
std::string Describe(const fs::path& path) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(path, ec);
  if (ec || !fs::exists(st)) return {};
  if (fs::is_symlink(st)) return "link -> " + fs::read_symlink(path).string();
  if (fs::is_directory(st)) return "folder";
  if (fs::is_regular_file(st)) return "file: " + ReadBytes(path);
  return "other";
}

Snapshot Take(const fs::path& root) {
  Snapshot shot;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string rel = it->path().lexically_relative(root).generic_string();
    shot[rel] = Describe(it->path());
  }
  return shot;
}

std::string Differences(const Snapshot& got, const Snapshot& want) {
  std::string out;
  for (const auto& [path, what] : got) {
    auto it = want.find(path);
    if (it == want.end())
      out += " +" + path;
    else if (it->second != what)
      out += " ~" + path;
  }
  for (const auto& [path, what] : want)
    if (!got.count(path)) out += " -" + path;
  return out;
}

// Runs `body` in a child process. Returns its exit code, or -1 when it did
// not end within `seconds` (it is then killed), or -2 when it died of a signal.
int RunBounded(const std::function<int()>& body, int seconds) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(static_cast<unsigned>(seconds + 5));  // never outlives the test
    ::_exit(body());
  }
  if (pid < 0) return -3;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return -2;
}

enum class Plant { LinkToFile, LinkToFolder, Dangling, Loop, Pipe };

const char* PlantName(Plant p) {
  switch (p) {
    case Plant::LinkToFile: return "a link to an outside file";
    case Plant::LinkToFolder: return "a link to an outside folder";
    case Plant::Dangling: return "a dangling link";
    case Plant::Loop: return "a link to itself";
    case Plant::Pipe: return "a named pipe";
  }
  return "?";
}

class FilesRuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    root_ = fs::temp_directory_path() / ("tarnwick-files-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "pristine");
    fs::create_directories(root_ / "game");
    tarnwick::fileio::SetDurable(false);

    // The outside folder the links point at: what a profile and the game
    // folder hold, so that anything followed would have something to break.
    canary_ = root_ / "canary";
    WriteBytes(canary_ / "player.txt", "outside player\n");
    WriteBytes(canary_ / "locations.txt", "1\r\nElsewhere");
    WriteBytes(canary_ / "Elsewhere/details.txt", "3\r\n");
    WriteBytes(canary_ / "Elsewhere/marketplace.txt", "0");
    WriteBytes(canary_ / "old/notes.txt", "outside notes\n");
    WriteBytes(canary_ / "Tarnwick.ini", "outside settings\n");
    WriteBytes(canary_ / "keep.txt", "keep me\n");
    WriteBytes(canary_ / "ledger.csv", "outside ledger\n");
    canaryShot_ = Take(canary_);

    // A game folder with a saved profile and a settings file.
    fs::current_path(root_ / "pristine");
    fs::copy(testing_support::ShippedData(), "data", fs::copy_options::recursive);
    world_ = std::make_unique<GameWorld>();
    world_->journal = &journal_;
    world_->record = &record_;
    world_->NewGame();
    ASSERT_EQ(world_->quitRequested, 0);
    journal_.Arrive(*world_, 0);
    ASSERT_TRUE(world_->SaveProfile("Ann").ok);
    ASSERT_TRUE(SaveSettings());
    ASSERT_EQ(HallOfFameFile().Record({"Ann", 900, 2, 3, "2026-03-01"}), 0);
    location_ = world_->locations[0].name;
    fs::current_path(root_ / "game");
  }
  void TearDown() override {
    fs::current_path(previous_);
    tarnwick::fileio::SetDurable(true);
    if (!HasFailure()) fs::remove_all(root_);
  }

  // A fresh copy of the game folder (the shipped data linked, as in an
  // installed game).
  void Reset() {
    fs::current_path(root_);
    fs::remove_all(root_ / "game");
    fs::create_directories(root_ / "game");
    fs::copy(root_ / "pristine/profiles", root_ / "game/profiles", fs::copy_options::recursive);
    fs::copy(root_ / "pristine" / kSettingsFile, root_ / "game" / kSettingsFile);
    fs::copy(root_ / "pristine" / kHallOfFameFile, root_ / "game" / kHallOfFameFile);
    fs::create_directory_symlink(root_ / "pristine/data", root_ / "game/data");
    fs::current_path(root_ / "game");
  }

  // Replaces whatever stands at `path` by the plant; the folders on the way
  // are real ones.
  void PlantAt(const fs::path& path, Plant plant) {
    fs::remove_all(path);
    if (!path.parent_path().empty()) fs::create_directories(path.parent_path());
    switch (plant) {
      case Plant::LinkToFile: fs::create_symlink(canary_ / "player.txt", path); break;
      case Plant::LinkToFolder: fs::create_directory_symlink(canary_, path); break;
      case Plant::Dangling: fs::create_symlink(root_ / "nowhere" / "at-all", path); break;
      case Plant::Loop: fs::create_symlink(path.filename(), path); break;
      case Plant::Pipe: ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); break;
    }
  }

  fs::path root_, canary_, previous_;
  Snapshot canaryShot_;
  Journal journal_;
  GameRecord record_;
  std::unique_ptr<GameWorld> world_;
  std::string location_;
  testing_support::ManualClock clock_;
  testing_support::ScriptedRandom random_;
  testing_support::RecordingPrompter prompter_;
  ScopedServices services_{&clock_, &random_, &prompter_};
};

// Exit codes of an operation's child: 0 ran as it should; 3 it reported a
// failure without saying why.
constexpr int kSilentFailure = 3;

TEST_F(FilesRuleTest, PlantedLinksAndPipesAreNeitherFollowedNorOpenedNorTouched) {
  testing_support::LocalHttpServer server;
  server.Route("/version", testing_support::LocalHttpServer::Body("9.9.99\n"));

  const std::string L = location_;
  const std::vector<std::string> slots = {
      "profiles",
      "profiles/.staging",
      "profiles/.staging/Ann",
      "profiles/.staging/Ann/old",
      "profiles/.staging/Ann/tmp",
      "profiles/Ann",
      "profiles/Ann/" + L,
      "profiles/Ann/player.txt",
      "profiles/Ann/locations.txt",
      "profiles/Ann/" + L + "/marketplace.txt",
      "profiles/Ann/" + L + "/details.txt",
      "profiles/Ann/ledger.csv",
      "profiles/Ann/prices.csv",
      "profiles/Ann/record.bin",
      "Tarnwick.ini",
      "Tarnwick.ini.tmp",
      "Tarnwick.log",
      "tarnwick.tmp",
      "halloffame.csv",
      "halloffame.csv.tmp",
  };
  const std::string scratchLog = (root_ / "scratch.log").string();
  struct Operation {
    const char* name;
    std::function<int()> run;
  };
  GameWorld& w = *world_;
  const std::vector<Operation> operations = {
      {"start-up (settings and profile count)",
       [&] {
         LoadSettings();
         w.CountProfiles();
         return 0;
       }},
      {"the profile list", [] { return ListProfiles().empty() ? 0 : 0; }},
      {"Load",
       [] {
         auto loaded = std::make_unique<GameWorld>();
         Journal journal;
         loaded->journal = &journal;
         loaded->LoadProfile("Ann");
         return 0;
       }},
      {"the profile exists check", [&] { return w.ProfileExists("Ann") >= 0 ? 0 : 1; }},
      {"Save",
       [&] {
         const SaveResult r = w.SaveProfile("Ann");
         return r.ok || !r.error.empty() ? 0 : kSilentFailure;
       }},
      {"Delete",
       [&] {
         const DeleteResult r = w.DeleteProfile("Ann");
         return r.removed || !r.message.empty() ? 0 : kSilentFailure;
       }},
      {"the hall of fame (shown, then a lost game entered)",
       [] {
         HallOfFameFile file;
         file.Load();
         const bool entered = file.Record({"Bea", 950, 3, 4, "2026-03-02"}).has_value();
         return entered || !file.TakeProblem().empty() ? 0 : kSilentFailure;
       }},
      {"the settings save",
       [] {
         std::string why;
         return SaveSettings(&why) || !why.empty() ? 0 : kSilentFailure;
       }},
      {"the log",
       [&] {
         tarnwick::logfile::Restart(tarnwick::logfile::kFileName);
         CLog().Write("\nA line.");
         tarnwick::logfile::Restart(scratchLog.c_str());
         return 0;
       }},
      {"the update check",
       [&] {
         ini_UpdateCheck = 1;
         tarnwick::net::Limits limits;
         limits.connectTimeoutMs = 2000;
         limits.totalTimeoutMs = 4000;
         testing_support::RecordingPrompter prompter;
         tarnwick::net::RunUpdateCheck(prompter, server.Url("/version"), "http://127.0.0.1/", limits);
         return 0;
       }},
  };

  int runs = 0;
  for (const std::string& slot : slots) {
    for (Plant plant : {Plant::LinkToFile, Plant::LinkToFolder, Plant::Dangling, Plant::Loop, Plant::Pipe}) {
      for (const Operation& op : operations) {
        SCOPED_TRACE(std::string(PlantName(plant)) + " at \"" + slot + "\", " + op.name);
        Reset();
        PlantAt(slot, plant);
        const std::string planted = Describe(slot);

        const int code = RunBounded(op.run, 20);
        ++runs;
        ASSERT_NE(code, -1) << "hung (killed after 20 s)";
        EXPECT_EQ(code, 0) << (code == kSilentFailure ? "failed without saying why" : "crashed or broke off");

        const Snapshot now = Take(canary_);
        EXPECT_EQ(now, canaryShot_) << "the outside folder changed:" << Differences(now, canaryShot_);

        // The plant is still there as it was, or (inside the staging folder
        // of the profile) moved aside whole.
        bool kept = Describe(slot) == planted;
        if (!kept && slot.rfind("profiles/.staging/Ann/", 0) == 0) {
          for (const auto& [rel, what] : Take("profiles/.staging"))
            if (rel.rfind(".left-Ann", 0) == 0 && rel.find('/') == std::string::npos && what == planted) kept = true;
        }
        EXPECT_TRUE(kept) << "the planted entry was changed or removed";
      }
    }
  }
  EXPECT_EQ(runs, static_cast<int>(slots.size() * 5 * operations.size()));
}

// The messages name what was refused, and the refused entry stays.
TEST_F(FilesRuleTest, RefusalsNameTheEntryAndLeaveIt) {
  Reset();
  PlantAt("profiles/Ann", Plant::LinkToFolder);
  SaveResult saved = world_->SaveProfile("Ann");
  EXPECT_FALSE(saved.ok);
  EXPECT_NE(saved.error.find("\"profiles/Ann\" is a symbolic link"), std::string::npos) << saved.error;
  EXPECT_TRUE(fs::is_symlink("profiles/Ann"));
  const DeleteResult deleted = world_->DeleteProfile("Ann");
  EXPECT_FALSE(deleted.removed);
  EXPECT_NE(deleted.message.find("\"profiles/Ann\" is a symbolic link"), std::string::npos) << deleted.message;

  Reset();
  PlantAt("profiles/Ann/player.txt", Plant::Pipe);
  EXPECT_EQ(world_->ProfileExists("Ann"), 1);
  saved = world_->SaveProfile("Ann");
  EXPECT_FALSE(saved.ok);
  EXPECT_NE(saved.error.find("\"profiles/Ann/player.txt\" is not a regular file"), std::string::npos) << saved.error;
  prompter_.boxes.clear();
  auto loaded = std::make_unique<GameWorld>();
  loaded->LoadProfile("Ann");
  EXPECT_EQ(loaded->quitRequested, 1);
  ASSERT_EQ(prompter_.boxes.size(), 1u);
  EXPECT_NE(prompter_.boxes[0].text.find("\"profiles/Ann/player.txt\" is not a regular file"), std::string::npos)
      << prompter_.boxes[0].text;

  // The settings save neither writes through a planted temporary file nor
  // puts it in place of the settings.
  Reset();
  const std::string before = ReadBytes(kSettingsFile);
  PlantAt("Tarnwick.ini.tmp", Plant::LinkToFile);
  std::string why;
  EXPECT_FALSE(SaveSettings(&why));
  EXPECT_NE(why.find("\"Tarnwick.ini.tmp\" is a symbolic link"), std::string::npos) << why;
  EXPECT_FALSE(fs::is_symlink(kSettingsFile));
  EXPECT_EQ(ReadBytes(kSettingsFile), before);

  // A leftover regular temporary file is no obstacle; a hard link to an
  // outside file is replaced, never written through.
  Reset();
  fs::create_hard_link(canary_ / "keep.txt", "Tarnwick.ini.tmp");
  EXPECT_TRUE(SaveSettings());
  fs::create_hard_link(canary_ / "Tarnwick.ini", "Tarnwick.log");
  tarnwick::logfile::Restart(tarnwick::logfile::kFileName);
  CLog().Write("\nA line.");
  tarnwick::logfile::Restart((root_ / "scratch.log").c_str());
  EXPECT_EQ(Take(canary_), canaryShot_);
}

// A profile that cannot be read is not a modified one: the load refuses it
// with a message naming what is in the way, reports it as not modified (so
// the game does not delete it), and leaves it exactly as it is; it still
// exists, so a new game of that name asks before saving over it. A profile
// whose numbers were changed is reported modified.
TEST_F(FilesRuleTest, UnreadableProfileIsRefusedAsUnreadableAndLeftAsItIs) {
  const std::string L = location_;
  struct Case {
    std::string what, slot;
    std::function<void(const fs::path&)> plant;
    std::string named;  // what the message must say
  };
  auto plant = [this](Plant p) { return [this, p](const fs::path& at) { PlantAt(at, p); }; };
  const std::vector<Case> cases = {
      {"a pipe for the player file", "profiles/Ann/player.txt", plant(Plant::Pipe), "is not a regular file"},
      {"a link for the location list", "profiles/Ann/locations.txt", plant(Plant::LinkToFile), "is a symbolic link"},
      {"a link for a location folder", "profiles/Ann/" + L, plant(Plant::LinkToFolder), "is a symbolic link"},
      {"a plain file for a location folder", "profiles/Ann/" + L,
       [](const fs::path& at) {
         fs::remove_all(at);
         WriteBytes(at, "not a folder\n");
       },
       "profiles/Ann/" + L},
      {"a folder for the player file", "profiles/Ann/player.txt",
       [](const fs::path& at) {
         fs::remove_all(at);
         fs::create_directory(at);
       },
       "is a folder where a file belongs"},
      {"no player file", "profiles/Ann/player.txt", [](const fs::path& at) { fs::remove(at); },
       "profiles/Ann/player.txt"},
      {"a marketplace file missing", "profiles/Ann/" + L + "/marketplace.txt",
       [](const fs::path& at) { fs::remove(at); }, "marketplace.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    c.plant(c.slot);
    const Snapshot before = Take("profiles");
    prompter_.boxes.clear();
    auto loaded = std::make_unique<GameWorld>();
    const LoadResult result = loaded->LoadProfile("Ann");
    EXPECT_EQ(loaded->quitRequested, 1);
    EXPECT_FALSE(result.modified);
    ASSERT_EQ(prompter_.boxes.size(), 1u);
    EXPECT_NE(prompter_.boxes[0].text.find("cannot be loaded"), std::string::npos) << prompter_.boxes[0].text;
    EXPECT_NE(prompter_.boxes[0].text.find(c.named), std::string::npos) << prompter_.boxes[0].text;
    EXPECT_EQ(Take("profiles"), before) << Differences(Take("profiles"), before);
    EXPECT_EQ(world_->ProfileExists("Ann"), 1);
  }

  // Not readable by the player (another owner's file): run as another user
  // when the test runs as root, who reads everything.
  Reset();
  fs::permissions("profiles/Ann/player.txt", fs::perms::owner_read | fs::perms::owner_write);
  const Snapshot before = Take("profiles");
  const int code = RunBounded(
      [&] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 10;
        prompter_.boxes.clear();
        auto loaded = std::make_unique<GameWorld>();
        const LoadResult result = loaded->LoadProfile("Ann");
        if (loaded->quitRequested != 1 || result.modified) return 11;
        if (prompter_.boxes.size() != 1 || prompter_.boxes[0].text.find("Permission denied") == std::string::npos)
          return 12;
        return world_->ProfileExists("Ann") == 1 ? 0 : 13;
      },
      20);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Take("profiles"), before);

  // Changed by hand: modified.
  Reset();
  std::string player = ReadBytes("profiles/Ann/player.txt");
  player.replace(player.find("1000"), 4, "9000");
  WriteBytes("profiles/Ann/player.txt", player);
  prompter_.boxes.clear();
  auto loaded = std::make_unique<GameWorld>();
  EXPECT_TRUE(loaded->LoadProfile("Ann").modified);
  EXPECT_EQ(loaded->quitRequested, 1);
}

// What stands in the way of a save is named as itself, not as a folder
// below it; a damaged settings file is logged with what was wrong.
TEST_F(FilesRuleTest, WhatIsInTheWayIsNamedAndDamageIsLogged) {
  const fs::path log = root_ / "checks.log";
  struct Case {
    std::string what;
    std::function<void()> run;
    std::string named, notNamed;  // in the save's error, or in the log
  };
  std::string said;
  auto save = [&] { said = world_->SaveProfile("Ann").error; };
  const std::vector<Case> cases = {
      {"a file at profiles",
       [&] {
         fs::remove_all("profiles");
         WriteBytes("profiles", "x");
         save();
       },
       "\"profiles\" is a file where a folder belongs", ".staging"},
      {"a link at profiles", [&] {
         PlantAt("profiles", Plant::LinkToFolder);
         save();
       }, "\"profiles\" is a symbolic link",
       ".staging"},
      {"a pipe at profiles/.staging", [&] {
         PlantAt("profiles/.staging", Plant::Pipe);
         save();
       },
       "\"profiles/.staging\" is not a regular file", ".staging/Ann"},
      {"a link at profiles/.staging", [&] {
         PlantAt("profiles/.staging", Plant::LinkToFolder);
         save();
       },
       "\"profiles/.staging\" is a symbolic link", ".staging/Ann"},
      {"a damaged settings file",
       [&] {
         WriteBytes(kSettingsFile, "// Tarnwick settings file\r\n// Do not manually edit!\r\n1\r\n0\r\nbroken\r\n");
         tarnwick::logfile::Restart(log.c_str());
         LoadSettings();
         tarnwick::logfile::Restart((root_ / "scratch.log").c_str());
         said = ReadBytes(log);
       },
       "Settings file \"Tarnwick.ini\" damaged: 2 of its 5 numbers could be read", "Settings not read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    said.clear();
    c.run();
    EXPECT_NE(said.find(c.named), std::string::npos) << said;
    EXPECT_EQ(said.find(c.notNamed), std::string::npos) << said;
  }
  EXPECT_EQ(Take(canary_), canaryShot_);
}

// The folders shipped with the game may be links made by the installed
// game's launcher; below them the rule holds.
TEST_F(FilesRuleTest, ShippedDataFolderMayBeALinkButNotWhatIsInIt) {
  Reset();
  fs::rename("data", root_ / "shipped");
  fs::create_directory_symlink(root_ / "shipped", "data");
  auto w = std::make_unique<GameWorld>();
  w->NewGame();
  EXPECT_EQ(w->quitRequested, 0);
  EXPECT_TRUE(prompter_.boxes.empty());

  fs::rename(root_ / "shipped/locations.txt", root_ / "shipped/locations.real");
  fs::create_symlink(root_ / "shipped/locations.real", root_ / "shipped/locations.txt");
  w->NewGame();
  EXPECT_EQ(w->quitRequested, 1);
  ASSERT_EQ(prompter_.boxes.size(), 1u);
  EXPECT_NE(prompter_.boxes[0].text.find("is a symbolic link"), std::string::npos) << prompter_.boxes[0].text;
}

// An opened folder works on its own entries only: a name that would lead
// elsewhere ("..", a path through other folders) is refused untouched.
TEST_F(FilesRuleTest, FolderOperationsStayInTheirFolder) {
  Reset();
  namespace fileio = tarnwick::fileio;
  fileio::Folder profiles, ann;
  ASSERT_TRUE(profiles.Open("profiles"));
  ASSERT_TRUE(ann.Open(profiles, "Ann"));
  const Snapshot before = Take(root_ / "game");
  for (const std::string name : {"..", "../pristine", "Ann/player.txt", ".", ""}) {
    SCOPED_TRACE(name);
    std::string why, text;
    fileio::Folder inner;
    EXPECT_FALSE(inner.Open(profiles, name, &why));
    EXPECT_NE(why.find("is not a plain path"), std::string::npos) << why;
    EXPECT_EQ(profiles.KindOf(name), fileio::Kind::Unreachable);
    EXPECT_EQ(profiles.ReadFile(name, text, 1 << 20), fileio::ReadStatus::Refused);
    EXPECT_FALSE(profiles.WriteFileAtomic(name, "x"));
    EXPECT_FALSE(profiles.MakeDir(name + "/new"));
    EXPECT_FALSE(profiles.RemoveFile(name));
    EXPECT_FALSE(profiles.RemoveTree(name));
    EXPECT_FALSE(ann.Rename("player.txt", profiles, name));
  }
  EXPECT_EQ(Take(root_ / "game"), before);
  EXPECT_EQ(Take(canary_), canaryShot_);
  // A linked folder is refused by name.
  PlantAt("profiles/Bob", Plant::LinkToFolder);
  std::string why;
  fileio::Folder bob;
  EXPECT_FALSE(bob.Open(profiles, "Bob", &why));
  EXPECT_NE(why.find("\"profiles/Bob\" is a symbolic link"), std::string::npos) << why;
}

}  // namespace

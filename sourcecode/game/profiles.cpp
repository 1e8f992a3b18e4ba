// Saved games. A save is put together in profiles/.staging/<nickname>/ and
// then swapped in by renames, so a crash, a kill or a full disk at any moment
// leaves either the old profile or the new one, never a mix:
//
//   1. write every file into  .staging/K/tmp  (each to a temporary name,
//      flushed, renamed);
//   2. rename  profiles/K      -> .staging/K/old   (if there is an old one);
//   3. rename  .staging/K/tmp  -> profiles/K       (the save is committed);
//   4. move what the old profile held beyond the new files (stray files, old
//      location folders) into the new one, and remove .staging/K.
//
// Every operation that touches a profile first repairs a save that was cut
// short (FinishSwap): before step 3 the old profile is put back, after it the
// leftovers are moved. So the load list and the count always see whole
// profiles, and a save that reported failure never shows up later.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fileio.h"
#include "log.h"
#include "services.h"
#include "textutil.h"
#include "worldfiles.h"

static CLog g_log;

using tarnwick::Format;
namespace fileio = tarnwick::fileio;

namespace {

std::string LivePath(const std::string& k) { return std::string(kProfilesFolder) + "/" + k; }
std::string StagePath(const std::string& k) { return std::string(kStagingFolder) + "/" + k; }

// Moves what the old profile `from` holds beyond the new one `to` (stray
// files, folders of locations no longer listed) into it and removes what the
// new save replaced, folder by folder. True when `from` is gone; otherwise it
// stays, with what is left, for the next try.
bool MergeLeftovers(const std::string& from, const std::string& to) {
  std::vector<std::string> names;
  std::vector<bool> folders;
  if (!fileio::ListEntries(from, names, &folders)) return false;
  bool ok = true;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string source = from + "/" + names[i], target = to + "/" + names[i];
    if (!fileio::Exists(target))
      ok = fileio::Rename(source, target) && ok;
    else if (folders[i] && fileio::IsDirectory(target))
      ok = MergeLeftovers(source, target) && ok;
    else
      ok = (folders[i] ? fileio::RemoveTree(source) : fileio::RemoveFile(source)) && ok;
  }
  return ok && fileio::RemoveDir(from);
}

// Brings profile K to a whole state after a save that was cut short. The
// save's commit point is the rename of the new profile into place: before
// it, the old profile is put back and the new one dropped; after it, only
// the old one's leftovers remain to be moved.
void FinishSwap(const std::string& k) {
  const std::string stage = StagePath(k);
  if (!fileio::IsDirectory(stage)) return;
  const std::string live = LivePath(k), old = stage + "/old";

  // Everything but the old profile is unfinished work.
  std::vector<std::string> entries;
  fileio::ListEntries(stage, entries);
  for (const std::string& entry : entries)
    if (entry != "old") fileio::RemoveTree(stage + "/" + entry);
  if (fileio::IsDirectory(old)) {
    if (fileio::IsDirectory(live))
      MergeLeftovers(old, live);
    else
      fileio::Rename(old, live);
    fileio::SyncDir(kProfilesFolder);
  }
  fileio::RemoveDir(stage);
}

void FinishAllSwaps() {
  std::vector<std::string> staged;
  if (!fileio::ListSubfolders(kStagingFolder, staged)) return;
  for (const std::string& k : staged)
    if (tarnwick::IsPlainFolderName(k)) FinishSwap(k);
  fileio::RemoveDir(kStagingFolder);
}

bool Write(const std::string& path, const std::string& data, std::string& error) {
  if (fileio::WriteFileAtomic(path, data)) return true;
  error = Format("\"%s\" could not be written (is the disk full or write-protected?)", path.c_str());
  return false;
}

bool MakeDir(const std::string& path, std::string& error) {
  if (fileio::MakeDir(path)) return true;
  error = Format("the folder \"%s\" could not be created", path.c_str());
  return false;
}

// Writes the whole profile into folder `dir`.
bool WriteProfileFolder(const GameWorld& w, const std::string& dir, int gameTime, std::string& error) {
  if (!MakeDir(dir, error)) return false;
  if (!Write(dir + "/locations.txt", FormatLocationList(w), error)) return false;
  g_log.Write("\n -marketplace list saved.");
  for (int i = 0; i < w.locationCount; ++i) {
    const Location& loc = w.locations[i];
    g_log.Write("\n -saving marketplace info [%s]", loc.name);
    const std::string base = dir + "/" + loc.name;
    if (!MakeDir(base, error)) return false;
    if (!Write(base + "/marketplace.txt", FormatMarketplace(loc), error)) return false;
    if (!Write(base + "/details.txt", FormatDetails(loc), error)) return false;
    fileio::SyncDir(base);
  }
  const int checksum = ProfileChecksum(w);
  g_log.Write("\n -saving player info");
  if (!Write(dir + "/player.txt", FormatPlayer(w, gameTime, checksum), error)) return false;
  fileio::SyncDir(dir);
  return true;
}

}  // namespace

std::vector<std::string> ListProfiles() {
  FinishAllSwaps();
  std::vector<std::string> folders, profiles;
  fileio::ListSubfolders(kProfilesFolder, folders);
  for (std::string& name : folders)
    if (tarnwick::IsPlainFolderName(name)) profiles.push_back(std::move(name));
  return profiles;
}

SaveResult GameWorld::SaveProfile(const char* name) {
  const int t = GameTime();
  const std::string k = name;
  const std::string live = LivePath(k);
  g_log.Write("\n==Saving game...[%s]", name);
  g_log.Write("\n -creating folder : %s", live.c_str());

  SaveResult result;
  auto fail = [&](std::string why) {
    g_log.Write("\n==Saving game failed: %s", why.c_str());
    result.ok = false;
    result.error = std::move(why);
    return result;
  };
  if (!tarnwick::IsPlainFolderName(k)) return fail(Format("\"%s\" is not a usable profile name", name));
  for (int i = 0; i < locationCount; ++i)
    if (!tarnwick::IsPlainFolderName(locations[i].name, kNameSize - 1))
      return fail(Format("the location name \"%s\" is not a plain folder name", locations[i].name));

  std::string error;
  FinishSwap(k);
  const std::string stage = StagePath(k);
  if (!MakeDir(kProfilesFolder, error) || !MakeDir(kStagingFolder, error) || !MakeDir(stage, error))
    return fail(error);
  const std::string tmp = stage + "/tmp", old = stage + "/old";
  if (fileio::Exists(tmp) && !fileio::RemoveTree(tmp)) return fail(Format("\"%s\" could not be cleared", tmp.c_str()));
  if (!WriteProfileFolder(*this, tmp, t, error)) {
    fileio::RemoveTree(tmp);
    fileio::RemoveDir(stage);
    return fail(error);
  }
  fileio::SyncDir(stage);
  // The new profile is complete; renaming it into place commits the save.
  // If the swap fails, the old profile is put back (or the next FinishSwap
  // puts it back).
  const bool hadOld = fileio::IsDirectory(live);
  const bool movedOld = hadOld && fileio::Rename(live, old);
  if ((hadOld && !movedOld) || !fileio::Rename(tmp, live)) {
    if (movedOld) fileio::Rename(old, live);
    FinishSwap(k);
    fileio::SyncDir(kProfilesFolder);
    return fail("the new profile could not be put in place");
  }
  fileio::SyncDir(kProfilesFolder);
  if (hadOld) MergeLeftovers(old, live);
  fileio::RemoveDir(stage);
  fileio::RemoveDir(kStagingFolder);
  g_log.Write("\n==Game saved!");
  return result;
}

void GameWorld::LoadProfile(const char* name) {
  locationCount = 0;
  inventoryCount = 0;
  unitsCarried = 0;
  tarnwick::CopyText(nickname, name);
  g_log.Write("\n[LOAD GAME]");
  g_log.Write("\nLoading locations : ");

  const std::string k = name;
  std::string error;
  bool ok = tarnwick::IsPlainFolderName(k);
  if (!ok) error = Format("\"%s\" is not a usable profile name", name);
  if (ok) {
    FinishSwap(k);
    ok = ReadWorldFolder(LivePath(k), *this, error, &g_log);
  }
  int gameTime = 0, stored = 0;
  if (ok) {
    const std::string path = LivePath(k) + "/player.txt";
    std::string text;
    if (fileio::ReadFile(path, text, 1 << 20) != fileio::ReadStatus::Ok) {
      error = Format("\"%s\": the file is missing or cannot be read", path.c_str());
      ok = false;
    } else if (!ParsePlayer(text, *this, gameTime, stored, error)) {
      error = Format("\"%s\": %s", path.c_str(), error.c_str());
      ok = false;
    }
    gameTimeBase = gameTime;
  }
  if (ok && ProfileChecksum(*this) != stored) {
    error = "the checksum does not match";
    ok = false;
  }
  if (!ok) {
    g_log.Write("\nProfile refused: %s", error.c_str());
    CurrentServices().prompter->Inform(kModifiedMessage);
    quitRequested = 1;
  }
  startClock = CurrentServices().clock->NowMs();
  loadCount = tarnwick::SatAdd(loadCount, 1);
  ++originSerial;
}

void GameWorld::DeleteProfile(const char* name) {
  const std::string k = name;
  if (!tarnwick::IsPlainFolderName(k)) return;
  FinishSwap(k);
  const std::string live = LivePath(k);

  auto list = std::make_unique<GameWorld>();  // only the names are read; too big for the stack
  std::string text, error;
  if (fileio::ReadFile(live + "/locations.txt", text, 1 << 20) == fileio::ReadStatus::Ok)
    ParseLocationList(text, *list, error, nullptr);  // the names read before any fault are used
  for (int i = 0; i < list->locationCount; ++i) {
    const char* location = list->locations[i].name;
    g_log.Write("\nDeleting : [%s]", location);
    const std::string base = live + "/" + location;
    fileio::RemoveFile(base + "/details.txt");
    fileio::RemoveFile(base + "/marketplace.txt");
    fileio::RemoveDir(base);
  }
  fileio::RemoveFile(live + "/locations.txt");
  fileio::RemoveFile(live + "/player.txt");
  fileio::RemoveDir(live);
}

int GameWorld::ProfileExists(const char* name) {
  g_log.Write("\nChecking profile : %s", name);
  const std::string k = name;
  if (!tarnwick::IsPlainFolderName(k)) return 0;
  FinishSwap(k);
  if (!fileio::CanOpenForReading(LivePath(k) + "/player.txt")) return 0;
  g_log.Write("\nAttempting to create a profile that already exists.");
  return 1;
}

int GameWorld::CountProfiles() { return static_cast<int>(ListProfiles().size()); }

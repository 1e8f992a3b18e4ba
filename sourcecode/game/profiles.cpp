// Saved games. A save is put together in profiles/.staging/<nickname>/ and
// then swapped in by renames, so a crash, a kill or a full disk at any moment
// leaves either the old profile or the new one, never a mix:
//
//   1. write every file into  .staging/K/tmp  (under its own name: nothing
//      looks into the staging folder, and the folder counts only once it
//      is renamed into place);
//   2. rename  profiles/K      -> .staging/K/old   (if there is an old one);
//   3. rename  .staging/K/tmp  -> profiles/K       (the save is committed);
//   4. move what the old profile held beyond the new files (stray files, old
//      location folders) into the new one, and remove .staging/K. The game
//      leaves this step to a second thread (SetSaveCleanupInBackground):
//      freeing the old files is most of a save's time on some disks.
//
// Every operation that touches a profile first repairs a save that was cut
// short (FinishSwap): before step 3 the old profile is put back, after it the
// leftovers are moved. So the load list and the count always see whole
// profiles, and a save that reported failure never shows up later.
//
// Every profile operation holds the lock of the profiles folder (ProfilesLock)
// from its repair to its end, a save until its last step is done, so a second
// program on the same game folder never repairs a save that is still in
// progress, nor saves into one being repaired. One lock for the folder, not
// one a profile: the list repairs every profile it finds, and a save takes
// milliseconds.
#include <algorithm>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "fileio.h"
#include "journal.h"
#include "journalfiles.h"
#include "log.h"
#include "record.h"
#include "services.h"
#include "textutil.h"
#include "worldfiles.h"
#include "translate.h"

using tarnwick::Tr;
using tarnwick::TrFormat;

static CLog g_log;

using tarnwick::Format;
namespace fileio = tarnwick::fileio;

namespace {

std::string LivePath(const std::string& k) { return std::string(kProfilesFolder) + "/" + k; }
std::string StagePath(const std::string& k) { return std::string(kStagingFolder) + "/" + k; }

// Removes one entry of the game's own staging area: regular files and real
// folders only (links, pipes and devices are refused and left).
bool RemoveEntry(const std::string& path, fileio::Kind kind, std::string* why) {
  switch (kind) {
    case fileio::Kind::Folder:
      return fileio::RemoveTree(path, why);
    case fileio::Kind::File:
      return fileio::RemoveFile(path, why);
    case fileio::Kind::Missing:
      return true;
    default:
      if (why) *why = fileio::Refusal(path, kind);
      return false;
  }
}

// Moves what the old profile (folder `fromName` in `fromParent`) holds
// beyond the new one `to` (stray files, folders of locations no longer
// listed) into it and removes what the new save replaced, folder by folder.
// True when the old profile is gone; otherwise it stays, with what is left,
// and `why` names the last thing that stayed.
bool MergeLeftovers(const fileio::Folder& fromParent, const std::string& fromName, const fileio::Folder& to,
                    std::string* why) {
  bool ok = true;
  {
    fileio::Folder from;
    std::vector<fileio::Entry> entries;
    if (!from.Open(fromParent, fromName, why) || !from.List(entries, why)) return false;
    for (const fileio::Entry& e : entries) {
      const fileio::Kind there = to.KindOf(e.name);
      if (there == fileio::Kind::Missing) {
        ok = from.Rename(e.name, to, e.name, why) && ok;
      } else if (e.kind == fileio::Kind::Folder && there == fileio::Kind::Folder) {
        fileio::Folder inner;
        ok = inner.Open(to, e.name, why) && MergeLeftovers(from, e.name, inner, why) && ok;
      } else {
        ok = from.RemoveListed(e, why) && ok;
      }
    }
  }
  return ok && fromParent.RemoveDir(fromName, why);
}

// The same for the old profile at `from` (path .../old) and the new one at `to`.
bool MergeLeftovers(const std::string& from, const std::string& to, std::string* why) {
  const std::size_t slash = from.find_last_of('/');
  fileio::Folder parent, target;
  return parent.Open(from.substr(0, slash), why) && target.Open(to, why) &&
         MergeLeftovers(parent, from.substr(slash + 1), target, why);
}

// Moves an entry of the staging folder of K that cannot be cleared out of
// the way, to a name no nickname can have (it starts with a dot), so it no
// longer stands in the way of the next save. True when it was moved; `where`
// is then its new path.
bool Park(const std::string& path, const std::string& k, std::string& where, std::string* why) {
  for (int n = 1; n <= 20; ++n) {
    where = std::string(kStagingFolder) + "/.left-" + k + (n == 1 ? std::string() : "-" + std::to_string(n));
    if (fileio::KindOf(where) != fileio::Kind::Missing) continue;
    return fileio::Rename(path, where, why);
  }
  if (why) *why = Format("\"%s\" could not be moved aside: too many earlier leftovers", path.c_str());
  return false;
}

// Brings profile K to a whole state after a save that was cut short. The
// save's commit point is the rename of the new profile into place: before
// it, the old profile is put back and the new one dropped; after it, only
// the old one's leftovers remain to be moved. What cannot be cleared (a
// read-only folder, a link or a pipe someone left there) is moved aside and
// logged, so it never blocks a later save. False, with `why`, when the
// profile could not be brought to a whole state or the staging folder of K
// is still there.
bool FinishSwap(const std::string& k, std::string* why = nullptr) {
  const std::string stage = StagePath(k);
  const fileio::Kind stageKind = fileio::KindOf(stage);
  if (stageKind == fileio::Kind::Missing) return true;
  std::string reason;
  if (stageKind != fileio::Kind::Folder) {
    reason = fileio::Refusal(stage, stageKind, true);
    g_log.Write("\nUnfinished save not repaired: %s", reason.c_str());
    if (why) *why = reason;
    return false;
  }
  const std::string live = LivePath(k), old = stage + "/old";
  std::vector<fileio::Entry> entries;
  if (!fileio::List(stage, entries, &reason)) {
    if (why) *why = reason;
    return false;
  }
  bool ok = true;
  auto park = [&](const std::string& path, const std::string& cause) {
    std::string where, parkWhy;
    if (Park(path, k, where, &parkWhy)) {
      g_log.Write("\nLeft aside: %s (moved to \"%s\")", cause.c_str(), where.c_str());
    } else {
      g_log.Write("\nUnfinished save not repaired: %s; %s", cause.c_str(), parkWhy.c_str());
      reason = cause + "; " + parkWhy;
      ok = false;
    }
  };
  // Everything but the old profile is unfinished work.
  bool oldThere = false;
  for (const fileio::Entry& e : entries) {
    if (e.name == "old" && e.kind == fileio::Kind::Folder) {
      oldThere = true;
      continue;
    }
    const std::string path = stage + "/" + e.name;
    std::string cause;
    if (!RemoveEntry(path, e.kind, &cause)) park(path, cause);
  }
  if (oldThere) {
    const fileio::Kind liveKind = fileio::KindOf(live);
    std::string cause;
    if (liveKind == fileio::Kind::Missing) {
      // Before the commit: the old profile goes back. It must not be moved
      // anywhere else, so a failure here stays a failure.
      if (!fileio::Rename(old, live, &cause)) {
        reason = "the old profile could not be put back: " + cause;
        ok = false;
      }
    } else if (liveKind == fileio::Kind::Folder) {
      if (!MergeLeftovers(old, live, &cause)) park(old, cause);
    } else {
      reason = fileio::Refusal(live, liveKind, true);
      ok = false;
    }
    std::string syncWhy;
    if (!fileio::SyncDir(kProfilesFolder, &syncWhy) && ok) {
      reason = "the profiles folder could not be flushed to the disk: " + syncWhy;
      ok = false;
    }
  }
  if (ok && !fileio::RemoveDir(stage, &reason)) ok = false;
  if (!ok) {
    g_log.Write("\nUnfinished save not repaired: %s", reason.c_str());
    if (why) *why = reason;
  }
  return ok;
}

// How long a profile operation waits for another program's to end.
constexpr int kProfilesLockWaitMs = 10000;

// The lock of the profiles folder, for one operation. When the folder is not
// there, there is nothing to protect (nothing to repair, nothing saved) and
// nothing is locked: the operation finds no profile.
class ProfilesLock {
 public:
  enum class State { Locked, NoFolder, Failed };
  State Take(std::string& error) {
    const fileio::Kind kind = fileio::KindOf(kProfilesFolder);
    if (kind == fileio::Kind::Missing) return State::NoFolder;
    if (kind != fileio::Kind::Folder) {
      error = fileio::Refusal(kProfilesFolder, kind, true);
      return State::Failed;
    }
    std::string why;
    switch (lock_.Take(kProfilesFolder, kProfilesLockWaitMs, &why)) {
      case fileio::FolderLock::Result::Held:
        return State::Locked;
      case fileio::FolderLock::Result::Busy:
        error = Format("another program kept the profiles busy for %d seconds; nothing was changed",
                       kProfilesLockWaitMs / 1000);
        break;
      case fileio::FolderLock::Result::Failed:
        error = why;
        break;
    }
    g_log.Write("\nProfiles not locked: %s", error.c_str());
    return State::Failed;
  }

 private:
  fileio::FolderLock lock_;
};

// Step 4 of a save, when it runs on the second thread; what it has to say
// for the log waits until the next profile operation.
bool g_cleanupInBackground = false;
std::future<std::string> g_cleanup;

void FinishAllSwaps() {
  std::vector<std::string> staged;
  if (!fileio::ListSubfolders(kStagingFolder, staged)) return;
  for (const std::string& k : staged)
    if (tarnwick::IsPlainFolderName(k)) FinishSwap(k);
  fileio::RemoveDir(kStagingFolder);
}

// The save's steps on a folder opened once; `error` says what failed.
bool Write(const fileio::Folder& dir, const std::string& name, const std::string& data, std::string& error) {
  std::string why;
  if (dir.WriteNewFile(name, data, &why)) return true;
  error = Format("\"%s\" could not be written (%s)", dir.PathOf(name).c_str(), why.c_str());
  return false;
}

bool MakeDir(const std::string& path, std::string& error) {
  std::string why;
  if (fileio::MakeDir(path, &why)) return true;
  error = Format("the folder \"%s\" could not be created (%s)", path.c_str(), why.c_str());
  return false;
}

// Makes folder `name` in `parent` and opens it as `dir`.
bool MakeDir(const fileio::Folder& parent, const std::string& name, fileio::Folder& dir, std::string& error) {
  std::string why;
  if (!parent.MakeDir(name, &why)) {
    error = Format("the folder \"%s\" could not be created (%s)", parent.PathOf(name).c_str(), why.c_str());
    return false;
  }
  if (dir.Open(parent, name, &why)) return true;
  error = Format("the folder \"%s\" could not be opened (%s)", parent.PathOf(name).c_str(), why.c_str());
  return false;
}

bool SyncDir(const fileio::Folder& dir, std::string& error) {
  std::string why;
  if (dir.Sync(&why)) return true;
  error = Format("the folder \"%s\" could not be flushed to the disk (%s)", dir.Path().c_str(), why.c_str());
  return false;
}

// Writes the whole profile into the new folder `name` of `parent` (files
// written there need no temporary names: the folder is swapped in whole by
// the save). One more file in a profile is one more Write line here (and its
// name in kProfileFiles).
bool WriteProfileFolder(const GameWorld& w, const fileio::Folder& parent, const std::string& name, int gameTime,
                        std::string& error) {
  fileio::Folder dir;
  if (!MakeDir(parent, name, dir, error)) return false;
  if (!Write(dir, "locations.txt", FormatLocationList(w), error)) return false;
  g_log.Write("\n -marketplace list saved.");
  for (int i = 0; i < w.locationCount; ++i) {
    const Location& loc = w.locations[i];
    g_log.Write("\n -saving marketplace info [%s]", loc.name);
    fileio::Folder base;
    if (!MakeDir(dir, loc.name, base, error)) return false;
    if (!Write(base, "marketplace.txt", FormatMarketplace(loc), error)) return false;
    if (!Write(base, "details.txt", FormatDetails(loc), error)) return false;
    if (!SyncDir(base, error)) return false;
  }
  // The trade journal; without one attached, the files of the old profile
  // are kept (they are moved over with its other leftovers).
  if (w.journal && (!Write(dir, kLedgerFile, w.journal->ledger.FormatCsv(), error) ||
                    !Write(dir, kPricesFile, w.journal->prices.FormatCsv(), error)))
    return false;
  // The game record; a game without one gets an empty file, so that no
  // older record stays with a game it does not belong to.
  if (!Write(dir, kRecordFile, w.record ? w.record->Close(w, gameTime) : std::string(), error)) return false;
  const int checksum = ProfileChecksum(w);
  g_log.Write("\n -saving player info");
  if (!Write(dir, "player.txt", FormatPlayer(w, gameTime, checksum), error)) return false;
  return SyncDir(dir, error);
}

// The files a profile folder holds beside its location folders, in the order
// Delete removes them (the trade journal and the game record last).
constexpr const char* kProfileFiles[] = {"locations.txt", "player.txt", kLedgerFile, kPricesFile, kRecordFile};

// The names a save replaces in an existing profile folder must hold what
// the game writes there (or nothing): a link, a pipe or a device there is
// refused before anything is touched.
bool CheckProfileShape(const GameWorld& w, const std::string& live, std::string& error) {
  const fileio::Kind liveKind = fileio::KindOf(live);
  if (liveKind == fileio::Kind::Missing) return true;
  if (liveKind != fileio::Kind::Folder) {
    error = fileio::Refusal(live, liveKind, true);
    return false;
  }
  fileio::Folder liveDir;
  if (!liveDir.Open(live, &error)) return false;
  auto fileSlot = [&](const fileio::Folder& dir, const char* name) {
    const fileio::Kind kind = dir.KindOf(name);
    if (kind == fileio::Kind::Missing || kind == fileio::Kind::File) return true;
    error = fileio::Refusal(dir.PathOf(name), kind);
    return false;
  };
  for (const char* name : kProfileFiles)
    if (!fileSlot(liveDir, name)) return false;
  for (int i = 0; i < w.locationCount; ++i) {
    const char* location = w.locations[i].name;
    const fileio::Kind kind = liveDir.KindOf(location);
    if (kind == fileio::Kind::Missing) continue;
    if (kind != fileio::Kind::Folder) {
      error = fileio::Refusal(liveDir.PathOf(location), kind, true);
      return false;
    }
    fileio::Folder base;
    if (!base.Open(liveDir, location, &error)) return false;
    if (!fileSlot(base, "marketplace.txt") || !fileSlot(base, "details.txt")) return false;
  }
  return true;
}

constexpr std::size_t kMaxListed = 12;

// What is still in the profile folder after a delete, in the order the
// system lists it: entries the game does not write, and files of the game
// that could not be removed (paths relative to the profile folder).
void ListRemaining(const std::string& folder, const std::string& prefix, int depth,
                   const std::vector<std::string>& known, std::vector<std::string>& unknown,
                   std::vector<std::string>& stuck) {
  std::vector<fileio::Entry> entries;
  if (!fileio::List(folder, entries)) return;
  for (const fileio::Entry& e : entries) {
    const std::string rel = prefix + e.name;
    const bool isKnown = std::find(known.begin(), known.end(), rel) != known.end();
    if (e.kind == fileio::Kind::Folder && isKnown && depth == 0) {
      ListRemaining(folder + "/" + e.name, rel + "/", depth + 1, known, unknown, stuck);
      continue;
    }
    (isKnown ? stuck : unknown).push_back(e.kind == fileio::Kind::Folder ? rel + "/" : rel);
  }
}

std::string Lines(const std::vector<std::string>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size() && i < kMaxListed; ++i) out += (i ? "\n  " : "  ") + names[i];
  if (names.size() > kMaxListed) out += Format("\n  (and %zu more)", names.size() - kMaxListed);
  return out;
}

}  // namespace

void SetSaveCleanupInBackground(bool background) {
  WaitForSaveCleanup();
  g_cleanupInBackground = background;
}

void WaitForSaveCleanup() {
  if (!g_cleanup.valid()) return;
  const std::string said = g_cleanup.get();
  if (!said.empty()) g_log.Write("%s", said.c_str());
}

std::vector<std::string> ListProfiles() {
  WaitForSaveCleanup();
  ProfilesLock lock;
  std::string error;
  // Without the lock the list is read as it stands: saves cut short are
  // left for an operation that holds it.
  if (lock.Take(error) == ProfilesLock::State::Locked) FinishAllSwaps();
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
  WaitForSaveCleanup();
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
  // The profiles folder is made first, so that its lock covers the repair.
  const fileio::Kind profilesKind = fileio::KindOf(kProfilesFolder);
  if (profilesKind != fileio::Kind::Missing && profilesKind != fileio::Kind::Folder)
    return fail(fileio::Refusal(kProfilesFolder, profilesKind, true));
  if (!MakeDir(kProfilesFolder, error)) return fail(error);
  ProfilesLock lock;
  if (lock.Take(error) != ProfilesLock::State::Locked) return fail(error);
  const fileio::Kind stagingKind = fileio::KindOf(kStagingFolder);
  if (stagingKind != fileio::Kind::Missing && stagingKind != fileio::Kind::Folder)
    return fail(fileio::Refusal(kStagingFolder, stagingKind, true));
  if (!FinishSwap(k, &error)) return fail("an earlier save of this profile could not be finished: " + error);
  if (!CheckProfileShape(*this, live, error)) return fail(error);
  // The folders of the save, each opened once; the steps work on names in
  // them.
  const std::string stagingName = std::string(kStagingFolder).substr(std::strlen(kProfilesFolder) + 1);
  fileio::Folder profiles, staging, stage;
  std::string why;
  if (!profiles.Open(kProfilesFolder, &why))
    return fail(Format("the folder \"%s\" could not be opened (%s)", kProfilesFolder, why.c_str()));
  if (!MakeDir(profiles, stagingName, staging, error) || !MakeDir(staging, k, stage, error)) return fail(error);
  if (!WriteProfileFolder(*this, stage, "tmp", t, error) || !SyncDir(stage, error)) {
    stage.RemoveTree("tmp");
    staging.RemoveDir(k);
    profiles.RemoveDir(stagingName);
    return fail(error);
  }
  // The new profile is complete; renaming it into place commits the save.
  // If the swap fails, the old profile is put back (or the next FinishSwap
  // puts it back).
  const bool hadOld = profiles.KindOf(k) == fileio::Kind::Folder;
  const bool movedOld = hadOld && profiles.Rename(k, stage, "old", &why);
  if ((hadOld && !movedOld) || !stage.Rename("tmp", profiles, k, &why)) {
    if (movedOld) stage.Rename("old", profiles, k);
    FinishSwap(k);
    profiles.Sync();
    return fail("the new profile could not be put in place (" + why + ")");
  }
  // The renames count only once they are on the disk. If the disk cannot
  // say so, the swap is undone, as after a failed write.
  if (!SyncDir(profiles, error)) {
    const bool undone = profiles.Rename(k, stage, "tmp");
    if (undone && hadOld) stage.Rename("old", profiles, k);
    FinishSwap(k);
    profiles.Sync();
    if (!undone) {
      result.committed = true;
      error += "; the new profile is in place, but the disk may not keep it";
    }
    return fail(error);
  }
  // The folders are handed over to the work, so it needs no names that
  // could change meanwhile; the lock goes with them and is let go when the
  // work is done.
  auto finish = [profiles = std::move(profiles), staging = std::move(staging), stage = std::move(stage), k,
                 stagingName, hadOld, lock = std::move(lock)]() mutable -> std::string {
    std::string said, cause;
    if (hadOld) {
      fileio::Folder saved;
      if (!saved.Open(profiles, k, &cause) || !MergeLeftovers(stage, "old", saved, &cause))
        said = Format("\n -leftovers of the old profile stay for the next save: %s", cause.c_str());
    }
    staging.RemoveDir(k);
    profiles.RemoveDir(stagingName);
    lock = ProfilesLock();
    return said;
  };
  // Without the second thread the work is deferred and done by the wait
  // right away, so both ways log what it said in one place.
  g_cleanup = std::async(g_cleanupInBackground ? std::launch::async : std::launch::deferred, std::move(finish));
  if (!g_cleanupInBackground) WaitForSaveCleanup();
  g_log.Write("\n==Game saved!");
  return result;
}

namespace {

// Why the load of K failed, for the player. A file that could not be read
// at all (missing, not readable, a link, a pipe or a device in its place)
// sets `unreadable`: nothing of it was read, so nothing proves the profile
// was modified, and the message names what is in the way.
std::string ReadPlayerFile(const std::string& path, std::string& text, bool& unreadable) {
  std::string why;
  switch (fileio::ReadFile(path, text, 1 << 20, &why)) {
    case fileio::ReadStatus::Ok:
      return {};
    case fileio::ReadStatus::TooLarge:
      return why;
    default:
      unreadable = true;
      return why.empty() ? Format("\"%s\": the file is missing or cannot be read", path.c_str()) : why;
  }
}

}  // namespace

LoadResult GameWorld::LoadProfile(const char* name) {
  LoadResult result;
  locationCount = 0;
  inventoryCount = 0;
  unitsCarried = 0;
  tarnwick::CopyText(nickname, name);
  g_log.Write("\n[LOAD GAME]");
  g_log.Write("\nLoading locations : ");

  const std::string k = name;
  std::string error;
  bool unreadable = true;  // until its files were read
  bool ok = tarnwick::IsPlainFolderName(k);
  if (!ok) error = Format("\"%s\" is not a usable profile name", name);
  ProfilesLock lock;
  if (ok) {
    WaitForSaveCleanup();
    switch (lock.Take(error)) {
      case ProfilesLock::State::Locked:
        FinishSwap(k);
        break;
      case ProfilesLock::State::NoFolder:
        error = Format("\"%s\": the folder is missing", LivePath(k).c_str());
        ok = false;
        break;
      case ProfilesLock::State::Failed:
        ok = false;
        break;
    }
  }
  if (ok) {
    unreadable = false;
    ok = ReadWorldFolder(LivePath(k), *this, error, &g_log, &unreadable);
  }
  int gameTime = 0, stored = 0;
  if (ok) {
    const std::string path = LivePath(k) + "/player.txt";
    std::string text;
    error = ReadPlayerFile(path, text, unreadable);
    if (!error.empty()) {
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
  if (journal) {
    journal->Clear();
    // A damaged journal costs only what of it could not be read; the
    // profile loads all the same and its files stay until the next save.
    if (ok) result.journalProblem = ReadJournalFiles(LivePath(k), *journal);
    if (!result.journalProblem.empty())
      g_log.Write("\nTrade journal not read completely: %s", result.journalProblem.c_str());
  }
  // A load goes on with the loaded profile's record.
  if (record) ok ? TakeUpRecord(*record, LivePath(k)) : record->Stop("the profile was refused");
  if (!ok) {
    g_log.Write("\nProfile refused: %s", error.c_str());
    // Set before the box, so nothing that runs while it is open (the end on
    // a signal) takes the half-read world for a game in play.
    quitRequested = 1;
    result.modified = !unreadable;
    if (unreadable)
      CurrentServices().prompter->Inform(
          Format(TrFormat("Formats", "The profile \"%s\" cannot be loaded:\n%s.\n\nThe game will now quit"), name, error.c_str()));
    else
      CurrentServices().prompter->Inform(Tr("Rules", kModifiedMessage));
  }
  startClock = CurrentServices().clock->NowMs();
  loadCount = tarnwick::SatAdd(loadCount, 1);
  ++originSerial;
  return result;
}

DeleteResult GameWorld::DeleteProfile(const char* name) {
  DeleteResult result;
  const std::string k = name;
  if (!tarnwick::IsPlainFolderName(k)) return result;
  WaitForSaveCleanup();
  ProfilesLock lock;
  std::string lockError;
  switch (lock.Take(lockError)) {
    case ProfilesLock::State::Locked:
      break;
    case ProfilesLock::State::NoFolder:
      return result;
    case ProfilesLock::State::Failed:
      result.removed = false;
      result.message = Format(TrFormat("Formats", "The profile \"%s\" was not deleted:\n%s."), name, lockError.c_str());
      return result;
  }
  FinishSwap(k);
  const std::string live = LivePath(k);
  const fileio::Kind liveKind = fileio::KindOf(live);
  if (liveKind == fileio::Kind::Missing) return result;

  auto list = std::make_unique<GameWorld>();  // only the names are read; too big for the stack
  std::string text, error;
  if (fileio::ReadFile(live + "/locations.txt", text, 1 << 20) == fileio::ReadStatus::Ok)
    ParseLocationList(text, *list, error, nullptr);  // the names read before any fault are used
  // The first removal of a file of the game that failed (a missing file is
  // no failure).
  std::string failure;
  auto remove = [&](const std::string& path, bool folder) {
    std::string why;
    const bool ok = folder ? fileio::RemoveDir(path, &why) : fileio::RemoveFile(path, &why);
    if (!ok && failure.empty() && fileio::KindOf(path) != fileio::Kind::Missing) failure = why;
  };
  std::vector<std::string> known(std::begin(kProfileFiles), std::end(kProfileFiles));
  for (int i = 0; i < list->locationCount; ++i) {
    const char* location = list->locations[i].name;
    g_log.Write("\nDeleting : [%s]", location);
    const std::string base = live + "/" + location;
    remove(base + "/details.txt", false);
    remove(base + "/marketplace.txt", false);
    remove(base, true);
    known.push_back(location);
    known.push_back(std::string(location) + "/details.txt");
    known.push_back(std::string(location) + "/marketplace.txt");
  }
  for (const char* file : kProfileFiles) remove(live + "/" + file, false);
  std::string why;
  if (fileio::RemoveDir(live, &why)) return result;

  // The folder is still there: say so, and what kept it.
  result.removed = false;
  if (liveKind != fileio::Kind::Folder) {
    result.message = Format(TrFormat("Formats", "The profile \"%s\" was not deleted:\n%s."), name, why.c_str());
  } else {
    std::vector<std::string> unknown, stuck;
    ListRemaining(live, "", 0, known, unknown, stuck);
    result.message = Format(TrFormat("Formats", "The profile \"%s\" was not deleted completely:\nthe folder \"%s\" is still there."), name,
                            live.c_str());
    if (!unknown.empty())
      result.message += std::string("\n\n") + Tr("Rules", "The game did not know these files and left them in place:") + "\n" + Lines(unknown);
    if (!stuck.empty())
      result.message += std::string("\n\n") + Tr("Rules", "These files of the game could not be removed") + " (" +
                        (failure.empty() ? why : failure) + "):\n" + Lines(stuck);
    if (unknown.empty() && stuck.empty()) result.message += "\n(" + why + ")";
  }
  g_log.Write("\nProfile folder kept: %s", why.c_str());
  return result;
}

int GameWorld::ProfileExists(const char* name) {
  g_log.Write("\nChecking profile : %s", name);
  const std::string k = name;
  if (!tarnwick::IsPlainFolderName(k)) return 0;
  WaitForSaveCleanup();
  ProfilesLock lock;
  std::string error;
  const ProfilesLock::State state = lock.Take(error);
  if (state == ProfilesLock::State::NoFolder) return 0;
  if (state == ProfilesLock::State::Locked) FinishSwap(k);
  // A profile exists while its folder does, whether or not its files can be
  // read: a save over it must be asked for. A save cut short before its
  // commit counts too (its old profile waits in the staging folder).
  if (fileio::KindOf(LivePath(k)) != fileio::Kind::Folder &&
      fileio::KindOf(StagePath(k) + "/old") != fileio::Kind::Folder)
    return 0;
  g_log.Write("\nAttempting to create a profile that already exists.");
  return 1;
}

int GameWorld::CountProfiles() { return static_cast<int>(ListProfiles().size()); }

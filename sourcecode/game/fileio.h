// Files and folders as the game needs them: whole-file reads with a size cap,
// atomic replacement of files, files written in pieces, and folder
// operations. Every operation that changes the disk goes through a counter,
// so tests can make the n-th one fail (a full disk) or end the process there
// (a crash).
//
// The one rule of the game's folders lives here. A relative path is walked
// from the working folder one name at a time, each folder opened with
// O_NOFOLLOW and the next name looked up relative to it, so:
//  - no symbolic link is followed, whether it stands for the last name or a
//    folder on the way;
//  - only regular files are read or written: a file is opened without
//    blocking and checked with fstat before a byte moves, so a named pipe or
//    a device never hangs the game;
//  - only real folders are entered, listed or removed.
// Anything else where a game file or folder should be is refused with a
// message that names it (through `why`) and is left exactly as it was.
// An absolute path (tests, tools) is taken as given up to its last name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::fileio {

// What stands at a path, without following links.
enum class Kind {
  Missing,      // nothing there
  File,         // a regular file
  Folder,       // a real folder
  Link,         // a symbolic link (dangling or not)
  Other,        // a named pipe, a device or a socket
  Unreachable,  // a name on the way is missing, a link or not a folder
};
Kind KindOf(const std::string& path, std::string* why = nullptr);
// A message for the player about `path` holding `kind` where a file (or,
// with `folderWanted`, a folder) should be.
std::string Refusal(const std::string& path, Kind kind, bool folderWanted = false);

enum class ReadStatus {
  Ok,
  Missing,   // nothing there (or a folder on the way is missing)
  TooLarge,  // above maxBytes; nothing is kept
  Error,     // a read failed
  Refused,   // a link, a pipe, a device or a folder: not opened
};

// Reads the whole regular file into `out`; files above maxBytes are not read.
ReadStatus ReadFile(const std::string& path, std::string& out, std::size_t maxBytes, std::string* why = nullptr);
// Reads at most the first maxBytes of the regular file into `out` (larger
// files are cut, not refused).
ReadStatus ReadFileHead(const std::string& path, std::string& out, std::size_t maxBytes, std::string* why = nullptr);
// Whether `path` is a regular file that opens for reading.
bool CanOpenForReading(const std::string& path);
bool IsDirectory(const std::string& path);  // a real folder, reached without links
bool Exists(const std::string& path);       // anything at all, links included

struct Entry {
  std::string name;
  Kind kind;  // File, Folder, Link or Other
};
// Every entry of the real folder `path` (not "." or ".."), in the order the
// system lists them. False when it is not a real folder or cannot be listed.
bool List(const std::string& path, std::vector<Entry>& entries, std::string* why = nullptr);
// Names of the real sub-folders of `path` (links to folders are not folders).
bool ListSubfolders(const std::string& path, std::vector<std::string>& names);

// Creates a folder; an existing real folder counts as success, anything
// else at that name is refused.
bool MakeDir(const std::string& path, std::string* why = nullptr);
// Writes `data` to "<path>.tmp" (a new file: a stale regular one is removed
// first, anything else there is refused), flushes it to the disk and renames
// it over `path`, which must be missing or a regular file. A crash leaves the
// old file or the new one, never a mix.
bool WriteFileAtomic(const std::string& path, std::string_view data, std::string* why = nullptr);
// Renames an entry (a link is moved as the link, never followed).
bool Rename(const std::string& from, const std::string& to, std::string* why = nullptr);
// Removes a regular file; anything else is refused and left.
bool RemoveFile(const std::string& path, std::string* why = nullptr);
// Removes an empty real folder.
bool RemoveDir(const std::string& path, std::string* why = nullptr);
// Removes a real folder with the regular files and real folders in it (only
// for the game's own staging folders). Links, pipes and devices inside are
// refused and left, and so is every folder holding them.
bool RemoveTree(const std::string& path, std::string* why = nullptr);
// Flushes a real folder's entries (renames, new files) to the disk; false
// when the disk reports an error.
bool SyncDir(const std::string& path, std::string* why = nullptr);

// A real folder opened once, with the operations of this file on the names
// in it: a tree is walked with openat from opened folders, not from the
// working folder again for every file. The rule is the same (no link
// followed, only regular files and real folders), and so are the messages
// (they name Path() + "/" + name) and the counting of the operations that
// change the disk.
class Folder {
 public:
  Folder() = default;
  ~Folder();
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // The folder that holds the files "<path>/<name>": reached as a read or a
  // write of such a file reaches it (a shipped folder at the start of a
  // relative path may be a link, nothing below it). `kind` says why not:
  // Missing or Unreachable.
  bool Open(const std::string& path, std::string* why = nullptr, Kind* kind = nullptr);
  // The real folder `name` in `parent` (a link is refused).
  bool Open(const Folder& parent, const std::string& name, std::string* why = nullptr, Kind* kind = nullptr);
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }
  std::string PathOf(const std::string& name) const { return path_ + "/" + name; }

  Kind KindOf(const std::string& name) const;
  bool List(std::vector<Entry>& entries, std::string* why = nullptr) const;
  ReadStatus ReadFile(const std::string& name, std::string& out, std::size_t maxBytes,
                      std::string* why = nullptr) const;
  bool MakeDir(const std::string& name, std::string* why = nullptr) const;
  bool WriteFileAtomic(const std::string& name, std::string_view data, std::string* why = nullptr) const;
  bool Rename(const std::string& name, const Folder& to, const std::string& toName,
              std::string* why = nullptr) const;
  // Writes a new file in a folder being put together (a save's staging
  // folder, swapped in whole by a rename): created (a name already there is
  // refused), written and flushed; a failure leaves no file. The rename of
  // the folder is the atomic step, so there is no temporary name.
  bool WriteNewFile(const std::string& name, std::string_view data, std::string* why = nullptr) const;
  bool RemoveFile(const std::string& name, std::string* why = nullptr) const;
  // Removes an entry as List() gave it, without asking again what it is: a
  // regular file, or a real folder with what it holds (RemoveTree); links,
  // pipes and devices are refused.
  bool RemoveListed(const Entry& entry, std::string* why = nullptr) const;
  bool RemoveDir(const std::string& name, std::string* why = nullptr) const;
  bool RemoveTree(const std::string& name, std::string* why = nullptr) const;
  // Flushes this folder's entries to the disk.
  bool Sync(std::string* why = nullptr) const;

 private:
  friend class FolderLock;
  friend class OutFile;
  int fd_ = -1;
  std::string path_;
};

// An advisory lock on a real folder (flock on the opened folder): one holder
// at a time across processes, and the kernel lets go when the holder ends,
// however it ends, so a crash or a kill never leaves a stale lock. Taking it
// changes nothing on the disk.
class FolderLock {
 public:
  enum class Result {
    Held,    // taken
    Busy,    // another holder kept it for the whole wait
    Failed,  // the folder cannot be opened (`why` says what is in the way)
  };
  // Waits up to waitMs for another holder to let go (0: not at all).
  Result Take(const std::string& path, int waitMs, std::string* why = nullptr);
  bool Held() const { return folder_.IsOpen(); }
  void Release() { folder_ = Folder(); }

 private:
  Folder folder_;
};

// A file written from the start in pieces (the log, a download). Create()
// replaces a regular file of that name by a new one (so a hard link to a
// file elsewhere is never written through) and refuses anything else.
class OutFile {
 public:
  OutFile() = default;
  ~OutFile();
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;

  bool Create(const std::string& path, std::string* why = nullptr);
  // The same for the file `name` in an opened folder.
  bool Create(const Folder& dir, const std::string& name, std::string* why = nullptr);
  bool IsOpen() const { return fd_ >= 0; }
  // After a write failed, every later one fails at once (so what is written
  // has no holes) until Resume().
  bool Write(std::string_view data);
  // Lets writes go on after a failure (the log, once the disk has room again).
  void Resume() { failed_ = false; }
  // Flushes the file (to the disk when durable) and closes it; false when
  // any write or the flush failed.
  bool Close();

 private:
  int fd_ = -1;
  bool failed_ = false;
  std::uint64_t offset_ = 0;
};

// Whether writes are flushed to the disk (fsync). On by default.
void SetDurable(bool durable);

// Fault injection for tests. Operations that change the disk (including
// the flushes of folders) are numbered from 0 on; at operation `at`:
//  FailOnce  - that operation fails (a write leaves half its data behind);
//  FailFrom  - it and every later one fail (a full disk);
//  Crash     - the process ends at once with exit code 77, mid-write for a write.
enum class Fault { None, FailOnce, FailFrom, Crash };
void InjectFault(Fault fault, int at);
// Number of disk-changing operations since the last InjectFault.
int OperationCount();

}  // namespace tarnwick::fileio

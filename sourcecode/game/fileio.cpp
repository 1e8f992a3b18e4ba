/*
 * Reads, writes, lists, renames and removes files and folders through POSIX calls on an open
 * folder descriptor plus one last name, so that links in a relative path are not followed, except
 * for the shipped folders at its start. Functions that take a path walk it with Place first, while
 * the Folder methods start from the descriptor they hold; both then end in the same helpers on a
 * descriptor and a name. A replacing save writes a ".tmp" file, flushes it and renames it over the
 * target; flushing the folder is a separate call. The changing operations, OutFile's apart, draw a
 * number from one global counter, which is also where injected faults strike. Failures come back
 * as false or a status, with a text in `why` if the caller passed one.
 */
#include "fileio.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "textutil.h"

namespace tarnwick::fileio {

namespace {

// Atomic: a save may leave the removal of the profile it replaced to a
// second thread.
std::atomic<bool> g_durable{true};
// The injected fault, the number of the operation it strikes and the count so far belong together:
// InjectFault sets the three, NextOperation reads them.
std::atomic<Fault> g_fault{Fault::None};
// Counted from 0, so the starting value of -1 matches no operation under FailOnce or Crash.
std::atomic<int> g_faultAt{-1};
// Goes up with no fault set too, which is how OperationCount can tell how many operations a run
// took.
std::atomic<int> g_operations{0};

// Go runs the operation, Fail makes it report an error, Crash ends the process at that point.
enum class Step { Go, Fail, Crash };

// Counts one disk-changing operation and says what the injected fault wants.
Step NextOperation() {
  // The number is taken before it goes up, so the first operation is 0. With FailOnce at 2,
  // operations 0 and 1 run, the third fails and the fourth runs again; with FailFrom at 2 the
  // third and those after it fail.
  const int n = g_operations++;
  switch (g_fault) {
    case Fault::None:
      return Step::Go;
    case Fault::FailOnce:
      return n == g_faultAt ? Step::Fail : Step::Go;
    case Fault::FailFrom:
      return n >= g_faultAt ? Step::Fail : Step::Go;
    case Fault::Crash:
      return n == g_faultAt ? Step::Crash : Step::Go;
  }
  return Step::Go;
}

// _exit runs no destructors or exit handlers and flushes no stdio buffers, so the disk is left
// just as a killed process would leave it.
[[noreturn]] void CrashNow() { ::_exit(77); }

// `why` is optional throughout; a null pointer drops the text. A later text replaces an earlier
// one.
void Say(std::string* why, std::string text) {
  if (why) *why = std::move(text);
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// The error comes in as a value because errno can change before the text is built: callers that
// make another system call first save errno and pass the saved number.
void SayErrno(std::string* why, const std::string& path, int error) {
  Say(why, Quoted(path) + ": " + std::strerror(error));
}

// An injected failure, worded like the disk error it stands for.
bool InjectedFailure(std::string* why, const std::string& path) {
  SayErrno(why, path, EIO);
  return false;
}

// Runs a simple operation under the fault counter.
template <typename F>
bool Counted(const std::string& path, std::string* why, F&& op) {
  // The number is drawn before `op` runs, so an operation that then fails for a real reason, or
  // finds its path refused, has used up its number as well.
  switch (NextOperation()) {
    case Step::Fail:
      return InjectedFailure(why, path);
    case Step::Crash:
      CrashNow();
    case Step::Go:
      break;
  }
  // `op` writes its own text to `why` when it fails.
  return op();
}

// Returns the bytes read, 0 at the end of the file or -1 with errno set. A read interrupted by a
// signal is simply started again.
long long ReadRaw(int fd, char* buffer, std::size_t size) {
  ssize_t n;
  do n = ::read(fd, buffer, size);
  while (n < 0 && errno == EINTR);
  return n;
}

// A write may take fewer bytes than it was given, so the loop goes on with the rest. Each call is
// capped at 2^30 bytes: 3 * 2^30 bytes need at least three rounds. A result of 0 counts as a
// failure, as otherwise the loop could spin without getting anywhere.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const std::size_t chunk = data.size() > (1u << 30) ? (1u << 30) : data.size();
    ssize_t n;
    do n = ::write(fd, data.data(), chunk);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// With durability off this reports success without touching the disk, so callers need no test of
// their own.
bool SyncFd(int fd) {
  if (!g_durable) return true;
  int rc;
  do rc = ::fsync(fd);
  while (rc < 0 && errno == EINTR);
  return rc == 0;
}

// Link can only come out of a mode read without following links, which is why the fstatat calls
// here pass AT_SYMLINK_NOFOLLOW.
Kind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return Kind::File;
  if (S_ISDIR(mode)) return Kind::Folder;
  if (S_ISLNK(mode)) return Kind::Link;
  return Kind::Other;
}

// The folders shipped with the game, which it only reads. An installed
// game's folder links them to the installation (the launcher makes those
// links), so at the start of a relative path they are entered even as links;
// below them the rule holds as everywhere.
bool IsShippedFolder(const std::string& name) { return name == "data" || name == "tk-audio" || name == "manual"; }

// A path split into an opened folder and the last name in it. For a
// relative path every folder on the way is opened with O_NOFOLLOW relative
// to the one before, so no link on the way is followed.
class Place {
 public:
  // A Place owns the descriptor in dir_ and closes it when it goes, hence no copies: two owners
  // would close the same number twice.
  Place() = default;
  ~Place() {
    if (dir_ >= 0) ::close(dir_);
  }
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;

  // False (with `why`, and `kind` Missing or Unreachable) when a folder on
  // the way cannot be entered.
  bool Find(const std::string& path, std::string* why, Kind* kind = nullptr) {
    // Expects a fresh Place: the walk below starts from dir_ if that is already set.
    path_ = path;
    const std::size_t slash = path.find_last_of('/');
    // "saves/one/info.txt" splits into the folder "saves/one" and the leaf "info.txt". The leaf is
    // not looked at here, so it may be missing or of the wrong kind.
    leaf_ = slash == std::string::npos ? path : path.substr(slash + 1);
    // A path ending in "/" has an empty leaf and is refused. A leaf of "." passes, and
    // Folder::Open depends on that to open a folder itself.
    if (leaf_.empty() || leaf_ == "..") return Fail(why, kind, Kind::Unreachable, Quoted(path) + " is not a plain path");
    // dir_ stays -1 here, which Dir() turns into AT_FDCWD.
    if (slash == std::string::npos) return true;  // in the working folder
    // For "/name" the part before the slash is empty, so the root has to be named explicitly.
    const std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
    if (path[0] == '/') {
      // Outside the game's folders: taken as given.
      dir_ = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (dir_ < 0) return Fail(why, kind, errno == ENOENT ? Kind::Missing : Kind::Unreachable, Quoted(parent) + ": " + std::strerror(errno));
      return true;
    }
    std::size_t begin = 0;
    bool first = true;
    while (begin < parent.size()) {
      std::size_t end = parent.find('/', begin);
      if (end == std::string::npos) end = parent.size();
      const std::string name = parent.substr(begin, end - begin);
      const std::string sofar = parent.substr(0, end);
      begin = end + 1;
      // Empty names come from doubled slashes. Skipping these and "." before `first` is cleared
      // means "./data/x" still has "data" as its first folder.
      if (name.empty() || name == ".") continue;
      // Refused rather than resolved: ".." would lead out of the folder just entered.
      if (name == "..") return Fail(why, kind, Kind::Unreachable, Quoted(path) + " is not a plain path");
      const int at = dir_ >= 0 ? dir_ : AT_FDCWD;
      // Only the first real name can be a shipped folder; "saves/data" gets no exception.
      const bool shipped = first && IsShippedFolder(name);
      first = false;
      const int next = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | (shipped ? 0 : O_NOFOLLOW) | O_CLOEXEC);
      if (next < 0) {
        // Saved at once, since the fstatat below may overwrite errno. That second look is needed
        // for the message: the error of an open with O_DIRECTORY and O_NOFOLLOW does not say
        // plainly what stands in the way.
        const int error = errno;
        struct stat st {};
        if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
          return Fail(why, kind, error == ENOENT ? Kind::Missing : Kind::Unreachable,
                      Quoted(sofar) + ": " + std::strerror(error));
        // If it is a real folder after all, the open failed for another reason, such as missing
        // permission, and the system's error is the useful text. Otherwise the kind found explains
        // the refusal.
        const Kind found = KindOfMode(st.st_mode);
        return Fail(why, kind, Kind::Unreachable,
                    found == Kind::Folder ? Quoted(sofar) + ": " + std::strerror(error) : Refusal(sofar, found, true));
      }
      // The folder before is closed only now, because `at` was needed for both the open and the
      // look at what failed. At most two descriptors of a walk are open at a time.
      if (dir_ >= 0) ::close(dir_);
      dir_ = next;
    }
    return true;
  }

  // Gives the *at calls a usable folder in either case: the one opened, or the working folder for
  // a path without a slash.
  int Dir() const { return dir_ >= 0 ? dir_ : AT_FDCWD; }
  // Hands the opened folder over (-1 for the working folder).
  int Release() {
    // After this the destructor has nothing to close; the caller must close the descriptor.
    const int fd = dir_;
    dir_ = -1;
    return fd;
  }
  const char* Leaf() const { return leaf_.c_str(); }
  const std::string& Path() const { return path_; }

  // What the last name is, without following it.
  Kind LeafKind() const {
    struct stat st {};
    if (::fstatat(Dir(), Leaf(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? Kind::Missing : Kind::Unreachable;
    return KindOfMode(st.st_mode);
  }

 private:
  // Returns false in each case, so that Find can set the kind, give the text and leave in one
  // statement.
  static bool Fail(std::string* why, Kind* kind, Kind k, std::string text) {
    if (kind) *kind = k;
    Say(why, std::move(text));
    return false;
  }

  // -1 means the working folder, not an error; a failed Find is told by its return value.
  int dir_ = -1;
  std::string leaf_, path_;
};

// Opens the real folder at `place` (O_NOFOLLOW); -1 with `why` otherwise.
Kind KindAt(int dir, const char* name) {
  // Overwrites errno when the look fails, so a caller that still wants to report an earlier error
  // has to save it first.
  struct stat st {};
  if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? Kind::Missing : Kind::Unreachable;
  return KindOfMode(st.st_mode);
}

// The descriptor returned belongs to the caller. O_NOFOLLOW applies to the leaf here, so a link to
// a folder is refused.
int OpenFolderIn(int dir, const char* leaf, const std::string& path, std::string* why) {
  const int fd = ::openat(dir, leaf, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) return fd;
  const int error = errno;
  const Kind kind = KindAt(dir, leaf);
  // For these three kinds a refusal text would mislead or say less than the error of the failed
  // open, so that error is reported.
  if (kind == Kind::Folder || kind == Kind::Missing || kind == Kind::Unreachable)
    SayErrno(why, path, error);
  else
    Say(why, Refusal(path, kind, true));
  return -1;
}

int OpenFolderAt(const Place& place, std::string* why) { return OpenFolderIn(place.Dir(), place.Leaf(), place.Path(), why); }

// The Place closes the parent folder on return; the descriptor handed back stays valid without it.
int OpenFolder(const std::string& path, std::string* why) {
  Place place;
  if (!place.Find(path, why)) return -1;
  return OpenFolderAt(place, why);
}

// Opens the regular file `name` in `dir` for reading: checked before it is
// opened (so a device is never opened), opened without blocking and without
// following a link, checked again on the open descriptor. -1 when refused or
// missing, with `status` saying which.
int OpenRegularForReading(int dir, const char* name, const std::string& path, ReadStatus& status, std::string* why) {
  struct stat st {};
  if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    status = errno == ENOENT ? ReadStatus::Missing : ReadStatus::Error;
    SayErrno(why, path, errno);
    return -1;
  }
  // The first of two checks. It keeps pipes and devices from being opened at all, as merely
  // opening some of them has effects or waits.
  if (!S_ISREG(st.st_mode)) {
    status = ReadStatus::Refused;
    Say(why, Refusal(path, KindOfMode(st.st_mode)));
    return -1;
  }
  // The name may have changed since the check: O_NONBLOCK keeps the open from waiting for a writer
  // if it is now a pipe, and O_NOCTTY keeps a terminal from becoming the controlling one.
  const int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // ELOOP is what O_NOFOLLOW gives when the last name is a link, so it counts as a refusal, not
    // as a disk error.
    status = errno == ENOENT ? ReadStatus::Missing : errno == ELOOP ? ReadStatus::Refused : ReadStatus::Error;
    if (errno == ELOOP)
      Say(why, Refusal(path, Kind::Link));
    else
      SayErrno(why, path, errno);
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {  // swapped in between
    ::close(fd);
    status = ReadStatus::Refused;
    Say(why, Refusal(path, Kind::Other));
    return -1;
  }
  // O_NONBLOCK stays: a regular file's reads do not block either way.
  status = ReadStatus::Ok;
  return fd;
}

// Creates the new regular file `name` in `dir` for writing. A regular file
// of that name is removed first (its contents, and any file it is a hard
// link of, stay untouched); anything else there is refused.
int CreateNewFile(int dir, const char* name, const std::string& path, std::string* why) {
  // The first round normally succeeds or finds an old file and removes it; the second then creates
  // the new one. If another program puts the name back in between, the function gives up instead
  // of racing it.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // O_EXCL makes the open fail on an existing name, links included, so the descriptor is always
    // that of a new, empty file.
    const int fd = ::openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) return fd;
    if (errno != EEXIST) {
      SayErrno(why, path, errno);
      return -1;
    }
    struct stat st {};
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone in between
    if (!S_ISREG(st.st_mode)) {
      Say(why, Refusal(path, KindOfMode(st.st_mode)));
      return -1;
    }
    // ENOENT is fine here: the name is free, which is what the next round needs.
    if (::unlinkat(dir, name, 0) != 0 && errno != ENOENT) {
      SayErrno(why, path, errno);
      return -1;
    }
  }
  Say(why, Quoted(path) + " keeps coming back and could not be replaced");
  return -1;
}

// The folder to be removed has depth 0, so 33 levels are handled and a folder at depth 33 is
// refused. This also bounds the descriptors, as each level keeps its own open while it works on
// those below.
constexpr int kMaxTreeDepth = 32;

// Works depth first: opens the folder, removes what is in it, then removes the emptied folder
// through its parent. Steps go through descriptors, so a folder swapped for a link during the work
// is refused instead of entered.
bool RemoveTreeAt(int parent, const std::string& name, const std::string& path, int depth, std::string* why) {
  if (depth > kMaxTreeDepth) {
    Say(why, Quoted(path) + " is nested too deeply to be removed");
    return false;
  }
  const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    struct stat st {};
    if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
      Say(why, Refusal(path, KindOfMode(st.st_mode), true));
    else
      SayErrno(why, path, error);
    // A folder already gone counts as removed, though `why` has received a text by then; `why` is
    // meaningful only when the result is false.
    return error == ENOENT;
  }
  // On success the stream takes over `fd`, and closedir closes it. Only when this fails does `fd`
  // have to be closed by hand.
  DIR* d = ::fdopendir(fd);
  if (!d) {
    SayErrno(why, path, errno);
    ::close(fd);
    return false;
  }
  // The names are collected before anything is removed, because a listing read while entries
  // disappear need not stay complete.
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  }
  // One failure does not stop the loop: the remaining entries are still tried, and `why` ends up
  // with the last text given.
  bool ok = true;
  const int dfd = ::dirfd(d);
  for (const std::string& entry : names) {
    const std::string inner = path + "/" + entry;
    struct stat st {};
    if (::fstatat(dfd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) {
        SayErrno(why, inner, errno);
        ok = false;
      }
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      // The call stands before `&& ok` on purpose. The other way round, an earlier failure would
      // skip this subfolder.
      ok = RemoveTreeAt(dfd, entry, inner, depth + 1, why) && ok;
    } else if (S_ISREG(st.st_mode)) {
      if (::unlinkat(dfd, entry.c_str(), 0) != 0 && errno != ENOENT) {
        SayErrno(why, inner, errno);
        ok = false;
      }
    } else {
      // Links, pipes and the like are left in place. The folder is then not empty, so its own
      // removal below is not attempted.
      Say(why, Refusal(inner, KindOfMode(st.st_mode)));
      ok = false;
    }
  }
  ::closedir(d);
  if (!ok) return false;
  if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
    SayErrno(why, path, errno);
    return false;
  }
  return true;
}

}  // namespace

// `folderWanted` changes only the text for a file. The text for a folder assumes a file was
// expected, so callers that want a folder deal with Kind::Folder before they come here.
std::string Refusal(const std::string& path, Kind kind, bool folderWanted) {
  switch (kind) {
    case Kind::Link:
      return Quoted(path) + " is a symbolic link; the game follows no links and has left it as it is";
    case Kind::Other:
      return Quoted(path) + " is not a regular file (a named pipe, a device or a socket); the game has left it as it is";
    case Kind::Folder:
      return Quoted(path) + " is a folder where a file belongs; the game has left it as it is";
    case Kind::File:
      return folderWanted ? Quoted(path) + " is a file where a folder belongs; the game has left it as it is"
                          : Quoted(path) + " is a file";
    case Kind::Missing:
      return Quoted(path) + " is missing";
    case Kind::Unreachable:
      break;
  }
  return Quoted(path) + " cannot be reached";
}

// A missing folder on the way makes the path Missing too. `why` is filled only when the walk
// fails; a missing last name gives the kind and no text.
Kind KindOf(const std::string& path, std::string* why) {
  Place place;
  Kind kind = Kind::Unreachable;
  if (!place.Find(path, why, &kind)) return kind == Kind::Missing ? Kind::Missing : Kind::Unreachable;
  return place.LeafKind();
}

namespace {

// On success the open sets `status` to Ok, and it stays so unless the loop changes it. With `cut`
// a file over the limit is shortened and still Ok; without it the result is TooLarge.
ReadStatus ReadAt(int dir, const char* name, const std::string& path, std::string& out, std::size_t maxBytes, bool cut,
                  std::string* why) {
  out.clear();
  ReadStatus status = ReadStatus::Error;
  const int fd = OpenRegularForReading(dir, name, path, status, why);
  if (fd < 0) return status;
  char buffer[8192];
  for (;;) {
    const auto got = ReadRaw(fd, buffer, sizeof buffer);
    if (got < 0) {
      SayErrno(why, path, errno);
      status = ReadStatus::Error;
      break;
    }
    if (got == 0) break;
    const bool end = static_cast<std::size_t>(got) < sizeof buffer;  // a regular file reads short only at its end
    // Tested before appending, so `out` never grows past maxBytes and the subtraction below cannot
    // wrap. With maxBytes 10000, two full reads of 8192 would make 16384: with `cut`, 1808 bytes
    // of the second are kept. A file of exactly maxBytes passes.
    if (out.size() + static_cast<std::size_t>(got) > maxBytes) {
      if (cut) {
        out.append(buffer, maxBytes - out.size());
        break;
      }
      Say(why, Quoted(path) + " is larger than " + std::to_string(maxBytes) + " bytes");
      status = ReadStatus::TooLarge;
      break;
    }
    out.append(buffer, static_cast<std::size_t>(got));
    if (end) break;
  }
  ::close(fd);
  // Callers get either a valid result or an empty string, not the part read before an error.
  if (status != ReadStatus::Ok) out.clear();
  return status;
}

ReadStatus Read(const std::string& path, std::string& out, std::size_t maxBytes, bool cut, std::string* why) {
  out.clear();
  Place place;
  Kind kind = Kind::Unreachable;
  // Without the folder the file is missing; a link or a bad name on the way is a refusal.
  if (!place.Find(path, why, &kind)) return kind == Kind::Missing ? ReadStatus::Missing : ReadStatus::Refused;
  return ReadAt(place.Dir(), place.Leaf(), path, out, maxBytes, cut, why);
}

}  // namespace

// The whole file or nothing: one larger than maxBytes gives TooLarge and an empty `out`.
ReadStatus ReadFile(const std::string& path, std::string& out, std::size_t maxBytes, std::string* why) {
  return Read(path, out, maxBytes, false, why);
}

// At most the first maxBytes bytes; a longer file is no error here.
ReadStatus ReadFileHead(const std::string& path, std::string& out, std::size_t maxBytes, std::string* why) {
  return Read(path, out, maxBytes, true, why);
}

// Really opens the file and closes it again, so missing read permission shows up as well, which a
// look at its kind would not reveal.
bool CanOpenForReading(const std::string& path) {
  Place place;
  if (!place.Find(path, nullptr)) return false;
  ReadStatus status = ReadStatus::Error;
  const int fd = OpenRegularForReading(place.Dir(), place.Leaf(), path, status, nullptr);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool IsDirectory(const std::string& path) { return KindOf(path) == Kind::Folder; }

// A link, a pipe or a folder exists too, so true does not mean that ReadFile will accept the path.
// A path that cannot be reached counts as not existing.
bool Exists(const std::string& path) {
  const Kind kind = KindOf(path);
  return kind != Kind::Missing && kind != Kind::Unreachable;
}

namespace {
// Lists the folder open at `fd` and closes it.
bool ListFd(int fd, const std::string& path, std::vector<Entry>& entries, std::string* why) {
  entries.clear();
  // Lets callers pass on the result of a failed open directly; the open has already filled `why`.
  if (fd < 0) return false;
  DIR* d = ::fdopendir(fd);
  if (!d) {
    SayErrno(why, path, errno);
    ::close(fd);
    return false;
  }
  // Entries keep the order the system gives them, which is not sorted.
  while (const dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    // The listing says what each entry is; only a file system that does not
    // is asked entry by entry.
    switch (e->d_type) {
      case DT_REG: entries.push_back({e->d_name, Kind::File}); continue;
      case DT_DIR: entries.push_back({e->d_name, Kind::Folder}); continue;
      case DT_LNK: entries.push_back({e->d_name, Kind::Link}); continue;
      case DT_UNKNOWN: break;
      default: entries.push_back({e->d_name, Kind::Other}); continue;
    }
    struct stat st {};
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
    entries.push_back({e->d_name, KindOfMode(st.st_mode)});
  }
  ::closedir(d);
  return true;
}
}  // namespace

bool List(const std::string& path, std::vector<Entry>& entries, std::string* why) {
  entries.clear();
  // The descriptor from OpenFolder goes straight to ListFd, which closes it on each way out.
  return ListFd(OpenFolder(path, why), path, entries, why);
}

bool ListSubfolders(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  std::vector<Entry> entries;
  if (!List(path, entries)) return false;
  // Links to folders are left out, as they are listed as Link.
  for (Entry& e : entries)
    if (e.kind == Kind::Folder) names.push_back(std::move(e.name));
  return true;
}

namespace {

// Tries to create first and looks only after a failure, so no gap opens between look and creation.
// A real folder already there counts as success; a link to one does not.
bool MakeDirAt(int dir, const char* leaf, const std::string& path, std::string* why) {
  if (::mkdirat(dir, leaf, 0755) == 0) return true;
  const int error = errno;
  const Kind kind = KindAt(dir, leaf);
  if (kind == Kind::Folder) return true;
  if (kind == Kind::Missing || kind == Kind::Unreachable)
    SayErrno(why, path, error);
  else
    Say(why, Refusal(path, kind, true));
  return false;
}

// The write of WriteFileAtomic once its folder is open; `step` is what the
// fault counter said for it.
bool WriteAtomicAt(int dir, const std::string& leaf, const std::string& path, std::string_view data, Step step,
                   std::string* why) {
  // The temporary file lies in the same folder as the target, so the rename stays within one
  // folder and can replace the old file in a single step.
  const std::string tempLeaf = leaf + ".tmp";
  const std::string temp = path + ".tmp";
  // A ".tmp" file left by an interrupted save is removed by CreateNewFile, so it does not block
  // this one.
  const int fd = CreateNewFile(dir, tempLeaf.c_str(), temp, why);
  if (fd < 0) return false;
  auto drop = [&] { ::unlinkat(dir, tempLeaf.c_str(), 0); };
  if (step != Step::Go) {
    // A write that breaks off half-way, as on a full disk or a crash.
    WriteAll(fd, data.substr(0, data.size() / 2));
    // After a crash the half-written ".tmp" stays on disk; after a failure it is removed. With 100
    // bytes of data, 50 were written. The file at `path` is untouched either way.
    if (step == Step::Crash) CrashNow();
    ::close(fd);
    drop();
    return InjectedFailure(why, temp);
  }
  bool ok = WriteAll(fd, data);
  if (!ok) SayErrno(why, temp, errno);
  // The data must be flushed before the rename, or a power loss could leave the final name on a
  // file without its contents. The flush draws its own number: if the write was operation 4, the
  // flush is 5 and the rename 6.
  if (ok) ok = Counted(temp, why, [&] {
    if (SyncFd(fd)) return true;
    SayErrno(why, temp, errno);
    return false;
  });
  // Closed whatever happened before, but a close error is reported only if nothing failed earlier,
  // so that the first cause stays in `why`.
  if (::close(fd) != 0 && ok) {
    SayErrno(why, temp, errno);
    ok = false;
  }
  if (ok) {
    // Only a regular file (or nothing) is replaced.
    const Kind target = KindAt(dir, leaf.c_str());
    // A rename would replace a link or a pipe without complaint, so the target's kind is checked
    // just before it.
    if (target != Kind::File && target != Kind::Missing) {
      Say(why, Refusal(path, target));
      ok = false;
    }
  }
  // Until this succeeds the old file is intact. The new name itself is not flushed here; SyncDir
  // or Folder::Sync does that.
  if (ok) ok = Counted(path, why, [&] {
    if (::renameat(dir, tempLeaf.c_str(), dir, leaf.c_str()) == 0) return true;
    SayErrno(why, path, errno);
    return false;
  });
  if (!ok) drop();
  return ok;
}

// The kind is checked first because unlinkat would remove a link or a pipe just as readily. A
// missing file is a failure here, unlike in RemoveTree.
bool RemoveFileAt(int dir, const char* leaf, const std::string& path, std::string* why) {
  const Kind kind = KindAt(dir, leaf);
  if (kind != Kind::File) {
    Say(why, Refusal(path, kind));
    return false;
  }
  if (::unlinkat(dir, leaf, 0) == 0) return true;
  SayErrno(why, path, errno);
  return false;
}

bool RemoveDirAt(int dir, const char* leaf, const std::string& path, std::string* why) {
  // Removes a real folder and nothing else (a link or a file fails with
  // ENOTDIR); what stood there is looked at only for the message.
  if (::unlinkat(dir, leaf, AT_REMOVEDIR) == 0) return true;
  const int error = errno;
  const Kind kind = KindAt(dir, leaf);
  if (kind != Kind::Folder)
    Say(why, Refusal(path, kind, true));
  else
    SayErrno(why, path, error);  // fails while the folder holds anything
  return false;
}

// Writes `data` to the new file `leaf` in `dir`, which must not be there,
// and flushes it; a failure leaves no file.
bool WriteNewAt(int dir, const char* leaf, const std::string& path, std::string_view data, Step step,
                std::string* why) {
  // Writes straight to the final name without a temporary file, which is enough where no old file
  // needs protecting. O_EXCL refuses a name already taken.
  const int fd = ::openat(dir, leaf, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    const int error = errno;
    // Only EEXIST means that something stands there; Missing serves here as "no kind to report"
    // and leads to the system's error.
    const Kind kind = error == EEXIST ? KindAt(dir, leaf) : Kind::Missing;
    if (kind != Kind::Missing && kind != Kind::File)
      Say(why, Refusal(path, kind));
    else
      SayErrno(why, path, error);
    return false;
  }
  auto drop = [&] { ::unlinkat(dir, leaf, 0); };
  if (step != Step::Go) {
    WriteAll(fd, data.substr(0, data.size() / 2));
    // Unlike in WriteAtomicAt, a crash here leaves the half-written file under its final name.
    if (step == Step::Crash) CrashNow();
    ::close(fd);
    drop();
    return InjectedFailure(why, path);
  }
  bool ok = WriteAll(fd, data);
  if (!ok) SayErrno(why, path, errno);
  // The second number of this write: the whole write has one, its flush the next.
  if (ok) ok = Counted(path, why, [&] {
    if (SyncFd(fd)) return true;
    SayErrno(why, path, errno);
    return false;
  });
  if (::close(fd) != 0 && ok) {
    SayErrno(why, path, errno);
    ok = false;
  }
  if (!ok) drop();
  return ok;
}

bool SyncFolderFd(int fd, const std::string& path, std::string* why) {
  const bool ok = SyncFd(fd);
  if (!ok) SayErrno(why, path, errno);
  return ok;
}

}  // namespace

// Creates one level only; the folders above it must already be there.
bool MakeDir(const std::string& path, std::string* why) {
  return Counted(path, why, [&] {
    Place place;
    if (!place.Find(path, why)) return false;
    return MakeDirAt(place.Dir(), place.Leaf(), path, why);
  });
}

bool WriteFileAtomic(const std::string& path, std::string_view data, std::string* why) {
  // Not run through Counted, since an injected fault must break off in the middle of the write and
  // not before it. WriteAtomicAt acts on the step.
  const Step step = NextOperation();
  Place place;
  if (!place.Find(path + ".tmp", why)) return false;
  // The walk was made with ".tmp" added, so its four characters come off again: "game.sav.tmp"
  // gives "game.sav".
  const std::string tempLeaf = place.Leaf();
  return WriteAtomicAt(place.Dir(), tempLeaf.substr(0, tempLeaf.size() - 4), path, data, step, why);
}

// Both paths are walked separately, so they may lie in different folders. An existing file at `to`
// is replaced. Nothing is copied, so a move to another file system fails.
bool Rename(const std::string& from, const std::string& to, std::string* why) {
  return Counted(from, why, [&] {
    Place source, target;
    if (!source.Find(from, why) || !target.Find(to, why)) return false;
    if (::renameat(source.Dir(), source.Leaf(), target.Dir(), target.Leaf()) == 0) return true;
    SayErrno(why, from, errno);
    return false;
  });
}

bool RemoveFile(const std::string& path, std::string* why) {
  return Counted(path, why, [&] {
    Place place;
    if (!place.Find(path, why)) return false;
    return RemoveFileAt(place.Dir(), place.Leaf(), path, why);
  });
}

bool RemoveDir(const std::string& path, std::string* why) {
  return Counted(path, why, [&] {
    Place place;
    if (!place.Find(path, why)) return false;
    return RemoveDirAt(place.Dir(), place.Leaf(), path, why);
  });
}

// The whole tree is one operation to the fault counter, however many entries it holds. A missing
// folder on the way counts as success, as there is nothing left to remove.
bool RemoveTree(const std::string& path, std::string* why) {
  return Counted(path, why, [&] {
    Place place;
    Kind kind = Kind::Unreachable;
    if (!place.Find(path, why, &kind)) return kind == Kind::Missing;
    return RemoveTreeAt(place.Dir(), place.Leaf(), path, 0, why);
  });
}

// Flushing a folder makes the names in it last: files created, renamed or removed there may
// otherwise be undone by a power loss even if their contents were flushed.
bool SyncDir(const std::string& path, std::string* why) {
  return Counted(path, why, [&] {
    if (!g_durable) return true;
    const int fd = OpenFolder(path, why);
    if (fd < 0) return false;
    const bool ok = SyncFolderFd(fd, path, why);
    ::close(fd);
    return ok;
  });
}

// ---------------------------------------------------------------------------

namespace {
// A name in a folder: one entry, never a path through others.
bool PlainName(const std::string& name, const std::string& path, std::string* why) {
  if (!name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos) return true;
  Say(why, Quoted(path) + " is not a plain path");
  return false;
}
}  // namespace

Folder::~Folder() {
  if (fd_ >= 0) ::close(fd_);
}

// The source is set to -1, so that only one of the two closes the descriptor.
Folder::Folder(Folder&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }

Folder& Folder::operator=(Folder&& other) noexcept {
  // Assigning an object to itself would otherwise close its descriptor and lose it.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

bool Folder::Open(const std::string& path, std::string* why, Kind* kind) {
  *this = Folder();
  // With "/." added, the folder itself becomes part of the way that Find walks: "saves/one" is
  // walked as "saves/one/.", with the leaf ".". A shipped folder that is a link is therefore
  // entered too.
  Place place;
  // Reached exactly as the files in it are.
  if (!place.Find(path + "/.", why, kind)) return false;
  fd_ = place.Release();
  // Find succeeded without opening a folder, as for ".", where the walk skips the only name. A
  // descriptor is still needed, because -1 in a Folder means not open.
  if (fd_ < 0) {
    // The working folder itself.
    fd_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
      if (kind) *kind = Kind::Unreachable;
      SayErrno(why, path, errno);
      return false;
    }
  }
  path_ = path;
  return true;
}

bool Folder::Open(const Folder& parent, const std::string& name, std::string* why, Kind* kind) {
  *this = Folder();
  // `parent` must be another Folder, as this one has just been emptied.
  const std::string path = parent.PathOf(name);
  if (!PlainName(name, path, why)) {
    if (kind) *kind = Kind::Unreachable;
    return false;
  }
  if (!parent.IsOpen()) {
    if (kind) *kind = Kind::Unreachable;
    Say(why, Quoted(path) + " cannot be reached");
    return false;
  }
  const int fd = ::openat(parent.fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // Worded as a walk through the path would word it.
    const int error = errno;
    struct stat st {};
    if (::fstatat(parent.fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (kind) *kind = error == ENOENT ? Kind::Missing : Kind::Unreachable;
      SayErrno(why, path, error);
      return false;
    }
    // The folder was looked at after the failed open, so finding a real one means the open failed
    // for a reason of its own.
    const Kind found = KindOfMode(st.st_mode);
    if (kind) *kind = Kind::Unreachable;
    Say(why, found == Kind::Folder ? Quoted(path) + ": " + std::strerror(error) : Refusal(path, found, true));
    return false;
  }
  fd_ = fd;
  path_ = path;
  return true;
}

// A closed Folder or a name with a slash gives Unreachable, the same answer as for a look that
// fails.
Kind Folder::KindOf(const std::string& name) const {
  if (fd_ < 0 || !PlainName(name, name, nullptr)) return Kind::Unreachable;
  return KindAt(fd_, name.c_str());
}

bool Folder::List(std::vector<Entry>& entries, std::string* why) const {
  entries.clear();
  if (fd_ < 0) return false;
  // A descriptor of its own, read from the start.
  const int fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    SayErrno(why, path_, errno);
    return false;
  }
  // ListFd closes the descriptor it gets, which is the second reason not to pass fd_: the Folder
  // has to stay open for later calls.
  return ListFd(fd, path_, entries, why);
}

ReadStatus Folder::ReadFile(const std::string& name, std::string& out, std::size_t maxBytes, std::string* why) const {
  out.clear();
  if (fd_ < 0 || !PlainName(name, PathOf(name), why)) return ReadStatus::Refused;
  return ReadAt(fd_, name.c_str(), PathOf(name), out, maxBytes, false, why);
}

// Like the other changing methods here, it draws its number even if the Folder is not open; it
// then returns false without a text in `why`.
bool Folder::MakeDir(const std::string& name, std::string* why) const {
  const std::string path = PathOf(name);
  return Counted(path, why, [&] { return fd_ >= 0 && PlainName(name, path, why) && MakeDirAt(fd_, name.c_str(), path, why); });
}

// Works from the open descriptor, so it still reaches the same folder if that is renamed
// meanwhile; the texts then show the path it was opened by.
bool Folder::WriteFileAtomic(const std::string& name, std::string_view data, std::string* why) const {
  const Step step = NextOperation();
  if (fd_ < 0 || !PlainName(name, PathOf(name), why)) return false;
  return WriteAtomicAt(fd_, name, PathOf(name), data, step, why);
}

bool Folder::Rename(const std::string& name, const Folder& to, const std::string& toName, std::string* why) const {
  const std::string path = PathOf(name);
  return Counted(path, why, [&] {
    // Both names must be single entries, so a rename cannot reach past the two open folders.
    if (fd_ < 0 || to.fd_ < 0 || !PlainName(name, path, why) || !PlainName(toName, to.PathOf(toName), why))
      return false;
    if (::renameat(fd_, name.c_str(), to.fd_, toName.c_str()) == 0) return true;
    SayErrno(why, path, errno);
    return false;
  });
}

bool Folder::RemoveFile(const std::string& name, std::string* why) const {
  const std::string path = PathOf(name);
  return Counted(path, why, [&] { return fd_ >= 0 && PlainName(name, path, why) && RemoveFileAt(fd_, name.c_str(), path, why); });
}

// Goes by the kind noted when the folder was listed, which saves a look at each entry. A file gone
// since then counts as removed, whereas RemoveFile would report it.
bool Folder::RemoveListed(const Entry& entry, std::string* why) const {
  const std::string path = PathOf(entry.name);
  return Counted(path, why, [&] {
    if (fd_ < 0 || !PlainName(entry.name, path, why)) return false;
    switch (entry.kind) {
      case Kind::File:
        if (::unlinkat(fd_, entry.name.c_str(), 0) == 0 || errno == ENOENT) return true;
        SayErrno(why, path, errno);
        return false;
      case Kind::Folder:
        // The tree removal opens the folder without following links, so an entry that has become a
        // link since the listing is refused.
        return RemoveTreeAt(fd_, entry.name, path, 0, why);
      default:
        Say(why, Refusal(path, entry.kind));
        return false;
    }
  });
}

bool Folder::WriteNewFile(const std::string& name, std::string_view data, std::string* why) const {
  const Step step = NextOperation();
  if (fd_ < 0 || !PlainName(name, PathOf(name), why)) return false;
  return WriteNewAt(fd_, name.c_str(), PathOf(name), data, step, why);
}

bool Folder::RemoveDir(const std::string& name, std::string* why) const {
  const std::string path = PathOf(name);
  return Counted(path, why, [&] { return fd_ >= 0 && PlainName(name, path, why) && RemoveDirAt(fd_, name.c_str(), path, why); });
}

bool Folder::RemoveTree(const std::string& name, std::string* why) const {
  const std::string path = PathOf(name);
  return Counted(path, why, [&] { return fd_ >= 0 && PlainName(name, path, why) && RemoveTreeAt(fd_, name, path, 0, why); });
}

bool Folder::Sync(std::string* why) const {
  return Counted(path_, why, [&] {
    // With durability off the result is true before fd_ is even looked at.
    if (!g_durable) return true;
    return fd_ >= 0 && SyncFolderFd(fd_, path_, why);
  });
}

FolderLock::Result FolderLock::Take(const std::string& path, int waitMs, std::string* why) {
  // A flock belongs to the open descriptor, not the process: a lock this object still held on the
  // same folder would stand in the way of the new one.
  Release();
  Folder folder;
  if (!folder.Open(path, why)) return Result::Failed;
  // A steady clock, so that setting the system time does not lengthen or shorten the wait. With
  // waitMs 0 the lock is tried once and then reported Busy.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    if (::flock(folder.fd_, LOCK_EX | LOCK_NB) == 0) {
      // The lock lasts as long as the descriptor stays open, so moving the Folder keeps it. On the
      // other ways out the local Folder closes its descriptor.
      folder_ = std::move(folder);
      return Result::Held;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      SayErrno(why, path, errno);
      return Result::Failed;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      Say(why, Quoted(path) + " is in use by another program");
      return Result::Busy;
    }
    // Polls because flock has no time limit of its own: with waitMs 10 there are at most about
    // five sleeps before the last try.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Closes without flushing and without a result; a caller that must know whether the data arrived
// calls Close itself.
OutFile::~OutFile() {
  if (fd_ >= 0) ::close(fd_);
}

// The file appears under its final name at once and any old one is gone from the start, unlike
// with WriteFileAtomic. A file still open in this object is closed first and its result dropped.
bool OutFile::Create(const std::string& path, std::string* why) {
  if (fd_ >= 0) Close();
  failed_ = false;
  Place place;
  if (!place.Find(path, why)) return false;
  fd_ = CreateNewFile(place.Dir(), place.Leaf(), path, why);
  // Write places its data by this offset, so it has to start at 0 for each new file.
  offset_ = 0;
  return fd_ >= 0;
}

bool OutFile::Create(const Folder& dir, const std::string& name, std::string* why) {
  if (fd_ >= 0) Close();
  failed_ = false;
  const std::string path = dir.PathOf(name);
  if (!PlainName(name, path, why)) return false;
  if (!dir.IsOpen()) {
    Say(why, Quoted(path) + " cannot be reached");
    return false;
  }
  fd_ = CreateNewFile(dir.fd_, name.c_str(), path, why);
  offset_ = 0;
  return fd_ >= 0;
}

bool OutFile::Write(std::string_view data) {
  // After one failed write the later ones are refused, so no data lands behind a gap. Only a new
  // Create clears the mark.
  if (fd_ < 0 || failed_) return false;
  // At the offset kept here (the file is new and only this object writes
  // it): the system then needs no lock on the file position.
  while (!data.empty()) {
    const std::size_t chunk = data.size() > (1u << 30) ? (1u << 30) : data.size();
    ssize_t n;
    do n = ::pwrite(fd_, data.data(), chunk, static_cast<off_t>(offset_));
    while (n < 0 && errno == EINTR);
    if (n <= 0) {
      failed_ = true;
      return false;
    }
    offset_ += static_cast<std::uint64_t>(n);
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool OutFile::Close() {
  if (fd_ < 0) return false;
  // An earlier write error makes the result false and skips the flush, so checking Close alone is
  // enough to learn that some write failed.
  bool ok = !failed_ && SyncFd(fd_);
  // The close stands first in the condition so that it runs even when the flush has failed.
  ok = ::close(fd_) == 0 && ok;
  fd_ = -1;
  return ok;
}

// Switches the flushes of files and folders alike; writes and renames still happen in the same
// order.
void SetDurable(bool durable) { g_durable = durable; }

void InjectFault(Fault fault, int at) {
  // Counting restarts at 0, so `at` is relative to this call. The fault itself is set last, when
  // its number and the counter are already in place.
  g_operations = 0;
  g_faultAt = at;
  g_fault = fault;
}

// Operations since the last InjectFault. If a run with Fault::None ends at 7, the values 0 to 6
// for `at` reach each of its operations once.
int OperationCount() { return g_operations; }

}  // namespace tarnwick::fileio

#include "rankingkey.h"

#include "fileio.h"
#include "textutil.h"
#include "translate.h"

#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace tarnwick::net {

namespace {

constexpr std::size_t kKeyBytes = kRankingKeyDigits / 2;
// A key file is 33 bytes; anything much longer is not one.
constexpr std::size_t kMaxKeyFileBytes = 64;

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool RandomBytes(unsigned char* out, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::getrandom(out + got, size - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got == size) return true;
  // Kernels without getrandom: the device gives the same bytes.
  const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, out + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return got == size;
}

enum class Opened { Ok, Missing, NotAFile, Unreadable };

// Reads the key file through the game's file layer: no symbolic link is
// followed and only a regular file is read (a FIFO or a device is not even
// waited for). A file far longer than a key is read as damaged.
Opened ReadKeyFile(const std::string& path, std::string& text) {
  text.clear();
  switch (tarnwick::fileio::ReadFileHead(path, text, kMaxKeyFileBytes + 1)) {
    case tarnwick::fileio::ReadStatus::Ok:
    case tarnwick::fileio::ReadStatus::TooLarge:
      return Opened::Ok;
    case tarnwick::fileio::ReadStatus::Missing:
      return Opened::Missing;
    case tarnwick::fileio::ReadStatus::Refused:
      return Opened::NotAFile;
    case tarnwick::fileio::ReadStatus::Error:
      break;
  }
  return Opened::Unreadable;
}

// The key of a file's text: the 32 digits, alone or followed by one line
// break (LF or CR LF). Empty for anything else.
std::string KeyOfText(std::string_view text) {
  if (text.size() >= kRankingKeyDigits + 1 && text.substr(kRankingKeyDigits) != "\n" &&
      text.substr(kRankingKeyDigits) != "\r\n") {
    return {};
  }
  const std::string_view digits = text.substr(0, kRankingKeyDigits);
  return IsRankingKey(digits) ? std::string(digits) : std::string();
}

RankingKey FromFile(Opened opened, const std::string& text) {
  switch (opened) {
    case Opened::Ok: {
      std::string key = KeyOfText(text);
      if (key.empty()) return {KeyStatus::Damaged, {}};
      return {KeyStatus::Read, std::move(key)};
    }
    case Opened::NotAFile:
      return {KeyStatus::NotAFile, {}};
    case Opened::Unreadable:
      return {KeyStatus::Unreadable, {}};
    case Opened::Missing:
      break;
  }
  return {KeyStatus::CannotCreate, {}};
}

void SyncFolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  tarnwick::fileio::SyncDir(slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash));
}

// Puts the finished file `temp` in place at `path` unless something is there
// already. 0 when it was placed, EEXIST when something was there, another
// errno value otherwise.
int PlaceWithoutReplacing(const std::string& temp, const std::string& path) {
  if (::link(temp.c_str(), path.c_str()) == 0) return 0;
  const int linkError = errno;
  if (linkError == EEXIST) return EEXIST;
  // File systems without hard links: a rename that refuses to replace.
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return 0;
  return errno == EEXIST ? EEXIST : linkError;
}

}  // namespace

bool IsRankingKey(std::string_view text) {
  if (text.size() != kRankingKeyDigits) return false;
  for (char c : text) {
    if (!IsLowerHex(c)) return false;
  }
  return true;
}

std::string NewRankingKey() {
  unsigned char bytes[kKeyBytes];
  if (!RandomBytes(bytes, sizeof bytes)) return {};
  static const char kHex[] = "0123456789abcdef";
  std::string key;
  key.reserve(kRankingKeyDigits);
  for (unsigned char b : bytes) {
    key += kHex[b >> 4];
    key += kHex[b & 0x0F];
  }
  return key;
}

RankingKey LoadOrCreateRankingKey(const std::string& path) {
  std::string text;
  Opened opened = ReadKeyFile(path, text);
  if (opened != Opened::Missing) return FromFile(opened, text);

  const std::string key = NewRankingKey();
  if (key.empty()) return {KeyStatus::CannotCreate, {}};

  // The new file is written whole under a name of its own (created by
  // mkostemp: mode 0600, never an existing file or link), then linked into
  // place only if nothing appeared there meanwhile.
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return {KeyStatus::CannotCreate, {}};
  bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, key + "\n") && ::fsync(fd) == 0;
  written = ::close(fd) == 0 && written;
  int placed = written ? PlaceWithoutReplacing(temp, path) : EIO;
  ::unlink(temp.c_str());  // after a rename there is nothing left to remove
  if (placed == 0) {
    SyncFolderOf(path);
    return {KeyStatus::Created, key};
  }
  if (placed != EEXIST) return {KeyStatus::CannotCreate, {}};
  // Another game made the key at the same moment: that one counts.
  opened = ReadKeyFile(path, text);
  if (opened == Opened::Missing) return {KeyStatus::CannotCreate, {}};
  return FromFile(opened, text);
}

std::string RankingKeyProblem(KeyStatus status, const std::string& path) {
  const char* const file = path.c_str();
  switch (status) {
    case KeyStatus::Read:
    case KeyStatus::Created:
      return {};
    case KeyStatus::Damaged:
      return Format(TrFormat("Formats",
                             "The file \"%s\" does not hold a valid ranking key, so your statistics were not sent.\n"
                             "This key proves that your nickname on the online ranking is yours. Put back a copy of "
                             "the file if you have one; if you remove the file, a new key is made, and your nickname "
                             "on the online ranking cannot be used with it."),
                    file);
    case KeyStatus::NotAFile:
      return Format(TrFormat("Formats", "\"%s\" is not a regular file (it is a link, a folder or a device), so your "
                                        "statistics were not sent. Nothing was changed."),
                    file);
    case KeyStatus::Unreadable:
      return Format(TrFormat("Formats", "The file \"%s\" cannot be read, so your statistics were not sent."), file);
    case KeyStatus::CannotCreate:
      break;
  }
  return Format(TrFormat("Formats", "No ranking key could be saved to the file \"%s\", so your statistics were not sent."),
                file);
}

}  // namespace tarnwick::net

#include "fileio.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include <cerrno>
#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#define O_CLOEXEC 0
#else
#include <unistd.h>
#define O_BINARY 0
#endif

namespace fs = std::filesystem;

namespace tarnwick::fileio {

namespace {

bool g_durable = true;
Fault g_fault = Fault::None;
int g_faultAt = -1;
int g_operations = 0;

enum class Step { Go, Fail, Crash };

// Counts one disk-changing operation and says what the injected fault wants.
Step NextOperation() {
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

[[noreturn]] void CrashNow() {
#ifdef _WIN32
  _exit(77);
#else
  ::_exit(77);
#endif
}

// Runs a simple operation under the fault counter.
template <typename F>
bool Counted(F&& op) {
  switch (NextOperation()) {
    case Step::Fail:
      return false;
    case Step::Crash:
      CrashNow();
    case Step::Go:
      break;
  }
  return op();
}

// Plain file descriptors: no stdio buffer, no extra system calls.
#ifdef _WIN32
int OpenRaw(const char* path, int flags, int mode) { return _open(path, flags, mode); }
long long ReadRaw(int fd, char* buffer, unsigned size) { return _read(fd, buffer, size); }
long long WriteRaw(int fd, const char* data, unsigned size) { return _write(fd, data, size); }
int CloseRaw(int fd) { return _close(fd); }
bool SyncRaw(int fd) { return !g_durable || _commit(fd) == 0; }
#else
int OpenRaw(const char* path, int flags, int mode) { return ::open(path, flags, mode); }
long long ReadRaw(int fd, char* buffer, unsigned size) {
  ssize_t n;
  do n = ::read(fd, buffer, size);
  while (n < 0 && errno == EINTR);
  return n;
}
long long WriteRaw(int fd, const char* data, unsigned size) {
  ssize_t n;
  do n = ::write(fd, data, size);
  while (n < 0 && errno == EINTR);
  return n;
}
int CloseRaw(int fd) { return ::close(fd); }
bool SyncRaw(int fd) { return !g_durable || ::fsync(fd) == 0; }
#endif

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const unsigned chunk = data.size() > (1u << 30) ? (1u << 30) : static_cast<unsigned>(data.size());
    const long long n = WriteRaw(fd, data.data(), chunk);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

ReadStatus ReadFile(const std::string& path, std::string& out, std::size_t maxBytes) {
  out.clear();
  const int fd = OpenRaw(path.c_str(), O_RDONLY | O_BINARY | O_CLOEXEC, 0);
  if (fd < 0) return ReadStatus::Missing;
  char buffer[8192];
  ReadStatus status = ReadStatus::Ok;
  for (;;) {
    const auto got = ReadRaw(fd, buffer, sizeof buffer);
    if (got < 0) {
      status = ReadStatus::Error;
      break;
    }
    if (got == 0) break;
    if (out.size() + static_cast<std::size_t>(got) > maxBytes) {
      status = ReadStatus::TooLarge;
      break;
    }
    out.append(buffer, static_cast<std::size_t>(got));
  }
  CloseRaw(fd);
  if (status != ReadStatus::Ok) out.clear();
  return status;
}

bool CanOpenForReading(const std::string& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

bool ListSubfolders(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  std::error_code ec;
  fs::directory_iterator it(path, ec);
  if (ec) return false;
  for (const fs::directory_entry& entry : it) {
    std::error_code statusError;
    if (entry.is_directory(statusError)) names.push_back(entry.path().filename().string());
  }
  return true;
}

bool ListEntries(const std::string& path, std::vector<std::string>& names, std::vector<bool>* isFolder) {
  names.clear();
  if (isFolder) isFolder->clear();
  std::error_code ec;
  fs::directory_iterator it(path, ec);
  if (ec) return false;
  for (const fs::directory_entry& entry : it) {
    names.push_back(entry.path().filename().string());
    if (isFolder) {
      std::error_code typeError;
      isFolder->push_back(entry.is_directory(typeError) && !entry.is_symlink(typeError));
    }
  }
  return true;
}

bool MakeDir(const std::string& path) {
  return Counted([&] {
    std::error_code ec;
    fs::create_directory(path, ec);
    return !ec && fs::is_directory(path, ec);
  });
}

bool WriteFileAtomic(const std::string& path, std::string_view data) {
  const std::string temp = path + ".tmp";
  const Step step = NextOperation();
  const int fd = OpenRaw(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_BINARY | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  if (step != Step::Go) {
    // A write that breaks off half-way, as on a full disk or a crash.
    WriteAll(fd, data.substr(0, data.size() / 2));
    if (step == Step::Crash) CrashNow();
    CloseRaw(fd);
    std::remove(temp.c_str());
    return false;
  }
  bool ok = WriteAll(fd, data);
  ok = Counted([&] { return SyncRaw(fd); }) && ok;
  ok = CloseRaw(fd) == 0 && ok;
  if (ok) ok = Rename(temp, path);
  if (!ok) std::remove(temp.c_str());
  return ok;
}

bool Rename(const std::string& from, const std::string& to) {
  return Counted([&] {
    std::error_code ec;
    fs::rename(from, to, ec);
    return !ec;
  });
}

bool RemoveFile(const std::string& path) {
  return Counted([&] {
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(path, ec))) return false;
    return fs::remove(path, ec) && !ec;
  });
}

bool RemoveDir(const std::string& path) {
  return Counted([&] {
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(path, ec))) return false;
    return fs::remove(path, ec) && !ec;  // fails while the folder holds anything
  });
}

bool RemoveTree(const std::string& path) {
  return Counted([&] {
    std::error_code ec;
    fs::remove_all(path, ec);
    return !ec;
  });
}

void SyncDir(const std::string& path) {
  if (!g_durable) return;
#ifndef _WIN32
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
#else
  (void)path;
#endif
}

void SetDurable(bool durable) { g_durable = durable; }

void InjectFault(Fault fault, int at) {
  g_fault = fault;
  g_faultAt = at;
  g_operations = 0;
}

int OperationCount() { return g_operations; }

}  // namespace tarnwick::fileio

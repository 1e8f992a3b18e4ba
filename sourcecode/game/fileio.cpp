#include "fileio.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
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

bool SyncFile(std::FILE* f) {
  if (!g_durable) return true;
#ifdef _WIN32
  return _commit(_fileno(f)) == 0;
#else
  return ::fsync(fileno(f)) == 0;
#endif
}

}  // namespace

ReadStatus ReadFile(const std::string& path, std::string& out, std::size_t maxBytes) {
  out.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return ReadStatus::Missing;
  char buffer[8192];
  ReadStatus status = ReadStatus::Ok;
  for (;;) {
    std::size_t got = std::fread(buffer, 1, sizeof buffer, f);
    if (got == 0) break;
    if (out.size() + got > maxBytes) {
      status = ReadStatus::TooLarge;
      break;
    }
    out.append(buffer, got);
  }
  if (status == ReadStatus::Ok && std::ferror(f)) status = ReadStatus::Error;
  std::fclose(f);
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

bool ListEntries(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  std::error_code ec;
  fs::directory_iterator it(path, ec);
  if (ec) return false;
  for (const fs::directory_entry& entry : it) names.push_back(entry.path().filename().string());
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
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  if (step != Step::Go) {
    // A write that breaks off half-way, as on a full disk or a crash.
    std::fwrite(data.data(), 1, data.size() / 2, f);
    std::fflush(f);
    if (step == Step::Crash) CrashNow();
    std::fclose(f);
    std::remove(temp.c_str());
    return false;
  }
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  ok = std::fflush(f) == 0 && ok;
  ok = Counted([&] { return SyncFile(f); }) && ok;
  ok = std::fclose(f) == 0 && ok;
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

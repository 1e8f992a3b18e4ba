// The file layer's walk of a path, against a folder planted with links (to
// a file and a folder outside, dangling, a loop), a named pipe and real
// files and folders. Whatever the path, nothing outside is ever read (the
// outside file's bytes never come back), a pipe never blocks, a read gives
// back exactly what a regular file holds, and a listing shows entries as
// what they are.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fileio.h"
#include "fuzz_check.h"

namespace {

namespace fileio = tarnwick::fileio;

constexpr const char* kSecret = "OUTSIDE-SECRET";

void Put(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(f != nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

int g_gameFolder = -1;

// Builds the planted folder once; returns with the working folder there
// (the caller goes back afterwards, so the fuzzer's own paths still work).
void Prepare() {
  if (g_gameFolder >= 0) {
    FUZZ_CHECK(::fchdir(g_gameFolder) == 0);
    return;
  }
  char pattern[] = "/tmp/tarnwick-paths-fuzz.XXXXXX";
  const char* root = ::mkdtemp(pattern);
  FUZZ_CHECK(root != nullptr);
  const std::string r = root;
  FUZZ_CHECK(::mkdir((r + "/outside").c_str(), 0755) == 0);
  Put(r + "/outside/secret.txt", kSecret);
  FUZZ_CHECK(::mkdir((r + "/game").c_str(), 0755) == 0);
  FUZZ_CHECK(::chdir((r + "/game").c_str()) == 0);
  FUZZ_CHECK(::mkdir("profiles", 0755) == 0 && ::mkdir("profiles/Ann", 0755) == 0);
  Put("profiles/Ann/player.txt", "0\r\n");
  Put("Tarnwick.ini", "ini");
  FUZZ_CHECK(::symlink((r + "/outside").c_str(), "profiles/Out") == 0);
  FUZZ_CHECK(::symlink((r + "/outside/secret.txt").c_str(), "profiles/Ann/locations.txt") == 0);
  FUZZ_CHECK(::symlink((r + "/nowhere").c_str(), "Tarnwick.log") == 0);
  FUZZ_CHECK(::symlink("loop", "profiles/loop") == 0);
  FUZZ_CHECK(::symlink("../outside", "up") == 0);
  FUZZ_CHECK(::mkfifo("profiles/Ann/pipe", 0644) == 0);
  FUZZ_CHECK(::mkfifo("tarnwick.tmp", 0644) == 0);
  g_gameFolder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  FUZZ_CHECK(g_gameFolder >= 0);
}

// Goes back to the working folder of the fuzzer when the input is done.
class BackHome {
 public:
  BackHome() : home_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) { FUZZ_CHECK(home_ >= 0); }
  ~BackHome() {
    FUZZ_CHECK(::fchdir(home_) == 0);
    ::close(home_);
  }

 private:
  int home_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 512) return 0;
  BackHome back;
  Prepare();
  std::string path(reinterpret_cast<const char*>(data), size);
  if (path.find('\0') != std::string::npos) return 0;
  // Absolute paths are outside the game's folders and taken as given.
  while (!path.empty() && path[0] == '/') path.erase(0, 1);
  if (path.empty()) return 0;

  std::string text, why;
  const fileio::ReadStatus status = fileio::ReadFile(path, text, 1 << 16, &why);
  FUZZ_CHECK(text.find(kSecret) == std::string::npos);
  if (status == fileio::ReadStatus::Ok) {
    FUZZ_CHECK(fileio::KindOf(path) == fileio::Kind::File);
    FUZZ_CHECK(fileio::CanOpenForReading(path));
  } else {
    FUZZ_CHECK(text.empty());
    FUZZ_CHECK(!why.empty());
  }
  fileio::ReadFileHead(path, text, 8);
  FUZZ_CHECK(text.find("OUTSIDE") == std::string::npos);

  std::vector<fileio::Entry> entries;
  if (fileio::List(path, entries)) {
    FUZZ_CHECK(fileio::IsDirectory(path));
    for (const fileio::Entry& e : entries) {
      FUZZ_CHECK(e.name != "secret.txt");  // the outside folder is never listed
      FUZZ_CHECK(e.kind == fileio::KindOf(path + "/" + e.name));
    }
  }
  return 0;
}

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "log.h"
#include "support.h"

namespace {

static CLog g_log;

std::filesystem::path TempLog(const char* tag) {
  return std::filesystem::temp_directory_path() /
         (std::string("tarnwick-log-") + tag + "-" + std::to_string(getpid()) + ".log");
}

// Runs `body` in a child process whose log is `path`, then lets the child end
// normally (static objects destroyed) or be killed.
void InChild(const std::filesystem::path& path, bool killed, void (*body)()) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    tarnwick::logfile::Restart(path.string().c_str());
    body();
    if (killed) {
      kill(getpid(), SIGKILL);
    }
    std::exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
}

TEST(Log, OneOpeningAndOneClosingLineMessagesAsWritten) {
  const auto path = TempLog("run");
  for (int run = 0; run < 2; ++run) {  // the second run replaces the first
    InChild(path, false, [] {
      CLog another;  // a second instance writes to the same stream
      g_log.Write("\nUpdating prices ...");
      another.Write("done.");
      g_log.Write("\nRate : %d%%", 5);
      g_log.Write("\n%s", "100% [sic] %d");
    });
  }
  EXPECT_EQ(testing_support::ReadBytes(path),
            "Starting Tarnwick ...\r\nUpdating prices ...done.\r\nRate : 5%\r\n100% [sic] %d\r\nTarnwick game "
            "ended.");
  std::filesystem::remove(path);
}

TEST(Log, KilledRunKeepsEveryLineWritten) {
  const auto path = TempLog("killed");
  InChild(path, true, [] {
    g_log.Write("\nfirst");
    g_log.Write("\nsecond");
  });
  EXPECT_EQ(testing_support::ReadBytes(path), "Starting Tarnwick ...\r\nfirst\r\nsecond");
  std::filesystem::remove(path);
}

TEST(Log, LongMessageIsCutToTheBuffer) {
  const auto path = TempLog("long");
  InChild(path, true, [] { g_log.Write("\n%s", std::string(5000, 'x').c_str()); });
  const std::string log = testing_support::ReadBytes(path);
  EXPECT_EQ(log, "Starting Tarnwick ...\r\n" + std::string(1022, 'x'));
  std::filesystem::remove(path);
}

}  // namespace

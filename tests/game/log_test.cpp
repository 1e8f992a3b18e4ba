#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>

#include "log.h"
#include "support.h"

namespace {

static CLog g_log;

std::filesystem::path TempLog(const char* tag) {
  return std::filesystem::temp_directory_path() /
         (std::string("tarnwick-log-") + tag + "-" + std::to_string(getpid()) + ".log");
}

// What the C library's printf writes.
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
  char buffer[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buffer, sizeof buffer, format, ap);
  va_end(ap);
  return buffer;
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

// Every conversion the messages use gives what printf gives, with the line
// breaks made CR LF once: plain ones, a null text, the extremes of an int,
// a character, a float and a width (those two through the C library).
TEST(Log, MessagesAreFormattedAsPrintfFormatsThem) {
  const auto path = TempLog("formats");
  InChild(path, false, [] {
    g_log.Write("\n Item : [%s|%d|%d|%d|%d|%s]", "Rope", 1, -2, 2147483647, -2147483647 - 1, "");
    const char* volatile none = nullptr;  // out of the compiler's sight: it would warn
    g_log.Write("\n%s and %u, %i, %c%%", none, 4294967295u, 0, 'x');
    g_log.Write("\nDeposit interest rate : %3.4f[%d]", 0.25, 3);
    // Fixed point: rounding, signs, widths, no precision, what is not a number.
    g_log.Write("\n%3.4f|%3.4f|%3.4f|%3.4f|%8.2f|%.0f|%.0f|%f|%3.4f|%3.4f|%3.4f", 2.00005, 1.00004999, -0.00004,
                1e20, -3.14159, 0.5, 1.5, 1.0 / 3, std::nan(""), -HUGE_VAL, 1.7976931348623157e308);
    g_log.Write("\n[%05.1f|%123.1f|%.123f]", 1.25, 1.25, 1.25);  // a flag, large widths: the C library
    g_log.Write("\n[%5d|%-3s|%ld]", 42, "a", 9000000000L);
    g_log.Write("\r\nkept\n\nmade%s", "\r\nline\n");
    g_log.Write("%s%d", std::string(1030, 'y').c_str(), 7);
  });
  EXPECT_EQ(testing_support::ReadBytes(path),
            "Starting Tarnwick ...\r\n Item : [Rope|1|-2|2147483647|-2147483648|]"
            "\r\n(null) and 4294967295, 0, x%"
            "\r\nDeposit interest rate : 0.2500[3]"
            "\r\n" + Printf("%3.4f|%3.4f|%3.4f|%3.4f|%8.2f|%.0f|%.0f|%f|%3.4f|%3.4f|%3.4f", 2.00005, 1.00004999,
                            -0.00004, 1e20, -3.14159, 0.5, 1.5, 1.0 / 3, std::nan(""), -HUGE_VAL,
                            1.7976931348623157e308) +
                "\r\n" + Printf("[%05.1f|%123.1f|%.123f]", 1.25, 1.25, 1.25) +
            "\r\n[   42|a  |9000000000]"
            "\r\nkept\r\n\r\nmade\r\nline\r\n" +
                std::string(1023, 'y') + "\r\nTarnwick game ended.");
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

// A full disk (here a file-size limit, whose signal the game ignores) makes
// writes fail; the log tries again at the next message, once, notes the gap,
// and goes on when there is room again; the closing line is always tried.
TEST(Log, GoesOnAfterTheDiskRefusedAWrite) {
  const auto path = TempLog("full");
  InChild(path, false, [] {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit small{64, RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &small);
    g_log.Write("\n%s", std::string(30, 'a').c_str());  // fits
    g_log.Write("\n%s", std::string(30, 'b').c_str());  // cut at 64 bytes
    g_log.Write("\nlost");                               // refused
    rlimit room{RLIM_INFINITY, RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &room);
    g_log.Write("\nback");
  });
  const std::string log = testing_support::ReadBytes(path);
  const std::string opened = "Starting Tarnwick ...\r\n" + std::string(30, 'a') + "\r\n";
  EXPECT_EQ(log, (opened + std::string(30, 'b')).substr(0, 64) +
                     "\r\n(the disk refused part of this log: messages are missing here)\r\nback\r\n"
                     "Tarnwick game ended.");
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

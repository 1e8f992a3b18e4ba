// Two real tarnwick-server processes on one PostgreSQL database (the
// throwaway cluster of pg_cluster.sh, TARNWICK_TEST_PG_URL), each on its own
// free port of 127.0.0.1, as two machines behind a load balancer would run:
// submissions sent to both in turn, several at once, are all kept, and both
// show the same ranking.
#include <fcntl.h>
#include <libpq-fe.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "challengedoc.h"
#include "protocol.h"
#include "server_process.h"
#include "store_conformance.h"

namespace tarnwick::server::testing {
namespace {

// A schema of its own in the cluster's database, and its address.
std::string FreshDatabase() {
  const char* base = std::getenv("TARNWICK_TEST_PG_URL");
  if (!base) return {};
  const std::string schema = "proc" + std::to_string(::getpid());
  PGconn* c = PQconnectdb(base);
  EXPECT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
  PGresult* r = PQexec(c, ("DROP SCHEMA IF EXISTS " + schema + " CASCADE; CREATE SCHEMA " + schema).c_str());
  EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQresultErrorMessage(r);
  PQclear(r);
  PQfinish(c);
  const std::string url = base;
  return url + (url.find('?') == std::string::npos ? '?' : '&') + "options=-c%20search_path%3D" + schema;
}

TEST(PgServers, TwoProcessesShareOneDatabaseWithoutLosingASubmission) {
  const std::string database = FreshDatabase();
  if (database.empty()) GTEST_SKIP() << "TARNWICK_TEST_PG_URL is not set (ctest starts a cluster and sets it)";
  const auto folder = std::filesystem::temp_directory_path() / ("tarnwick-pg-servers-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);

  // Every submission comes from 127.0.0.1: no rate limit.
  const std::vector<std::pair<std::string, std::string>> env = {{"TARNWICK_RATE_LIMIT", "0"}};
  ServerProcess a(folder, {"--database", database}, env, "a"), b(folder, {"--database", database}, env, "b");
  ASSERT_NE(a.port(), 0) << a.log();
  ASSERT_NE(b.port(), 0) << b.log();

  // Four senders; each sends to A and B in turn. Ten players are shared by
  // everyone (same key), each sender also has a player of its own; each
  // submission is a game of its own, so each best is known.
  constexpr int kSenders = 4, kEach = 40;
  std::vector<std::vector<std::string>> docs(kSenders);
  std::map<std::string, long long> expected;
  for (int t = 0; t < kSenders; ++t)
    for (int i = 0; i < kEach; ++i) {
      const std::string nick = (i % 2) ? "Shared" + std::to_string(i % 10) : "Own" + std::to_string(t);
      const protocol::Submission s = PlayedSubmission(nick, "00000000000000000000000000000abc",
                                                      static_cast<std::uint32_t>(1 + t * kEach + i), 20);
      docs[t].push_back(protocol::SubmissionJson(s));
      expected[nick] = std::max(expected[nick], s.score);
    }
  std::atomic<int> accepted{0};
  std::vector<std::string> failures(kSenders);
  std::vector<std::thread> senders;
  for (int t = 0; t < kSenders; ++t) {
    senders.emplace_back([&, t] {
      auto toA = a.Client(), toB = b.Client();
      for (int i = 0; i < kEach; ++i) {
        httplib::Client& c = (i + t) % 2 ? toA : toB;
        const auto r = c.Post("/ranking/submit", docs[t][static_cast<std::size_t>(i)], "application/json");
        if (!r) {
          failures[t] += "no answer; ";
          continue;
        }
        const auto answer = protocol::ParseSubmitAnswer(r->body);
        if (r->status != 200 || !answer.valid || !answer.accepted) {
          failures[t] += std::to_string(r->status) + " " + r->body + "; ";
        } else {
          ++accepted;
        }
      }
    });
  }
  for (auto& s : senders) s.join();
  for (int t = 0; t < kSenders; ++t) EXPECT_EQ(failures[t], "") << "sender " << t;
  EXPECT_EQ(accepted.load(), kSenders * kEach);

  // Both servers show the same ranking, holding every submission.
  const auto ranking = [](const ServerProcess& s) {
    const auto r = s.Client().Get("/api/ranking?offset=0&limit=100");
    EXPECT_TRUE(r && r->status == 200);
    return r ? nlohmann::json::parse(r->body, nullptr, false) : nlohmann::json();
  };
  const nlohmann::json fromA = ranking(a), fromB = ranking(b);
  ASSERT_TRUE(fromA.is_object()) << fromA;
  EXPECT_EQ(fromA, fromB);
  EXPECT_EQ(fromA["players"], 5 + kSenders);  // Shared1, 3, 5, 7, 9 and Own0 .. Own3
  long long kept = 0;
  std::map<std::string, long long> best;
  for (const auto& e : fromA["entries"]) {
    kept += e["submissions"].get<long long>();
    best[e["nickname"].get<std::string>()] = e["score"].get<long long>();
  }
  EXPECT_EQ(kept, kSenders * kEach);
  EXPECT_EQ(best, expected);

  EXPECT_EQ(a.Stop(), 0) << a.log();
  EXPECT_EQ(b.Stop(), 0) << b.log();
  std::filesystem::remove_all(folder);
}

// Runs a shell command line; its standard output, or "" when it failed.
std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
  return ::pclose(p) == 0 ? out : std::string();
}

// PostgreSQL restarted under an idle server: every pooled connection is
// dead, and the next requests succeed all the same (each connection is
// checked before use after being idle; a request whose connection turns
// out dead is tried again on a new one).
TEST(PgServers, ARestartOfTheDatabaseCostsNoRequest) {
  if (!std::getenv("TARNWICK_TEST_PG_URL")) GTEST_SKIP() << "no PostgreSQL for the tests";
  // A cluster of its own: the shared one serves other tests meanwhile.
  const std::string cluster = "/tmp/tarnwick-pgr-" + std::to_string(::getpid());
  const std::string script = TARNWICK_SOURCE_DIR "/tests/server/pg_cluster.sh";
  std::string url = Shell(script + " start " + cluster);
  while (!url.empty() && url.back() == '\n') url.pop_back();
  ASSERT_FALSE(url.empty());
  struct Cleanup {
    std::string command;
    ~Cleanup() { Shell(command); }
  } cleanup{script + " stop " + cluster};
  const auto folder = std::filesystem::temp_directory_path() / ("tarnwick-pg-restart-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  {
    ServerProcess server(folder, {"--database", url}, {{"TARNWICK_RATE_LIMIT", "0"}});
    ASSERT_NE(server.port(), 0) << server.log();
    // Several pooled connections: concurrent clients.
    std::vector<std::string> warmDocs;
    for (int t = 0; t < 6; ++t)
      warmDocs.push_back(protocol::SubmissionJson(
          PlayedSubmission("Warm" + std::to_string(t), std::string(32, static_cast<char>('a' + t)))));
    const std::string after = protocol::SubmissionJson(PlayedSubmission("AfterRestart"));
    std::vector<std::thread> warm;
    for (int t = 0; t < 6; ++t)
      warm.emplace_back([&, t] {
        auto c = server.Client();
        for (int i = 0; i < 5; ++i) {
          EXPECT_EQ(c.Post("/ranking/submit", warmDocs[static_cast<std::size_t>(t)], "application/json")->status, 200);
          EXPECT_EQ(c.Get("/ranking")->status, 200);
        }
      });
    for (auto& w : warm) w.join();
    ASSERT_NE(Shell(script + " restart " + cluster + " && echo restarted"), "");
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // idle past the check's threshold
    auto c = server.Client();
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(c.Get("/ranking")->status, 200) << i;
      EXPECT_EQ(c.Get("/healthz")->status, 200) << i;
    }
    EXPECT_EQ(c.Post("/ranking/submit", after, "application/json")->status, 200);
    // Restarted again, used at once (no idle check): the retry covers it.
    ASSERT_NE(Shell(script + " restart " + cluster + " && echo restarted"), "");
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(c.Get("/ranking/player/AfterRestart")->status, 200) << i;
      EXPECT_EQ(c.Post("/ranking/submit", after, "application/json")->status, 200) << i;
    }
    EXPECT_EQ(server.Stop(), 0) << server.log();
  }
  std::filesystem::remove_all(folder);
}

TEST(PgServers, TwoProcessesAnnounceOneChallenge) {
  const std::string database = FreshDatabase();
  if (database.empty()) GTEST_SKIP() << "TARNWICK_TEST_PG_URL is not set (ctest starts a cluster and sets it)";
  const auto folder = std::filesystem::temp_directory_path() / ("tarnwick-pg-challenge-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // Both start before either has asked for the secret: the first to ask makes it.
  ServerProcess a(folder, {"--database", database}, {}, "a"), b(folder, {"--database", database}, {}, "b");
  ASSERT_NE(a.port(), 0) << a.log();
  ASSERT_NE(b.port(), 0) << b.log();
  int statusA = 0;
  std::string bodyA;
  std::thread first([&] {
    if (auto r = a.Client().Get("/api/challenge")) statusA = r->status, bodyA = r->body;
  });
  const auto rb = b.Client().Get("/api/challenge");
  first.join();
  ASSERT_TRUE(rb);
  ASSERT_EQ(statusA, 200) << bodyA;
  EXPECT_TRUE(protocol::ParseChallengeAnswer(bodyA).valid) << bodyA;
  EXPECT_EQ(rb->body, bodyA);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tarnwick::server::testing

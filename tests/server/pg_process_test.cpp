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

#include "protocol.h"
#include "store_conformance.h"

namespace tarnwick::server::testing {
namespace {

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// tarnwick-server on 127.0.0.1 with a port of its own choosing; killed at
// the end of the test whatever happened.
class Server {
 public:
  Server(const std::filesystem::path& folder, const std::string& name, const std::string& database) {
    log_ = folder / (name + ".log");
    pid_ = ::fork();
    if (pid_ == 0) {
      const int fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(fd, 2);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::setenv("TARNWICK_RATE_LIMIT", "0", 1);  // every submission comes from 127.0.0.1
      std::vector<std::string> args = {TARNWICK_SERVER_BINARY, "--listen", "127.0.0.1:0", "--database", database};
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    const std::regex listening("listening on http://127\\.0\\.0\\.1:([0-9]+)");
    for (int i = 0; i < 600 && port_ == 0; ++i) {
      std::smatch m;
      const std::string text = ReadAll(log_);
      if (std::regex_search(text, m, listening)) {
        port_ = std::stoi(m[1]);
      } else {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
          pid_ = -1;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
      }
    }
  }
  ~Server() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  int port() const { return port_; }
  std::string log() const { return ReadAll(log_); }
  std::unique_ptr<httplib::Client> Client() const {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", port_);
    c->set_connection_timeout(5);
    c->set_read_timeout(20);
    c->set_tcp_nodelay(true);
    return c;
  }
  // SIGTERM, then the exit status (or -1 after 15 s).
  int Stop() {
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 300; ++i) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }

 private:
  std::filesystem::path log_;
  pid_t pid_ = -1;
  int port_ = 0;
};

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

  Server a(folder, "a", database), b(folder, "b", database);
  ASSERT_NE(a.port(), 0) << a.log();
  ASSERT_NE(b.port(), 0) << b.log();

  // Four senders; each sends to A and B in turn. Ten players are shared by
  // everyone (same key), each sender also has a player of its own; every
  // score differs, so each best is known.
  constexpr int kSenders = 4, kEach = 40;
  std::atomic<int> accepted{0};
  std::vector<std::string> failures(kSenders);
  std::vector<std::thread> senders;
  for (int t = 0; t < kSenders; ++t) {
    senders.emplace_back([&, t] {
      auto toA = a.Client(), toB = b.Client();
      for (int i = 0; i < kEach; ++i) {
        const std::string nick = (i % 2) ? "Shared" + std::to_string(i % 10) : "Own" + std::to_string(t);
        protocol::Submission s = MakeSubmission(nick, 1000 + t * 1000 + i, i);
        s.key = "00000000000000000000000000000abc";
        httplib::Client& c = (i + t) % 2 ? *toA : *toB;
        const auto r = c.Post("/ranking/submit", protocol::SubmissionJson(s), "application/json");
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
  const auto ranking = [](const Server& s) {
    const auto r = s.Client()->Get("/api/ranking?offset=0&limit=100");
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
  for (int t = 0; t < kSenders; ++t) {
    EXPECT_EQ(best["Own" + std::to_string(t)], MakeSubmission("x", 1000 + t * 1000 + kEach - 2).score);
  }
  // The highest score of a shared player came from the last sender.
  EXPECT_EQ(best["Shared9"], MakeSubmission("x", 1000 + (kSenders - 1) * 1000 + 39).score);

  EXPECT_EQ(a.Stop(), 0) << a.log();
  EXPECT_EQ(b.Stop(), 0) << b.log();
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tarnwick::server::testing

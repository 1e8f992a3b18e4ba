// The attack catalogue of the ranking server's HTTP layer against the real
// program, each bounded to a few seconds: huge chunked and length-less
// bodies and header floods refused early with the memory kept, slow
// connections that do not starve a normal client, SIGTERM under slow
// clients, and the log's addresses for refused requests.
#include <signal.h>

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "protocol.h"
#include "raw_client.h"
#include "server_process.h"
#include "store_conformance.h"
#include "test_util.h"

namespace tarnwick::server::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Streams `head` and then up to `bodyBytes` of `piece` repeated, until the
// server answers or stops taking bytes; returns the answer (what came back
// within 3 s after the sending stopped) and the bytes of body sent.
std::string StreamUntilAnswered(int port, const std::string& head, const std::string& piece, std::size_t bodyBytes,
                                std::size_t& sent) {
  RawConnection c(port);
  EXPECT_TRUE(c.ok());
  EXPECT_TRUE(c.Send(head));
  sent = 0;
  const auto start = Clock::now();
  while (sent < bodyBytes && Seconds(start) < 8) {
    c.ReadAvailable();
    if (c.received().find("\r\n\r\n") != std::string::npos || c.closed()) break;
    if (!c.Send(piece, 200ms)) break;
    sent += piece.size();
  }
  c.ReadUntil([](const std::string& r) { return r.find("\r\n\r\n") != std::string::npos; }, 3s);
  return c.received();
}

class Attack : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<ServerProcess>(dir_.path(), std::vector<std::string>{"--database", "sqlite:r.db"},
                                              std::vector<std::pair<std::string, std::string>>{
                                                  {"TARNWICK_TRUSTED_PROXIES", "127.0.0.1"}});
    ASSERT_GT(server_->port(), 0) << server_->log();
    // Warm up: the first answers allocate what every answer reuses.
    auto c = server_->Client();
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(c.Get("/ranking"));
    rssBefore_ = server_->RssKb();
  }
  long Grown() const { return server_->RssKb() - rssBefore_; }

  TempDir dir_;
  std::unique_ptr<ServerProcess> server_;
  long rssBefore_ = 0;
};

TEST_F(Attack, ChunkedBodyOf64MiBIsRefusedEarly) {
  const auto start = Clock::now();
  std::string piece = "10000\r\n" + std::string(0x10000, 'a') + "\r\n";
  std::size_t sent = 0;
  const std::string answer = StreamUntilAnswered(
      server_->port(),
      "POST /ranking/submit HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n",
      piece, std::size_t{64} << 20, sent);
  EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << answer.substr(0, 200);
  EXPECT_NE(answer.find("{\"accepted\":false"), std::string::npos);
  EXPECT_LT(Seconds(start), 6.0);
  EXPECT_LT(Grown(), 4 * 1024) << "kB";
  EXPECT_EQ(server_->Client().Get("/healthz")->status, 200);
}

TEST_F(Attack, BodyWithoutALengthIsRefusedAtOnce) {
  const auto start = Clock::now();
  std::size_t sent = 0;
  const std::string answer =
      StreamUntilAnswered(server_->port(), "POST /ranking/submit HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n\r\n",
                          std::string(0x10000, '{'), std::size_t{64} << 20, sent);
  EXPECT_EQ(answer.rfind("HTTP/1.1 411", 0), 0u) << answer.substr(0, 200);
  EXPECT_LT(Seconds(start), 3.0);
  EXPECT_LT(Grown(), 4 * 1024) << "kB";
  // HTTP/1.0, where a body may run to the end of the connection.
  const std::string old =
      StreamUntilAnswered(server_->port(), "POST /ranking/submit HTTP/1.0\r\nContent-Type: application/json\r\n\r\n",
                          std::string(0x10000, '{'), std::size_t{16} << 20, sent);
  EXPECT_EQ(old.rfind("HTTP/1.1 411", 0), 0u) << old.substr(0, 200);
  EXPECT_LT(Grown(), 4 * 1024) << "kB";
}

TEST_F(Attack, TenThousandHeadersAreRefused) {
  std::string head = "GET /ranking HTTP/1.1\r\nHost: x\r\n";
  for (int i = 0; i < 10000; ++i) head += "X-Header-" + std::to_string(i) + ": v\r\n";
  head += "\r\n";
  const auto start = Clock::now();
  RawConnection c(server_->port());
  c.Send(head, 3s);
  c.ReadUntil([](const std::string& r) { return r.find("\r\n\r\n") != std::string::npos; }, 3s);
  EXPECT_EQ(c.received().rfind("HTTP/1.1 431", 0), 0u) << c.received().substr(0, 200);
  EXPECT_LT(Seconds(start), 3.0);
  // 100 lines: under the byte bound, over the line bound.
  std::string lines = "GET /ranking HTTP/1.1\r\nHost: x\r\n";
  for (int i = 0; i < 100; ++i) lines += "X" + std::to_string(i) + ": v\r\n";
  RawConnection d(server_->port());
  d.Send(lines + "\r\n");
  d.ReadUntil([](const std::string& r) { return r.find("\r\n\r\n") != std::string::npos; }, 3s);
  EXPECT_EQ(d.received().rfind("HTTP/1.1 431", 0), 0u) << d.received().substr(0, 200);
  EXPECT_LT(Grown(), 4 * 1024) << "kB";
}

// 200 connections that send a header line now and then: a normal client
// still gets every answer within 100 ms, on its kept connection and on new ones.
TEST_F(Attack, SlowConnectionsDoNotStarveANormalClient) {
  std::vector<RawConnection> slow;
  for (int i = 0; i < 200; ++i) {
    slow.emplace_back(server_->port());
    ASSERT_TRUE(slow.back().ok());
    slow.back().Send("GET /ranking HTTP/1.1\r\nHost: x\r\n");
  }
  const auto start = Clock::now();
  double worst = 0;
  int answered = 0, round = 0;
  auto kept = server_->Client();
  while (Seconds(start) < 4.0) {
    for (auto& s : slow) s.Send("X-Slow-" + std::to_string(round) + ": 1\r\n", 50ms);
    ++round;
    for (int i = 0; i < 10; ++i) {
      const auto t0 = Clock::now();
      const char* path = i % 4 < 2 ? "/version.txt" : "/ranking";
      const auto r = i % 2 ? kept.Get(path) : server_->Client().Get(path);
      worst = std::max(worst, Seconds(t0));
      ASSERT_TRUE(r);
      EXPECT_EQ(r->status, 200);
      ++answered;
    }
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_GT(answered, 100);
  EXPECT_LT(worst, 0.100) << "s for the slowest answer";
  EXPECT_LT(server_->RssKb(), 64 * 1024) << "kB";
}

TEST_F(Attack, SigtermWithSeventySlowClientsExitsInTime) {
  std::vector<RawConnection> slow;
  for (int i = 0; i < 70; ++i) {
    slow.emplace_back(server_->port());
    slow.back().Send("POST /ranking/submit HTTP/1.1\r\nHost: x\r\nContent-Length: 400\r\n\r\n{\"a\":");
  }
  // A request in flight is still answered.
  RawConnection late(server_->port());
  const std::string body = protocol::SubmissionJson(PlayedSubmission("Late", std::string(32, 'a')));
  late.Send("POST /ranking/submit HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: " +
            std::to_string(body.size()) + "\r\n\r\n" + body.substr(0, 10));
  std::this_thread::sleep_for(200ms);
  std::atomic<bool> done{false};
  std::thread dribble([&] {
    while (!done.load()) {
      for (auto& s : slow) s.Send(" ", 20ms);
      std::this_thread::sleep_for(200ms);
    }
  });
  const auto start = Clock::now();
  int status = -2;
  std::thread stopper([&] { status = server_->Stop(SIGTERM); });
  std::this_thread::sleep_for(300ms);
  late.Send(body.substr(10));
  late.ReadUntil([](const std::string& r) { return r.find("\"accepted\":true") != std::string::npos; }, 3s);
  stopper.join();
  const double took = Seconds(start);
  done.store(true);
  dribble.join();
  EXPECT_EQ(status, 0);
  EXPECT_LT(took, 6.0);
  EXPECT_EQ(late.received().rfind("HTTP/1.1 200", 0), 0u) << late.received();
}

// Refusals of the HTTP layer are logged with the client's real address
// (X-Forwarded-For behind the trusted proxy, every line of it).
TEST_F(Attack, RefusedRequestsAreLoggedWithTheRealAddress) {
  RawConnection big(server_->port());
  big.Send("POST /ranking/submit HTTP/1.1\r\nHost: x\r\nX-Forwarded-For: 10.1.1.1\r\n"
           "X-Forwarded-For: 198.51.100.7\r\nContent-Length: 1000000\r\n\r\n");
  big.ReadToClose(3s);
  EXPECT_EQ(big.received().rfind("HTTP/1.1 413", 0), 0u);
  RawConnection bare(server_->port());
  bare.Send("POST /ranking/submit HTTP/1.1\r\nHost: x\r\nX-Forwarded-For: 198.51.100.8\r\n\r\n");
  bare.ReadToClose(3s);
  EXPECT_EQ(bare.received().rfind("HTTP/1.1 411", 0), 0u);
  std::this_thread::sleep_for(100ms);
  const std::string log = server_->log();
  EXPECT_NE(log.find(" 198.51.100.7 POST /ranking/submit 413 "), std::string::npos) << log;
  EXPECT_NE(log.find(" 198.51.100.8 POST /ranking/submit 411 "), std::string::npos) << log;
  EXPECT_EQ(log.find(" - POST"), std::string::npos) << log;
}

}  // namespace
}  // namespace tarnwick::server::testing
